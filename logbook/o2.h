#pragma once

#include "o0baseauth.h"
#include "o2replylist.h"

#include <QMap>
#include <QNetworkReply>
#include <QUrl>

class O2ReplyServer;
class QNetworkAccessManager;

// The OAuth 2 client of the online logbook: the resource-owner password grant, token
// refresh and unlink. The tokens live in the store of O0BaseAuth; the password lives in
// memory only and is never stored. It also carries the authorization-code grant (the browser
// and a redirect to the loopback reply server), which the program never selects.
class O2 : public O0BaseAuth
{
    Q_OBJECT
public:
    enum GrantFlow
    {
        GrantFlowAuthorizationCode = 0,
        GrantFlowImplicit = 1,
        GrantFlowResourceOwnerPasswordCredentials = 2,
    };
    Q_ENUM(GrantFlow)

    Q_PROPERTY(GrantFlow grantFlow READ grantFlow WRITE setGrantFlow NOTIFY grantFlowChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QString requestUrl READ requestUrl WRITE setRequestUrl NOTIFY requestUrlChanged)
    Q_PROPERTY(QString tokenUrl READ tokenUrl WRITE setTokenUrl NOTIFY tokenUrlChanged)
    Q_PROPERTY(
        QString refreshTokenUrl READ refreshTokenUrl WRITE setRefreshTokenUrl NOTIFY refreshTokenUrlChanged)

    explicit O2(QObject* parent = nullptr);

    GrantFlow grantFlow() const { return m_grantFlow; }
    void setGrantFlow(GrantFlow value);
    QString username() const { return m_username; }
    void setUsername(const QString& value);
    QString password() const { return m_password; }
    void setPassword(const QString& value);
    QString scope() const { return m_scope; }
    void setScope(const QString& value);
    QString requestUrl() const { return m_requestUrl.toString(); }
    void setRequestUrl(const QString& value);
    QString tokenUrl() const { return m_tokenUrl.toString(); }
    void setTokenUrl(const QString& value);
    QString refreshTokenUrl() const { return m_refreshTokenUrl.toString(); }
    void setRefreshTokenUrl(const QString& value);
    QString apiKey() const { return m_apiKey; }
    void setApiKey(const QString& value) { m_apiKey = value; }
    // The redirect URL of the authorization-code grant, "%1" standing for the reply server's port.
    QString redirectTemplate() const { return m_redirectTemplate; }
    void setRedirectTemplate(const QString& value) { m_redirectTemplate = value; }
    // The page the browser shows once the redirect reached the reply server.
    QByteArray replyContent() const;
    void setReplyContent(const QByteArray& value);

    QString code();
    void setCode(const QString& value);
    virtual int expires();
    virtual void setExpires(int value);
    virtual QString refreshToken();
    virtual void setRefreshToken(const QString& value);

    // The form body of the refresh request: the pairs in ascending key order, encoded as
    // createQueryParameters does.
    static QByteArray buildRequestBody(const QMap<QString, QString>& parameters);

    // The members of a token reply, or an empty map when it is not a JSON object.
    static QVariantMap parseTokenResponse(const QByteArray& data);

public slots:
    // Signs in with the password grant unless the state is linked already; ends in
    // linkingSucceeded() or linkingFailed().
    void link() override;
    void unlink() override;
    // Exchanges the refresh token for a new access token; ends in refreshFinished().
    void refresh();

signals:
    void refreshFinished(QNetworkReply::NetworkError error);
    void grantFlowChanged();
    void scopeChanged();
    void usernameChanged();
    void passwordChanged();
    void requestUrlChanged();
    void refreshTokenUrlChanged();
    void tokenUrlChanged();

protected slots:
    // The redirect of the authorization page: exchanges its code for the tokens.
    virtual void onVerificationReceived(QMap<QString, QString> parameters);
    virtual void onTokenReplyFinished();
    virtual void onTokenReplyError(QNetworkReply::NetworkError error);
    virtual void onRefreshFinished();
    virtual void onRefreshError(QNetworkReply::NetworkError error);

protected:
    QNetworkRequest formRequest(const QUrl& url) const;
    // Sends a token request (a grant or the code exchange) answered by onTokenReplyFinished().
    void sendTokenRequest(const QUrl& url, const QByteArray& body);
    // url with the items appended to its query, each name and value percent-encoded.
    static QUrl withQueryItems(const QUrl& url, const QList<O0RequestParameter>& items);
    // Opens the reply server and hands the authorization page to the browser.
    void startAuthorizationCode();
    // Stops the reply server of an authorization-code sign-in that has not had its redirect.
    void stopReplyServer();
    void refreshFailed(QNetworkReply* reply, QNetworkReply::NetworkError error);
    // Marks a reply as dealt with; false when it was already.
    bool takeReply(QNetworkReply* reply);
    static int expiryFromNow(int seconds);

    QString m_username;
    QString m_password;
    QUrl m_requestUrl;
    QUrl m_tokenUrl;
    QUrl m_refreshTokenUrl;
    QString m_scope;
    QString m_apiKey;
    QString m_redirectTemplate;
    QNetworkAccessManager* m_manager;
    O2ReplyServer* m_replyServer;
    O2ReplyList m_timedReplies;
    GrantFlow m_grantFlow = GrantFlowAuthorizationCode;
};
