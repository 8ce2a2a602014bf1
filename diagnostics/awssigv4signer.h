#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// AWS Signature Version 4 for one request (HMAC-SHA256, header form). The canonical path is the
// URL's path as it is sent (the S3 rule: encoded once, not normalised), so callers build their
// paths with uriEncode.
class AwsSigV4Signer
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    AwsSigV4Signer(const QString& accessKeyId, const QString& secretAccessKey, const QString& region,
                   const QString& service);

    // The headers to add to the request: "x-amz-date" and "Authorization". `headers` are the
    // other headers to sign (for S3 at least "x-amz-content-sha256"); "host" is taken from the
    // URL. `payloadHash` is the hex SHA-256 of the body (or a marker such as UNSIGNED-PAYLOAD).
    Headers sign(const QByteArray& method, const QUrl& url, const Headers& headers,
                 const QByteArray& payloadHash, const QDateTime& when) const;

    // The steps, for tests and logs that must never show the key.
    static QByteArray canonicalRequest(const QByteArray& method, const QUrl& url,
                                       const Headers& signedHeaders, const QByteArray& payloadHash);
    QByteArray stringToSign(const QByteArray& amzDate, const QByteArray& canonicalRequest) const;
    QByteArray scope(const QByteArray& date) const;

    static QByteArray sha256Hex(const QByteArray& data);
    // Percent-encodes every byte but A-Z a-z 0-9 - . _ ~ (and "/" when keepSlash).
    static QByteArray uriEncode(const QByteArray& bytes, bool keepSlash);
    // "host" or "host:port" for a port that is not the scheme's default.
    static QByteArray hostHeader(const QUrl& url);

private:
    QByteArray m_accessKeyId;
    QByteArray m_secretAccessKey;
    QByteArray m_region;
    QByteArray m_service;
};
