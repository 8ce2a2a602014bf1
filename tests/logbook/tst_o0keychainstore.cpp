// The token store against a real Secret Service (gnome-keyring-daemon in a private D-Bus
// session, see with-keyring.sh): values outlive the store object that wrote them, and
// nothing reaches the settings or the home folder in the clear.
#include "o0keychainstore.h"

#include <QDirIterator>
#include <QSettings>
#include <QtTest>

class TestO0KeychainStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesOutliveTheStore();
    void emptyValueRemovesTheEntry();
    void nothingInTheClear();
};

void TestO0KeychainStore::initTestCase()
{
    if (qEnvironmentVariable("ZUREVID_KEYRING") != "secret-service")
        QSKIP("no Secret Service daemon on this machine (gnome-keyring)");
}

void TestO0KeychainStore::valuesOutliveTheStore()
{
    {
        O0KeychainStore store("Zurevid test");
        store.setGroupKey("VxOnlineLogbook");
        store.setValue("token.C.bob", "AT-keyring-7781");
        store.setValue("linked.C.bob", "1");
        QCOMPARE(store.value("token.C.bob"), QString("AT-keyring-7781"));
    }
    QVERIFY(O0KeychainStore::keyringAvailable());

    O0KeychainStore again("Zurevid test");
    again.setGroupKey("VxOnlineLogbook");
    QCOMPARE(again.value("token.C.bob"), QString("AT-keyring-7781"));
    QCOMPARE(again.value("linked.C.bob"), QString("1"));
    QCOMPARE(again.value("token.C.ann", "none"), QString("none"));

    O0KeychainStore otherService("Another program");
    otherService.setGroupKey("VxOnlineLogbook");
    QCOMPARE(otherService.value("token.C.bob", "none"), QString("none"));
}

void TestO0KeychainStore::emptyValueRemovesTheEntry()
{
    {
        O0KeychainStore store("Zurevid test");
        store.setValue("refreshtoken.C.bob", "RT-1");
        store.setValue("refreshtoken.C.bob", "");
        QCOMPARE(store.value("refreshtoken.C.bob", "none"), QString()); // cleared, not absent
    }
    O0KeychainStore again("Zurevid test");
    QCOMPARE(again.value("refreshtoken.C.bob", "none"), QString("none"));
}

void TestO0KeychainStore::nothingInTheClear()
{
    QSettings().sync();
    const QString root = qEnvironmentVariable("ZUREVID_TEST_TMP");
    QVERIFY(!root.isEmpty());
    // The keyring daemon's own files live in the data folder; everything else must be clean.
    for (const QString& dir : {root + "/home", root + "/config", root + "/cache"}) {
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("AT-keyring-7781"), qPrintable(f.fileName()));
        }
    }
}

QTEST_GUILESS_MAIN(TestO0KeychainStore)
#include "tst_o0keychainstore.moc"
