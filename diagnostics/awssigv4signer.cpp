/*
 * Signs one HTTP request with AWS Signature Version 4. sign adds "host" and "x-amz-date" to the
 * caller's headers, builds the canonical request from them, hashes that into the string to sign,
 * and HMACs the result with a key chained from the secret through the day, region, service and
 * "aws4_request". It returns only the two headers the caller must add. The static steps keep no
 * state, so each can be checked alone.
 */
#include "awssigv4signer.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>
#include <algorithm>

namespace {

QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    // QMessageAuthenticationCode::hash takes the message first and the key second, the reverse of
    // this helper's order, so each step of the key chain keys on the previous result.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Header values are trimmed and inner runs of blanks become one blank.
QByteArray canonicalValue(const QByteArray& value)
{
    // simplified() also turns tabs and newlines into single blanks, so a value folded over lines
    // signs the same as on one line.
    return value.simplified();
}

} // namespace

AwsSigV4Signer::AwsSigV4Signer(const QString& accessKeyId, const QString& secretAccessKey,
                               const QString& region, const QString& service)
    : m_accessKeyId(accessKeyId.toUtf8()), m_secretAccessKey(secretAccessKey.toUtf8()),
      m_region(region.toUtf8()), m_service(service.toUtf8())
{}

QByteArray AwsSigV4Signer::sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray AwsSigV4Signer::uriEncode(const QByteArray& bytes, bool keepSlash)
{
    QByteArray out;
    // The worst case is every byte becoming three characters, "%XX".
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto u = uchar(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
            u == '.' || u == '_' || u == '~' || (keepSlash && u == '/')) {
            out += c;
        } else {
            out += '%';
            // The high and low nibbles are written separately so that a byte below 16 keeps its
            // leading zero: 0x0A becomes "%0A", not "%A".
            out += QByteArray::number(u >> 4, 16).toUpper();
            out += QByteArray::number(u & 0xF, 16).toUpper();
        }
    }
    return out;
}

QByteArray AwsSigV4Signer::hostHeader(const QUrl& url)
{
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() != -1 && url.port() != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

QByteArray AwsSigV4Signer::canonicalRequest(const QByteArray& method, const QUrl& url,
                                            const Headers& signedHeaders, const QByteArray& payloadHash)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";

    // Query pairs sorted by encoded name, then value.
    QList<QPair<QByteArray, QByteArray>> query;
    // Each pair is decoded and then re-encoded with uriEncode, so "a b", "a+b" as a literal plus,
    // and "a%20b" signs by its decoded bytes. The sort on pairs compares names first, then values.
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        query.append({uriEncode(name.toUtf8(), false), uriEncode(value.toUtf8(), false)});
    std::sort(query.begin(), query.end());
    QByteArrayList queryParts;
    for (const auto& [name, value] : query)
        queryParts << name + '=' + value;

    Headers headers;
    for (const auto& [name, value] : signedHeaders)
        headers.append({name.toLower(), canonicalValue(value)});
    // Names are lower-cased before the sort, so "X-Amz-Date" and "x-amz-date" sort as one name.
    std::sort(headers.begin(), headers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray canonicalHeaders;
    QByteArrayList names;
    for (const auto& [name, value] : headers) {
        canonicalHeaders += name + ':' + value + '\n';
        names << name;
    }
    // canonicalHeaders already ends in a newline, so the extra '\n' leaves a blank line before the
    // signed-header list.
    return method + '\n' + path + '\n' + queryParts.join('&') + '\n' + canonicalHeaders + '\n' +
           names.join(';') + '\n' + payloadHash;
}

QByteArray AwsSigV4Signer::scope(const QByteArray& date) const
{
    return date + '/' + m_region + '/' + m_service + "/aws4_request";
}

QByteArray AwsSigV4Signer::stringToSign(const QByteArray& amzDate, const QByteArray& canonical) const
{
    // The first eight characters of amzDate are its day, which the scope carries.
    return "AWS4-HMAC-SHA256\n" + amzDate + '\n' + scope(amzDate.left(8)) + '\n' + sha256Hex(canonical);
}

AwsSigV4Signer::Headers AwsSigV4Signer::sign(const QByteArray& method, const QUrl& url,
                                             const Headers& headers, const QByteArray& payloadHash,
                                             const QDateTime& when) const
{
    const QByteArray amzDate = when.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1();
    Headers toSign = headers;
    toSign.append({"host", hostHeader(url)});
    toSign.append({"x-amz-date", amzDate});
    const QByteArray canonical = canonicalRequest(method, url, toSign, payloadHash);

    // The names are lower-cased and sorted here exactly as canonicalRequest does. This keeps
    // SignedHeaders in the same order as the headers that were hashed.
    QByteArrayList names;
    for (const auto& h : toSign)
        names << h.first.toLower();
    std::sort(names.begin(), names.end());

    const QByteArray date = amzDate.left(8);
    QByteArray key = hmac("AWS4" + m_secretAccessKey, date);
    key = hmac(key, m_region);
    key = hmac(key, m_service);
    key = hmac(key, "aws4_request");
    const QByteArray signature = hmac(key, stringToSign(amzDate, canonical)).toHex();

    return {{"x-amz-date", amzDate},
            {"Authorization", "AWS4-HMAC-SHA256 Credential=" + m_accessKeyId + '/' + scope(date) +
                                  ", SignedHeaders=" + names.join(';') + ", Signature=" + signature}};
}
