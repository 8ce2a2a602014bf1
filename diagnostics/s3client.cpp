/*
 * Builds object URLs and sends signed PUT and HEAD requests to an S3 store, waiting for each
 * answer in a local event loop. put and size only choose the verb and URL. send refuses non-HTTPS
 * URLs, signs the payload hash and any extra headers with the account's keys, and sets every
 * header on the request. It then dispatches the request and turns the answer into a Reply holding
 * the status, the size or the error text.
 */
#include "s3client.h"

#include "awssigv4signer.h"
#include "clock.h"
#include "durations.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

S3Client::S3Client(const Account& account) : m_account(account), m_manager(new QNetworkAccessManager) {}

S3Client::~S3Client() = default;

QUrl S3Client::objectUrl(const QString& bucket, const QString& key) const
{
    const QByteArray path = AwsSigV4Signer::uriEncode(key.toUtf8(), true);
    QByteArray base;
    if (!m_account.endpoint.isEmpty()) {
        base = m_account.endpoint.toUtf8();
        // Trailing slashes are trimmed so that the bucket always follows a single '/'.
        while (base.endsWith('/'))
            base.chop(1);
        base += '/' + AwsSigV4Signer::uriEncode(bucket.toUtf8(), false);
    } else if (bucket.contains('.')) {
        base = "https://s3." + m_account.region.toUtf8() + ".amazonaws.com/" +
               AwsSigV4Signer::uriEncode(bucket.toUtf8(), false);
    } else {
        // Virtual-host style: the bucket becomes the first label of the regional host, and the key
        // is the whole path.
        base = "https://" + bucket.toUtf8() + ".s3." + m_account.region.toUtf8() + ".amazonaws.com";
    }
    // StrictMode turns a malformed result into an invalid URL, which send then refuses.
    return QUrl::fromEncoded(base + '/' + path, QUrl::StrictMode);
}

S3Client::Reply S3Client::put(const QString& bucket, const QString& key, const QByteArray& content,
                              const QStringList& headers)
{
    return send("PUT", objectUrl(bucket, key), content, headers);
}

S3Client::Reply S3Client::size(const QString& bucket, const QString& key)
{
    return send("HEAD", objectUrl(bucket, key), QByteArray(), QStringList());
}

S3Client::Reply S3Client::send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                               const QStringList& extraHeaders)
{
    Reply out;
    // A refused URL yields success false, status 0 and no network traffic.
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        out.error = QStringLiteral("The object store address is not an HTTPS address");
        return out;
    }
    QNetworkRequest request(url);
    // A redirect would carry the signature elsewhere; the store never needs one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(Durations::get(QStringLiteral("Object store reply"), 60000));

    // HEAD signs the hash of an empty body; the same hash is sent in x-amz-content-sha256 and
    // passed to sign.
    const QByteArray payloadHash = AwsSigV4Signer::sha256Hex(body);
    AwsSigV4Signer::Headers toSign = {{"x-amz-content-sha256", payloadHash}};
    for (const QString& header : extraHeaders) {
        // "Content-Type: text/plain" gives the name "Content-Type" and the value "text/plain". A
        // header with no colon, or one that starts with a colon, is skipped.
        const qsizetype colon = header.indexOf(':');
        if (colon > 0)
            toSign.append(
                {header.left(colon).trimmed().toLatin1(), header.mid(colon + 1).trimmed().toUtf8()});
    }
    const AwsSigV4Signer signer(m_account.accessKeyId, m_account.secretAccessKey, m_account.region,
                                QStringLiteral("s3"));
    AwsSigV4Signer::Headers all = toSign;
    // The headers that sign returns are appended after the ones it signed, and every header is set
    // on the request.
    all += signer.sign(method, url, toSign, payloadHash, Clock::now());
    for (const auto& [name, value] : all)
        request.setRawHeader(name, value);

    QNetworkReply* reply = nullptr;
    if (method == "PUT")
        reply = m_manager->put(request, body);
    else if (method == "HEAD")
        reply = m_manager->head(request); // a custom verb would wait for the body the size announces
    else
        reply = m_manager->sendCustomRequest(request, method);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The check avoids waiting forever on a finished signal already emitted. Timers still run
    // during the wait, which is why LogUpload guards against re-entry.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    out.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    if (reply->error() == QNetworkReply::NoError && out.httpStatus >= 200 && out.httpStatus < 300) {
        out.success = true;
        bool known = false;
        // Without a Content-Length header the size stays -1, which never equals a file's size, so
        // LogUpload keeps the file.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (method == "HEAD" && known)
            out.size = length;
    } else {
        out.error = reply->errorString();
        if (reply->error() == QNetworkReply::NoError)
            out.error = QStringLiteral("Unexpected answer %1").arg(out.httpStatus);
        // The store's own error code tells a refused signature from a missing bucket.
        const auto code =
            QRegularExpression(QStringLiteral("<Code>([^<]{1,100})</Code>")).match(QString::fromUtf8(answer));
        if (code.hasMatch())
            out.error += QStringLiteral(" (%1)").arg(code.captured(1));
    }
    // The body has already been read and the loop has ended, so the reply can be released once
    // control returns to an event loop.
    reply->deleteLater();
    return out;
}
