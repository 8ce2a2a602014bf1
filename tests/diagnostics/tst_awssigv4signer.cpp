// The request signer against AWS's published "get-vanilla" case and S3 PUT signatures that
// botocore made for the same requests at a fixed time.
#include "awssigv4signer.h"
#include "s3client.h"

#include <QtTest>

// Checks the request signer and the S3 object-URL builder through QTest's data-driven pairs: each
// test slot fetches, in the same types, the columns its _data slot declares. signature builds the
// headers a caller would send, signs the request with a fixed example key pair at a fixed time,
// and compares the two headers sign returns with expected values. objectUrl builds an S3Client for
// one region and compares the encoded URL it makes for a bucket and key.
class TestAwsSigV4Signer : public QObject
{
    Q_OBJECT
private slots:
    void signature_data();
    void signature();
    void objectUrl_data();
    void objectUrl();
};

// Columns per row: service, region, method, URL, body, content type (empty means none), whether
// the S3 payload-hash header is sent, the signing time in ISO form, and the expected Authorization
// value. SignedHeaders in the expected values lists lowercase header names in sorted order, so
// content-type comes before host in the last row.
void TestAwsSigV4Signer::signature_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("s3");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QByteArray>("authorization");

    // Empty body, no content type and no S3 flag, so only host and x-amz-date are signed, as the
    // expected SignedHeaders shows.
    QTest::newRow("get-vanilla") << "service"
                                 << "us-east-1" << QByteArray("GET") << QUrl("https://example.amazonaws.com/")
                                 << QByteArray() << QByteArray() << false << "2015-08-30T12:36:00Z"
                                 << QByteArray(
                                        "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/"
                                        "aws4_request, SignedHeaders=host;x-amz-date, Signature="
                                        "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
    // The credential scope in the expected value is the date part of "when" (20240517), then
    // region, service and aws4_request.
    QTest::newRow("S3 PUT of a log file")
        << "s3"
        << "us-east-1" << QByteArray("PUT")
        << QUrl("https://diag-bucket.example.s3.us-east-1.amazonaws.com/utility/2024/2024-05/2024-05-17/"
                "ID0-VxUtilityLog_20240517-093012.csv")
        << QByteArray("hello\n") << QByteArray() << true << "2024-05-17T09:30:12Z"
        << QByteArray("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20240517/us-east-1/s3/aws4_request, "
                      "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
                      "Signature=c3fbfd378d9d40c4afcab03b0bb3ccf85ae86b1203bec356f5f6e885055d1d78");
    QTest::newRow("S3 PUT with a content type")
        << "s3"
        << "eu-central-1" << QByteArray("PUT")
        << QUrl("https://bucket.s3.eu-central-1.amazonaws.com/dir/file.7z") << QByteArray("hello")
        << QByteArray("application/octet-stream") << true << "2024-01-02T03:04:05Z"
        << QByteArray("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20240102/eu-central-1/s3/aws4_request, "
                      "SignedHeaders=content-type;host;x-amz-content-sha256;x-amz-date, "
                      "Signature=b40879c0128296454f6dc07fd2faec3f165bff8985dae6cb3605dbe16ac12bd0");
}

void TestAwsSigV4Signer::signature()
{
    QFETCH(QString, service);
    QFETCH(QString, region);
    QFETCH(QByteArray, method);
    QFETCH(QUrl, url);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, s3);
    QFETCH(QString, when);
    QFETCH(QByteArray, authorization);

    // The hash is computed once and used both as the X-Amz-Content-SHA256 value and as the payload
    // hash handed to sign, so the signed header and the hashed body agree.
    const QByteArray payloadHash = AwsSigV4Signer::sha256Hex(body);
    AwsSigV4Signer::Headers headers;
    if (s3)
        headers.append({"X-Amz-Content-SHA256", payloadHash});
    if (!contentType.isEmpty())
        headers.append({"Content-Type", contentType});
    const AwsSigV4Signer signer("AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", region, service);
    // QDateTime::fromString with Qt::ISODate reads the trailing Z as UTC, so the signed time does
    // not depend on the machine's zone.
    const auto added =
        signer.sign(method, url, headers, payloadHash, QDateTime::fromString(when, Qt::ISODate));
    // sign returns only the headers it adds, in this order: x-amz-date, then Authorization.
    QCOMPARE(added.size(), 2);
    QCOMPARE(added.at(0).first, QByteArray("x-amz-date"));
    // The expected x-amz-date is the ISO time stripped of '-' and ':', e.g. "2015-08-30T12:36:00Z"
    // becomes "20150830T123600Z"; remove changes when in place, which is not read again.
    QCOMPARE(added.at(0).second, when.remove('-').remove(':').toLatin1());
    QCOMPARE(added.at(1).first, QByteArray("Authorization"));
    QCOMPARE(added.at(1).second, authorization);
    // The expected value is SHA-256 of "hello\n", checking sha256Hex apart from the signature
    // built on it.
    if (s3 && body == "hello\n")
        QCOMPARE(payloadHash, QByteArray("5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03"));
}

// With no endpoint the host comes from the region: a bucket without dots becomes part of the host,
// one with dots goes into the path after the regional host. A given endpoint keeps its host and
// port and puts the bucket in the path. In keys, space becomes %20 and '+' becomes %2B, while '/'
// and '~' stay as they are.
void TestAwsSigV4Signer::objectUrl_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("virtual host")
        << ""
        << "diag-bucket"
        << "utility/2024/a b+c.csv"
        << QByteArray("https://diag-bucket.s3.eu-west-1.amazonaws.com/utility/2024/a%20b%2Bc.csv");
    QTest::newRow("bucket with dots")
        << ""
        << "diagnostics.velmarix.com"
        << "utility/x.csv"
        << QByteArray("https://s3.eu-west-1.amazonaws.com/diagnostics.velmarix.com/utility/x.csv");
    QTest::newRow("endpoint") << "https://127.0.0.1:4443/"
                              << "diag-bucket"
                              << "utility/x~y.csv"
                              << QByteArray("https://127.0.0.1:4443/diag-bucket/utility/x~y.csv");
}

void TestAwsSigV4Signer::objectUrl()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, bucket);
    QFETCH(QString, key);
    QFETCH(QByteArray, url);
    // The region here, eu-west-1, is the one the expected hosts carry; the endpoint column is
    // passed as the last field.
    S3Client client({"AKID", "secret", "eu-west-1", endpoint});
    // toEncoded compares the percent-encoded bytes, so a key escaped differently fails even if it
    // decodes the same.
    QCOMPARE(client.objectUrl(bucket, key).toEncoded(), url);
}

QTEST_GUILESS_MAIN(TestAwsSigV4Signer)
#include "tst_awssigv4signer.moc"
