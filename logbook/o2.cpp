/*
 * Runs the OAuth 2 sign-in and refresh on top of the stored state of O0BaseAuth. link() clears the
 * stored tokens and then does one of two things. It either posts the password grant straight to
 * the token URL, or opens the browser at the authorization page and waits on a loopback
 * O2ReplyServer for the redirect, whose code onVerificationReceived exchanges for tokens. Token
 * and refresh posts go through formRequest and are added to m_timedReplies. Their finished and
 * error handlers are queued, and the done property set by takeReply lets only the first of them
 * act. A successful reply stores the tokens and expiry and marks the client linked; a failed
 * refresh unlinks.
 */
#include "o2.h"

#include "QsLog.h"
#include "o0abstractstore.h"
#include "o2replyserver.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSslError>
#include <QSslSocket>
#include <QtDebug>

#include <limits>

namespace {
// Like the base keys, these take the client id, so code, expiry and refresh token are kept per
// client. The two error keys take no client id and are shared.
const QString kCodeKey = QStringLiteral("code.%1");
const QString kExpiresKey = QStringLiteral("expires.%1");
const QString kRefreshTokenKey = QStringLiteral("refreshtoken.%1");
const QString kErrorKey = QStringLiteral("error");
const QString kErrorDescriptionKey = QStringLiteral("error_description");
// Set by takeReply on a reply already dealt with, so its other handler, or a late time-out report,
// does nothing.
const char* const kDoneProperty = "o2ReplyDone";
// Set on a reply whose server certificate was refused: the TLS errors, for the log and the store.
const char* const kCertificateProperty = "o2CertificateRefused";
} // namespace

O2::O2(QObject* parent)
    : O0BaseAuth(parent), m_redirectTemplate(QStringLiteral("http://127.0.0.1:%1/")),
      m_manager(new QNetworkAccessManager(this)), m_replyServer(new O2ReplyServer(this))
{
    // Registered so the NetworkError argument can cross the queued connections made in
    // sendTokenRequest and refresh.
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
    connect(m_replyServer, &O2ReplyServer::verificationReceived, this, &O2::onVerificationReceived);
    qDebug() << "Device supports OpenSSL:" << (QSslSocket::supportsSsl() ? "true" : "false");
}

void O2::setGrantFlow(GrantFlow value)
{
    m_grantFlow = value;
    emit grantFlowChanged();
}

void O2::setUsername(const QString& value)
{
    m_username = value;
    emit usernameChanged();
}

void O2::setPassword(const QString& value)
{
    m_password = value;
    emit passwordChanged();
}

void O2::setScope(const QString& value)
{
    m_scope = value;
    emit scopeChanged();
}

void O2::setRequestUrl(const QString& value)
{
    m_requestUrl = QUrl(value);
    emit requestUrlChanged();
}

void O2::setTokenUrl(const QString& value)
{
    m_tokenUrl = QUrl(value);
    emit tokenUrlChanged();
}

void O2::setRefreshTokenUrl(const QString& value)
{
    m_refreshTokenUrl = QUrl(value);
    emit refreshTokenUrlChanged();
}

QByteArray O2::replyContent() const
{
    return m_replyServer->replyContent();
}

void O2::setReplyContent(const QByteArray& value)
{
    m_replyServer->setReplyContent(value);
}

QString O2::code()
{
    return m_store->value(kCodeKey.arg(m_clientId));
}

void O2::setCode(const QString& value)
{
    m_store->setValue(kCodeKey.arg(m_clientId), value);
}

int O2::expires()
{
    bool ok = false;
    // A missing or non-numeric entry reads as 0. The value is seconds since the epoch, as written
    // through expiryFromNow.
    const int result = m_store->value(kExpiresKey.arg(m_clientId)).toInt(&ok, 10);
    return ok ? result : 0;
}

void O2::setExpires(int value)
{
    m_store->setValue(kExpiresKey.arg(m_clientId), QString::number(value));
}

QString O2::refreshToken()
{
    return m_store->value(kRefreshTokenKey.arg(m_clientId));
}

void O2::setRefreshToken(const QString& value)
{
    m_store->setValue(kRefreshTokenKey.arg(m_clientId), value);
}

QNetworkRequest O2::formRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // The form carries the client secret and the user's password: never to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

void O2::link()
{
    qDebug() << "O2::link";
    // A new sign-in replaces one that still waits for its redirect.
    stopReplyServer();
    // An existing sign-in is reported as success without any request, so unlink() must run first
    // to force a new sign-in.
    if (linked()) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "O2::link: Linked already";
        qDebug() << "O2::link: Linked already";
        emit linkingSucceeded();
        return;
    }

    // Clearing before the request means a failed sign-in leaves no earlier token behind. With the
    // keyring store each empty value removes its entry.
    setLinked(false);
    setToken(QString());
    setTokenSecret(QString());
    setExtraTokens(QVariantMap());
    setRefreshToken(QString());
    setExpires(0);

    // Any other grant flow clears the state and sends nothing.
    if (m_grantFlow == GrantFlowResourceOwnerPasswordCredentials) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "O2::GrantFlowResourceOwnerPasswordCredentials sending token request";
        // A list, not a map, so the fields go out in this order. Empty fields, such as an unset
        // api_key, are still sent as "name=".
        const QList<O0RequestParameter> parameters{
            {"client_id", m_clientId.toUtf8()}, {"client_secret", m_clientSecret.toUtf8()},
            {"username", m_username.toUtf8()},  {"password", m_password.toUtf8()},
            {"grant_type", "password"},         {"scope", m_scope.toUtf8()},
            {"api_key", m_apiKey.toUtf8()},
        };
        sendTokenRequest(m_tokenUrl, createQueryParameters(parameters));
    } else if (m_grantFlow == GrantFlowAuthorizationCode) {
        startAuthorizationCode();
    }
}

void O2::sendTokenRequest(const QUrl& url, const QByteArray& body)
{
    QNetworkReply* reply = m_manager->post(formRequest(url), body);
    // The sign-in is watched like every other request, so a service that never answers
    // ends in linkingFailed() rather than an endless wait.
    m_timedReplies.add(reply);
    // TLS errors are never ignored; they are only remembered, so that the failure names the
    // refused certificate rather than a bare handshake error.
    connect(reply, &QNetworkReply::sslErrors, this, [reply](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors)
            texts << e.errorString();
        // Kept on the reply so that onTokenReplyError, which runs later through a queued
        // connection, can name the refused certificate instead of giving a bare handshake error.
        reply->setProperty(kCertificateProperty, texts.join(QStringLiteral("; ")));
    });
    // Queued, so the reply's error and body are already set when either handler runs. A failed
    // reply reaches both handlers, and takeReply lets only the first act.
    connect(reply, &QNetworkReply::errorOccurred, this, &O2::onTokenReplyError, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::finished, this, &O2::onTokenReplyFinished, Qt::QueuedConnection);
}

QUrl O2::withQueryItems(const QUrl& url, const QList<O0RequestParameter>& items)
{
    // Encoded as the form bodies are, so that no character of a value can end it early.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    if (!query.isEmpty())
        query.append('&');
    query.append(createQueryParameters(items));
    QUrl result = url;
    // The query text is handed over already percent-encoded, so its %XX sequences are kept as they
    // are.
    result.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return result;
}

void O2::startAuthorizationCode()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "O2::GrantFlowAuthorizationCode";
    // The reply server listens on the loopback address only, and only until the redirect.
    if (!m_replyServer->listenOnLoopback(m_localPort)) {
        qWarning() << "O2::link: the reply server cannot listen on port" << m_localPort << ":"
                   << m_replyServer->errorString();
        emit linkingFailed();
        return;
    }
    setRedirectUri(m_redirectTemplate.arg(m_replyServer->serverPort()));

    const QList<O0RequestParameter> parameters{
        {"response_type", "code"},
        {"client_id", m_clientId.toUtf8()},
        {"redirect_uri", m_redirectUri.toUtf8()},
        {"scope", m_scope.toUtf8()},
        {"api_key", m_apiKey.toUtf8()},
    };
    const QUrl url = withQueryItems(m_requestUrl, parameters);
    // The query names the client and may carry the API key: the page alone is written.
    qDebug() << "O2::link: Emit openBrowser" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    emit openBrowser(url);
}

void O2::stopReplyServer()
{
    // Closing only when listening lets link and unlink call this at any time.
    if (m_replyServer->isListening())
        m_replyServer->close();
}

void O2::onVerificationReceived(QMap<QString, QString> parameters)
{
    // The names only: the values are the authorization code or the service's refusal.
    const QStringList names = parameters.keys();
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "O2::onVerificationReceived" << names;
    qDebug() << "O2::onVerificationReceived:" << names;
    qDebug() << "O2::onVerificationReceived: Emitting closeBrowser()";
    emit closeBrowser();

    // An error parameter fails the sign-in, whatever else the redirect carries.
    if (parameters.contains(QStringLiteral("error"))) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "O2::onVerificationReceived: Verification failed:" << names;
        qWarning() << "O2::onVerificationReceived: Verification failed:" << names;
        emit linkingFailed();
        return;
    }

    // The code is stored first and then read back from the store into the exchange form.
    setCode(parameters.value(QStringLiteral("code")));
    // A QMap, so buildRequestBody sends these fields in key order, not in the order written here.
    const QMap<QString, QString> exchange{
        {QStringLiteral("code"), code()},
        {QStringLiteral("client_id"), m_clientId},
        {QStringLiteral("client_secret"), m_clientSecret},
        {QStringLiteral("redirect_uri"), m_redirectUri},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
    };
    // Unlike in the authorization request, the API key goes into the token URL's query, and only
    // when one is set.
    const QUrl url =
        m_apiKey.isEmpty() ? m_tokenUrl : withQueryItems(m_tokenUrl, {{"api_key", m_apiKey.toUtf8()}});
    sendTokenRequest(url, buildRequestBody(exchange));
}

bool O2::takeReply(QNetworkReply* reply)
{
    // Returns false when the reply was already taken. Otherwise it marks the reply and removes it
    // from m_timedReplies, so no time-out is reported for it any more.
    if (reply->property(kDoneProperty).toBool())
        return false;
    reply->setProperty(kDoneProperty, true);
    m_timedReplies.remove(reply);
    return true;
}

int O2::expiryFromNow(int seconds)
{
    // Example: now = 1000 s with seconds = 3600 gives 4600. The sum is kept in 64 bits and clamped
    // to 0..INT_MAX, so huge or negative lifetimes cannot wrap around.
    const qint64 sum = QDateTime::currentMSecsSinceEpoch() / 1000 + seconds;
    return static_cast<int>(qBound<qint64>(0, sum, qint64(std::numeric_limits<int>::max())));
}

void O2::onTokenReplyFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    qDebug() << "O2::onTokenReplyFinished";
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "O2::onTokenReplyFinished";
    // A reply that failed or ran out of time was dealt with by onTokenReplyError.
    if (reply->error() != QNetworkReply::NoError || !takeReply(reply)) {
        reply->deleteLater();
        return;
    }

    // A body that is not a JSON object parses to an empty map and so fails the check below.
    QVariantMap tokens = parseTokenResponse(reply->readAll());
    if (!tokens.contains(QStringLiteral("access_token"))) {
        // Only the member names, never the body: a reply may carry secrets under other names.
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "O2::onTokenReplyFinished: oauth_token missing from response, members:"
                     << tokens.keys();
        qWarning() << "O2::onTokenReplyFinished: oauth_token missing from response, members:"
                   << tokens.keys();
        emit linkingFailed();
        reply->deleteLater();
        return;
    }

    // Each known member is taken out of the map, so only the remaining ones become the extra
    // tokens.
    setToken(tokens.take(QStringLiteral("access_token")).toString());
    bool ok = false;
    const int expiresIn = tokens.take(QStringLiteral("expires_in")).toInt(&ok);
    // Without a numeric expires_in, the expiry of 0 written by link() stays.
    if (ok) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "O2::onTokenReplyFinished: Token expires in" << expiresIn << "seconds";
        qDebug() << "O2::onTokenReplyFinished: Token expires in" << expiresIn << "seconds";
        setExpires(expiryFromNow(expiresIn));
    }
    // A reply with no refresh token stores an empty one, and a later refresh() then fails at once.
    setRefreshToken(tokens.take(QStringLiteral("refresh_token")).toString());
    setExtraTokens(tokens);
    // Linked is set only after every value is stored, so listeners of linkedChanged and
    // linkingSucceeded see the complete state.
    setLinked(true);
    emit linkingSucceeded();
    reply->deleteLater();
}

void O2::onTokenReplyError(QNetworkReply::NetworkError error)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || !takeReply(reply))
        return;
    // The reply's own error is NoError when the time-out watch reported the error.
    QString description = reply->error() == QNetworkReply::NoError
                              ? QStringLiteral("The online logbook did not answer in time")
                              : reply->errorString();
    const QVariant refused = reply->property(kCertificateProperty);
    if (refused.isValid())
        description =
            QStringLiteral("the server's certificate was not accepted (%1)").arg(refused.toString());
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "O2::onTokenReplyError: " << error << ": " << description;
    qWarning() << "O2::onTokenReplyError:" << error << ":" << description;
    // The body may hold personal data or echo the form: its size is enough.
    qDebug() << "O2::onTokenReplyError: reply body of" << reply->bytesAvailable() << "bytes";
    // Stored under fixed keys, not per client id, so each failure overwrites the previous one.
    m_store->setValue(kErrorKey, QString::number(static_cast<int>(error)));
    m_store->setValue(kErrorDescriptionKey, description);
    // Linked needs no clearing here: link() cleared it before sending the request.
    setToken(QString());
    setRefreshToken(QString());
    // Only a reply that ran out of time is still waiting for its answer: close it.
    if (reply->error() == QNetworkReply::NoError && reply->isRunning())
        reply->abort();
    emit linkingFailed();
}

void O2::unlink()
{
    qDebug() << "O2::unlink";
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "O2::unlink";
    // Also ends a sign-in that is still waiting for its redirect.
    stopReplyServer();
    setLinked(false);
    setToken(QString());
    setRefreshToken(QString());
    setExpires(0);
    setExtraTokens(QVariantMap());
}

void O2::refresh()
{
    const QString currentRefreshToken = refreshToken();
    // Whether there is a refresh token, never any part of it.
    const char* const held = currentRefreshToken.isEmpty() ? "(none)" : "(held, not shown)";
    qDebug() << "O2::refresh: Token: ..." << held;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "O2::refresh: Token: ..." << held;
    // Both early failures go through refreshFailed with no reply, so the client is unlinked and
    // refreshFinished still reports the error.
    if (currentRefreshToken.isEmpty()) {
        qWarning() << "O2::refresh: No refresh token";
        refreshFailed(nullptr, QNetworkReply::AuthenticationRequiredError);
        return;
    }
    if (m_refreshTokenUrl.isEmpty()) {
        qWarning() << "O2::refresh: Refresh token URL not set";
        refreshFailed(nullptr, QNetworkReply::AuthenticationRequiredError);
        return;
    }

    const QMap<QString, QString> parameters{
        {QStringLiteral("client_id"), m_clientId},
        {QStringLiteral("client_secret"), m_clientSecret},
        {QStringLiteral("refresh_token"), currentRefreshToken},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
    };
    QNetworkReply* reply = m_manager->post(formRequest(m_refreshTokenUrl), buildRequestBody(parameters));
    // Refresh posts are watched like sign-ins. A time-out arrives through onRefreshError with the
    // reply's own error still NoError.
    m_timedReplies.add(reply);
    connect(reply, &QNetworkReply::finished, this, &O2::onRefreshFinished, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::errorOccurred, this, &O2::onRefreshError, Qt::QueuedConnection);
}

void O2::onRefreshFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    qDebug() << "O2::onRefreshFinished: Error" << static_cast<int>(reply->error()) << reply->errorString();
    if (reply->error() != QNetworkReply::NoError) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "O2::onRefreshFinished: Error" << static_cast<int>(reply->error())
                     << reply->errorString();
    }
    // Replies with an error are left to onRefreshError, and a reply already taken is not processed
    // twice.
    if (reply->error() != QNetworkReply::NoError || reply->property(kDoneProperty).toBool()) {
        reply->deleteLater();
        return;
    }

    QVariantMap tokens = parseTokenResponse(reply->readAll());
    const QString accessToken = tokens.value(QStringLiteral("access_token")).toString();
    if (accessToken.isEmpty()) {
        // A new token is what a refresh is for: without one the retry could only fail.
        qWarning() << "O2::onRefreshFinished: access_token missing from response, members:" << tokens.keys();
        refreshFailed(reply, QNetworkReply::AuthenticationRequiredError);
        reply->deleteLater();
        return;
    }
    // Taken only on success here; the failure path takes the reply inside refreshFailed.
    takeReply(reply);
    setToken(accessToken);
    // A missing expires_in reads as 0, which makes the expiry the current time.
    setExpires(expiryFromNow(tokens.value(QStringLiteral("expires_in")).toInt()));
    // A reply without a refresh token replaces the stored one with an empty text.
    setRefreshToken(tokens.value(QStringLiteral("refresh_token")).toString());
    setLinked(true);
    // A refresh is not a sign-in: only refreshFinished() reports it, so that listeners of
    // linkingSucceeded() do not start a sign-in's follow-up requests in the middle of a request.
    emit refreshFinished(QNetworkReply::NoError);
    qDebug() << "O2::onRefreshFinished: New token expires in" << expires() << "seconds";
    reply->deleteLater();
}

void O2::onRefreshError(QNetworkReply::NetworkError error)
{
    // Called from the error signal, the sender is the reply; a null result makes refreshFailed
    // skip its reply checks.
    refreshFailed(qobject_cast<QNetworkReply*>(sender()), error);
}

void O2::refreshFailed(QNetworkReply* reply, QNetworkReply::NetworkError error)
{
    if (reply) {
        // A reply already settled by its other handler is ignored, so one failure unlinks and
        // reports only once.
        if (!takeReply(reply))
            return;
        // Only a reply that ran out of time is still open with no error of its own. Aborting it
        // stops the transfer, and the signals that the abort raises find the reply taken.
        if (reply->error() == QNetworkReply::NoError && reply->isRunning())
            reply->abort();
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "O2::onRefreshError: " << error;
    qWarning() << "O2::onRefreshError:" << error;
    // unlink clears every stored token, so after any failed refresh a new link() is needed.
    unlink();
    emit refreshFinished(error);
}

QByteArray O2::buildRequestBody(const QMap<QString, QString>& parameters)
{
    QList<O0RequestParameter> list;
    // Iteration follows QMap's key order: for a refresh that is client_id, client_secret,
    // grant_type, refresh_token.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        list.append(O0RequestParameter(it.key().toUtf8(), it.value().toUtf8()));
    return createQueryParameters(list);
}

QVariantMap O2::parseTokenResponse(const QByteArray& data)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "parseTokenResponse: Failed to parse token response due to err:" << err.errorString();
        qWarning() << "parseTokenResponse: Failed to parse token response due to err:" << err.errorString();
        return QVariantMap();
    }
    if (!doc.isObject()) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "parseTokenResponse: Token response is not an object";
        qWarning() << "parseTokenResponse: Token response is not an object";
        return QVariantMap();
    }
    // Only a top-level JSON object is accepted. Members keep their JSON types, so expires_in
    // arrives as a number that toInt reads directly.
    return doc.object().toVariantMap();
}
