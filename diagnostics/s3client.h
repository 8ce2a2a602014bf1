#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;

// A small client of an S3 object store: PUT and HEAD of one object, each signed with AWS
// Signature Version 4 and performed as a blocking call on the caller's thread (a local event
// loop waits for the answer). The client must be made and used on one thread.
class S3Client
{
public:
    struct Account
    {
        QString accessKeyId;
        QString secretAccessKey;
        QString region;
        // Empty: the store's own HTTPS host for the region. Else the base address of a store that
        // takes the bucket as the first path segment.
        QString endpoint;
    };

    // The outcome of one call.
    struct Reply
    {
        bool success = false;
        int httpStatus = 0;
        qint64 size = -1; // HEAD: the object's size in bytes
        QString error;    // the network or store error text; empty on success

        bool isSuccess() const { return success; }
        QString anyErrorString() const { return error; }
        qint64 value() const { return size; }
    };

    explicit S3Client(const Account& account);
    ~S3Client();
    S3Client(const S3Client&) = delete;
    S3Client& operator=(const S3Client&) = delete;

    // Stores `content` under `key`. `headers` are extra "Name: value" headers, signed with the rest.
    Reply put(const QString& bucket, const QString& key, const QByteArray& content,
              const QStringList& headers = QStringList());
    // Asks for the size of the object under `key`.
    Reply size(const QString& bucket, const QString& key);

    // Where the object lives: the region's virtual host of the bucket, or path style for a bucket
    // with dots (the store's certificate names one label) and for a configured endpoint.
    QUrl objectUrl(const QString& bucket, const QString& key) const;

private:
    Reply send(const QByteArray& method, const QUrl& url, const QByteArray& body,
               const QStringList& extraHeaders);

    Account m_account;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
