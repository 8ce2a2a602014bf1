#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class EmailInfo;
class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

// Sends one e-mail to the support desk through the mail service's messages API: a form-encoded
// HTTPS POST with Basic authentication. The credential comes from the keyring; without one, or
// with an address that is not an e-mail address, nothing is sent. The outcome goes to the log
// and to sendMailDone. A client serves one e-mail and must live until its reply has been handled.
class Mailer : public QObject
{
    Q_OBJECT
public:
    // Uses `manager` (lent, not owned) or, when null, one of its own.
    explicit Mailer(QObject* parent = nullptr, QNetworkAccessManager* manager = nullptr);
    ~Mailer() override;

    void sendEmail(EmailInfo* info);

    // The five form fields in the order they are sent.
    static QList<QPair<QString, QString>> formFields(const EmailInfo& info);
    // application/x-www-form-urlencoded as the WHATWG URL Standard serialises it.
    static QByteArray formEncode(const QList<QPair<QString, QString>>& fields);

signals:
    // reply is null when nothing was sent.
    void sendMailDone(QNetworkReply* reply, bool ok, QString message);

private slots:
    void replyFinished(QNetworkReply* reply);
    void reqDone();
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);

private:
    void refuse(const QString& why);

    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_credential; // Base64 of the credential, as the Basic scheme sends it
};
