/*
 * Checks how FirmwareInfoJSON answers queries once it has fetched one firmware list from the local
 * NetStub HTTPS server. initTestCase points the API base URL setting at that server, serves nine
 * records tagged A to I, waits for firmwareInfoReqDone and keeps the filled client in m_client,
 * which the later slots only read. queries runs one table row per filter combination and compares
 * the tags of the returned records, in order, with the expected ones. byArchiveName covers lookup
 * by exact archive name and the default record per monitor, and nothingBeforeAList uses a fresh
 * client that never fetched.
 */
#include "firmwareaccounts.h"
#include "firmwareinfojson.h"
#include "firmwaresite.h"
#include "netstub.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

// The queries over the web records of the firmware list: by monitor, language, channel and
// user class, and by archive name, over one list served by the HTTPS stand-in.
class TestFirmwareQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingBeforeAList();
    void queries_data();
    void queries();
    void byArchiveName();

private:
    NetStub m_stub;
    // Created only after the routes are set, so its single request is answered by the list below.
    std::unique_ptr<FirmwareInfoJSON> m_client;
};

namespace {

// One file of one version; the short description names the record in the tables below.
QJsonObject entry(const char* monitor, double version, int minor, const char* status, const char* tag,
                  const char* name, bool isDefault, const QStringList& languages)
{
    // Each language becomes its own object; an empty list gives a file with no languages, as
    // records E and F have.
    QJsonArray langs;
    for (const QString& l : languages)
        langs.append(QJsonObject{{"x", l}});
    // Each record carries exactly one file, so that file's name, default flag and languages decide
    // every query on the record.
    const QJsonObject file{{"name", name}, {"default", isDefault}, {"languages", langs}};
    // major_version is the integer part of version, e.g. 32.015 gives 32, while the minor number
    // is passed separately as 15.
    return QJsonObject{{"monitor", monitor},       {"version", version}, {"major_version", int(version)},
                       {"minor_version", minor},   {"status", status},   {"short_description", tag},
                       {"files", QJsonArray{file}}};
}

// Keeps the order the client returned, so the tables check order as well as membership.
QStringList tags(const QList<Kelm_FILE_VERSION*>& records)
{
    QStringList out;
    for (const Kelm_FILE_VERSION* r : records)
        out << r->short_description;
    return out;
}

} // namespace

void TestFirmwareQueries::initTestCase()
{
    qRegisterMetaType<QNetworkReply*>();
    QString error;
    // The server must be listening before any setting or request points at it; the message
    // explains a failed start.
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    // Makes the server's certificate accepted by default, so the client's HTTPS request succeeds.
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    QSettings("Velmarix", "Zurevid")
        .setValue(FirmwareAccounts::ApiBaseUrlKey, m_stub.url("/api/").toString());

    // The monitor names arrive in any case and are kept in lower case; "kelm4" sorts first and
    // also lists an archive named like one of kelm5's.
    const QJsonArray list{
        entry("Kelm5", 32.0, 0, "Public", "A", "kelm5_032.000.7z", true, {"English", "Deutsch"}),
        entry("kelm5", 32.0, 0, "Public", "B", "kelm5fr_032.000.7z", false, {"Fran\u00e7ais"}),
        entry("kelm5", 32.015, 15, "Beta", "C", "kelm5_032.015.7z", true, {"English"}),
        entry("kelm5", 31.0, 0, "Developer", "D", "kelm5_x_dev_031.000.7z", false, {"Default"}),
        entry("kelm5", 30.0, 0, "Internal", "E", "kelm5_x_int_030.000.7z", true, {}),
        entry("kelm5", 29.0, 0, "Retired", "F", "kelm5_029.000.7z", true, {}),
        entry("kelm5", 28.0, 0, "Downgrade", "G", "kelm5_028.000.7z", false, {"English"}),
        entry("KELM4", 10.0, 0, "Public", "H", "kelm4_010.000.7z", false, {"Svenska"}),
        entry("kelm4", 10.0, 0, "Public", "I", "kelm5_032.000.7z", true, {"Suomi"}),
    };
    // The latest-list reply is the only route, so the client's one request gets exactly this list.
    m_stub.setRoutes({FirmwareSite::latestList(list)});
    m_client = std::make_unique<FirmwareInfoJSON>();
    QSignalSpy done(m_client.get(), &FirmwareInfoJSON::firmwareInfoReqDone);
    m_client->getFirmwareInfo();
    QVERIFY(done.wait(10000));
    // The second signal argument is the success flag.
    QVERIFY(done.first().at(1).toBool());
    // Keys are the lowercased monitor names in sorted order: "Kelm5" joins "kelm5" and "KELM4"
    // joins "kelm4", and kelm4 sorts first.
    QCOMPARE(m_client->firmwareVersionMap().keys(), QStringList({"kelm4", "kelm5"}));
}

void TestFirmwareQueries::nothingBeforeAList()
{
    // A client that never fetched answers every query with an empty list or null.
    FirmwareInfoJSON empty;
    QVERIFY(
        empty.getFirmwareInfoForDevice("kelm5", "", FirmwareInfoAllVersions, FirmwareInfoAllUsers).isEmpty());
    QVERIFY(empty.getFirmwareInfoForDevices({}, "", FirmwareInfoAllVersions, FirmwareInfoAllUsers).isEmpty());
    QCOMPARE(empty.getFirmwareInfoForArchive("kelm5_032.000.7z"), nullptr);
    QCOMPARE(empty.getDefaultFirmwareInfoForDevice("kelm5"), nullptr);
}

void TestFirmwareQueries::queries_data()
{
    QTest::addColumn<bool>("several");        // getFirmwareInfoForDevices, else ...ForDevice
    QTest::addColumn<QStringList>("devices"); // the one name of ...ForDevice is the first
    QTest::addColumn<QString>("language");
    // Converted to FirmwareInfoBetaFilterEnum in queries: 0 keeps all, 1 releases, 2 betas, and 3
    // matches none of these records.
    QTest::addColumn<int>("beta");
    // Converted to FirmwareInfoUserFilterEnum: 0 all, 1 public, 2 developers, 3 internal, and 4
    // matches none of these records.
    QTest::addColumn<int>("user");
    QTest::addColumn<QStringList>("expected");

    const QStringList k5{"kelm5"};
    const QStringList all{"A", "B", "C", "D", "E", "F", "G"};
    // All seven kelm5 records, A to G, in list order with no filter.
    QTest::newRow("every record") << false << k5 << "" << 0 << 0 << all;
    // getFirmwareInfoForDevice matches the name as given, so "Kelm5" finds no group, while
    // getFirmwareInfoForDevices in the next row lowers it first.
    QTest::newRow("key case: one device") << false << QStringList{"Kelm5"} << "" << 0 << 0 << QStringList();
    QTest::newRow("key case: devices") << true << QStringList{"Kelm5"} << "" << 0 << 0 << all;
    QTest::newRow("language, any case") << false << k5 << "english" << 0 << 0 << QStringList{"A", "C", "G"};
    // "DEFAULT" matches every default file (A, C, E, F) plus D, whose language list names Default;
    // B and G are neither.
    QTest::newRow("Default: default files and those listing it")
        << false << k5 << "DEFAULT" << 0 << 0 << QStringList{"A", "C", "D", "E", "F"};
    QTest::newRow("releases") << false << k5 << "" << 1 << 0 << QStringList{"A", "B", "D", "E", "F", "G"};
    QTest::newRow("betas") << false << k5 << "" << 2 << 0 << QStringList{"C"};
    QTest::newRow("beta filter 3 keeps none") << false << k5 << "" << 3 << 0 << QStringList();
    // Public keeps the Public, Beta and Downgrade records but drops Developer, Internal and
    // Retired, so F, Retired, appears only with filter 0.
    QTest::newRow("public users") << false << k5 << "" << 0 << 1 << QStringList{"A", "B", "C", "G"};
    QTest::newRow("developers") << false << k5 << "" << 0 << 2 << QStringList{"D"};
    QTest::newRow("internal users") << false << k5 << "" << 0 << 3 << QStringList{"E"};
    QTest::newRow("user filter 4 keeps none") << false << k5 << "" << 0 << 4 << QStringList();
    // English gives A, C, G; releases drops C; public keeps both A and G.
    QTest::newRow("filters together") << false << k5 << "English" << 1 << 1 << QStringList{"A", "G"};
    QTest::newRow("no such language: one device")
        << false << QStringList{"kelm4"} << "Deutsch" << 0 << 0 << QStringList();
    // kelm4 has no Deutsch file, so the several-device query retries with Default and gets I,
    // kelm4's only default file; the one-device row above does not retry.
    QTest::newRow("no such language: devices fall back to Default")
        << true << QStringList{"kelm4"} << "Deutsch" << 0 << 0 << QStringList{"I"};
    // An empty device list means every monitor: kelm4 answers Svenska with H, kelm5 has no Svenska
    // file and falls back to its Default records.
    QTest::newRow("every device, in name order")
        << true << QStringList() << "Svenska" << 0 << 0 << QStringList{"H", "A", "C", "D", "E", "F"};
    // Results follow key order, not argument order: kelm4's H first, then kelm5's Default records
    // A, C, D, E, F cut by releases (drops C) and public (drops D, E, F) to A.
    QTest::newRow("fallback keeps the filters")
        << true << QStringList{"KELM5", "kelm4"} << "Svenska" << 1 << 1 << QStringList{"H", "A"};
    QTest::newRow("unknown device") << true << QStringList{"kelm9"} << "" << 0 << 0 << QStringList();
}

void TestFirmwareQueries::queries()
{
    QFETCH(bool, several);
    QFETCH(QStringList, devices);
    QFETCH(QString, language);
    QFETCH(int, beta);
    QFETCH(int, user);
    QFETCH(QStringList, expected);

    // The table ints convert straight into the filter enums, so row values must follow the enums'
    // numbering.
    const auto b = FirmwareInfoBetaFilterEnum(beta);
    const auto u = FirmwareInfoUserFilterEnum(user);
    const QList<Kelm_FILE_VERSION*> found =
        several ? m_client->getFirmwareInfoForDevices(devices, language, b, u)
                : m_client->getFirmwareInfoForDevice(devices.first(), language, b, u);
    QCOMPARE(tags(found), expected);
}

void TestFirmwareQueries::byArchiveName()
{
    // The first group by name wins: kelm4's record of the same archive name.
    const Kelm_FILE_VERSION* r = m_client->getFirmwareInfoForArchive("kelm5_032.000.7z");
    // A null result ends the test here instead of crashing on the dereference below.
    QVERIFY(r);
    QCOMPARE(r->short_description, QString("I"));
    QCOMPARE(m_client->getFirmwareInfoForArchive("kelm5_032.015.7z")->short_description, QString("C"));
    // Archive names match exactly and case-sensitively: upper case or a missing extension finds
    // nothing.
    QCOMPARE(m_client->getFirmwareInfoForArchive("KELM5_032.015.7z"), nullptr);
    QCOMPARE(m_client->getFirmwareInfoForArchive("kelm5_032.015"), nullptr);

    // A is both kelm5's first record and a default file.
    QCOMPARE(m_client->getDefaultFirmwareInfoForDevice("kelm5")->short_description, QString("A"));
    QCOMPARE(m_client->getDefaultFirmwareInfoForDevice("kelm4"), nullptr); // its first file is no default
    // An unknown monitor gives null.
    QCOMPARE(m_client->getDefaultFirmwareInfoForDevice("kelm9"), nullptr);
}

QTEST_GUILESS_MAIN(TestFirmwareQueries)
#include "tst_firmwarequeries.moc"
