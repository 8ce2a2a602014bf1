#include "kelmfileversion.h"
#include "kelmfirmware.h"

#include <QTest>

// The version record: a cleared record by default, and copies that share the file objects
// and bundle images rather than duplicate them.
class TestKelmFileVersion : public QObject
{
    Q_OBJECT

private slots:
    void startsCleared();
    void copiesShareFileObjects();
};

void TestKelmFileVersion::startsCleared()
{
    const Kelm_FILE_VERSION r;
    QCOMPARE(r.version, 0.0f);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.channel, 0);
    QVERIFY(!r.uploaded.isValid());
    QVERIFY(!r.beta && !r.optional && !r.default_);
    QVERIFY(r.name.isEmpty() && r.languages.isEmpty());
    QVERIFY(!r.loader_file && !r.loader_app_file && !r.app_file && !r.font_file && !r.screen_file &&
            !r.bundle_file);
    QVERIFY(!r.bundle_info.isEmpty && !r.bundle_info.bundleCurrent && !r.bundle_info.directProgramming);
    QCOMPARE(r.bundle_info.version, 0u);
    QVERIFY(r.bundle_info.images.isEmpty());
}

void TestKelmFileVersion::copiesShareFileObjects()
{
    KelmFirmware app("/tmp/kelm5_app.s19", 12);
    Kelm5_IMAGE_INFO image;
    Kelm_FILE_VERSION a;
    a.monitor = "kelm5";
    a.languages = {"English"};
    a.app_file = &app;
    a.bundle_info.version = 32015;
    a.bundle_info.images = {&image};

    Kelm_FILE_VERSION b;
    b = a;
    QCOMPARE(b.monitor, QString("kelm5"));
    QCOMPARE(b.bundle_info.version, 32015u);
    // Shared, not duplicated: a change through one record is seen through the other.
    QCOMPARE(b.app_file, &app);
    b.app_file->setMemoryData("S0");
    QVERIFY(a.app_file->inMemory());
    QCOMPARE(b.bundle_info.images.first(), &image);
    b.bundle_info.images.first()->build = 15;
    QCOMPARE(a.bundle_info.images.first()->build, 15u);
    // Texts and lists are values.
    b.languages << "French";
    QCOMPARE(a.languages, QStringList{"English"});
}

QTEST_GUILESS_MAIN(TestKelmFileVersion)
#include "tst_kelmfileversion.moc"
