#pragma once

#include "o0requestparameter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class O0AbstractStore;

// The token state and the notifications of the OAuth client. No token is held in memory
// here: every value is read from and written to the store on each use, so a sign-in
// outlasts the process wherever the store does.
class O0BaseAuth : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool linked READ linked WRITE setLinked NOTIFY linkedChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(QString tokenSecret READ tokenSecret WRITE setTokenSecret NOTIFY tokenSecretChanged)
    Q_PROPERTY(QString clientId READ clientId WRITE setClientId NOTIFY clientIdChanged)
    Q_PROPERTY(QString clientSecret READ clientSecret WRITE setClientSecret NOTIFY clientSecretChanged)
    Q_PROPERTY(int localPort READ localPort WRITE setLocalPort NOTIFY localPortChanged)
    Q_PROPERTY(QVariantMap extraTokens READ extraTokens NOTIFY extraTokensChanged)

public:
    explicit O0BaseAuth(QObject* parent = nullptr);

    virtual bool linked();
    virtual QString token();
    virtual QString tokenSecret();

    QString clientId() const { return m_clientId; }
    void setClientId(const QString& value);
    QString clientSecret() const { return m_clientSecret; }
    void setClientSecret(const QString& value);
    int localPort() const { return m_localPort; }
    void setLocalPort(int value);
    // Where the authorization page sends the browser back to (the authorization-code grant).
    QString redirectUri() const { return m_redirectUri; }
    void setRedirectUri(const QString& value) { m_redirectUri = value; }

    // Where the token state lives; never null. By default the system keyring
    // (O0KeychainStore). A store given here becomes a child of this object.
    O0AbstractStore* store() const { return m_store; }
    void setStore(O0AbstractStore* store);

    // The members of the last token reply that are not the tokens themselves.
    QVariantMap extraTokens();
    void setExtraTokens(const QVariantMap& extraTokens);

    // The form body of the password grant: name=value pairs in list order, joined by "&",
    // each percent-encoded (RFC 3986 unreserved characters kept, a blank becomes "%20").
    static QByteArray createQueryParameters(const QList<O0RequestParameter>& parameters);

public slots:
    virtual void link() = 0;
    virtual void unlink() = 0;
    virtual void setToken(const QString& value);
    virtual void setTokenSecret(const QString& value);
    virtual void setLinked(bool value);

signals:
    void openBrowser(const QUrl& url);
    void closeBrowser();
    void linkingSucceeded();
    void linkingFailed();
    void linkedChanged();
    void clientIdChanged();
    void clientSecretChanged();
    void localPortChanged();
    void tokenChanged();
    void tokenSecretChanged();
    void extraTokensChanged();

protected:
    O0AbstractStore* newDefaultStore();

    QString m_clientId;
    QString m_clientSecret;
    QString m_redirectUri;
    quint16 m_localPort = 1965;
    O0AbstractStore* m_store = nullptr;
    QVariantMap m_extraTokens;
};
