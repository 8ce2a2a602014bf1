/*
 * Posts one e-mail as a form-encoded HTTPS request to the configured messages URL, with a Basic
 * Authorization header. sendEmail checks the info, the three addresses, the credential and the
 * URL, in that order. On the first failure it calls refuse, which signals sendMailDone with a null
 * reply. Otherwise it posts the request and keeps the reply in m_reply. The manager's finished
 * signal reaches replyFinished, which ignores other replies, logs the outcome, signals
 * sendMailDone and schedules the reply for deletion.
 */
#include "mailer.h"

#include "diagnosticsaccounts.h"
#include "diagnosticslog.h"
#include "durations.h"
#include "emailinfo.h"

#include <QAuthenticator>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
QString loggable(const QUrl& url)
{
    // User info and the query are stripped so that neither reaches the log.
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::FullyEncoded);
}
} // namespace

Mailer::Mailer(QObject* parent, QNetworkAccessManager* manager)
    : QObject(parent), m_manager(manager ? manager : new QNetworkAccessManager(this))
{
    // An empty secret gives an empty Base64 value, which makes sendEmail refuse.
    m_credential = DiagnosticsAccounts::secret(DiagnosticsAccounts::MailCredentialSecret).toUtf8().toBase64();
    // The manager's finished signal fires for every reply of a lent manager, so replyFinished
    // filters on m_reply.
    connect(m_manager, &QNetworkAccessManager::finished, this, &Mailer::replyFinished);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this,
            &Mailer::onAuthenticationRequired);
}

Mailer::~Mailer() = default;

QList<QPair<QString, QString>> Mailer::formFields(const EmailInfo& info)
{
    return {{"from", info.from},
            {"h:Reply-To", info.replyTo},
            {"to", info.to},
            {"subject", info.subject},
            {"text", info.body}};
}

QByteArray Mailer::formEncode(const QList<QPair<QString, QString>>& fields)
{
    // For example, "a b/é" encodes as "a+b%2F%C3%A9": the blank becomes '+', and each other
    // unlisted UTF-8 byte becomes %XX.
    auto encode = [](const QString& text) {
        QByteArray out;
        for (char c : text.toUtf8()) {
            const auto u = uchar(c);
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '*' ||
                u == '-' || u == '.' || u == '_')
                out += c;
            else if (u == ' ')
                out += '+';
            else
                out += '%' + QByteArray::number(u >> 4, 16).toUpper() +
                       QByteArray::number(u & 0xF, 16).toUpper();
        }
        return out;
    };
    QByteArrayList pairs;
    for (const auto& [name, value] : fields)
        pairs << encode(name) + '=' + encode(value);
    // For example, ("to","a@b") and ("subject","Hi there") give "to=a%40b&subject=Hi+there".
    return pairs.join('&');
}

void Mailer::refuse(const QString& why)
{
    DIAG_DEBUG() << "Email not sent:" << why;
    emit sendMailDone(nullptr, false, why);
}

void Mailer::sendEmail(EmailInfo* info)
{
    if (!info)
        return refuse(QStringLiteral("no e-mail"));
    for (const QString& address : {info->to, info->from, info->replyTo}) {
        if (!EmailInfo::isValidAddress(address))
            return refuse(QStringLiteral("an address is not a valid e-mail address"));
    }
    if (m_credential.isEmpty())
        return refuse(QStringLiteral("no mail service credential is configured"));
    const QUrl url = DiagnosticsAccounts::mailMessagesUrl();
    // HTTPS is required so that the Basic credential never travels in clear text.
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return refuse(QStringLiteral("the mail service address is not an HTTPS address"));

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Basic " + m_credential);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    // The credential must never follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(Durations::get(QStringLiteral("Mail reply"), 30000));

    // A second sendEmail overwrites m_reply, and the first reply's completion is then ignored by
    // replyFinished.
    m_reply = m_manager->post(request, formEncode(formFields(*info)));
    if (m_reply->error() == QNetworkReply::NoError) {
        QString id;
        // The QDebug text of the reply pointer serves as the request's id in the log.
        QDebug(&id) << m_reply.data();
        DIAG_DEBUG() << "Send Email: id=" << qPrintable(id.trimmed());
        connect(m_reply, &QNetworkReply::finished, this, &Mailer::reqDone);
    }
}

void Mailer::replyFinished(QNetworkReply* reply)
{
    if (!reply || reply != m_reply)
        return; // another request on a lent manager
    // Qt reports HTTP error statuses as network errors, so any non-2xx answer lands in the failure
    // branch.
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (ok) {
        DIAG_DEBUG() << "Email succeeded:" << loggable(reply->request().url());
    } else {
        const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        DIAG_DEBUG() << "Email failed:" << loggable(reply->request().url()) << (name ? name : "UnknownError")
                     << reply->errorString();
    }
    emit sendMailDone(reply, ok, reply->errorString());
    // deleteLater is used because this slot runs during the reply's own finished emission.
    reply->deleteLater();
}

void Mailer::reqDone()
{
    DIAG_DEBUG() << "Emailer:QNetworkReply Finished";
}

void Mailer::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator*)
{
    // The authenticator is left untouched, so Qt finishes the reply with an authentication error,
    // which replyFinished reports.
    if (reply != m_reply)
        return;
    // The credential travels in the request; a challenge means it was refused.
    DIAG_DEBUG() << "Authentication required";
}
