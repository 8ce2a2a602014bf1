// Numbered file names and pictures of the monitor's display, on the real window offscreen.

#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestWindowScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void init() { windowfixture::clearSettings(); }

    void uniqueFileName_data();
    void uniqueFileName();
    void uniqueFileNameAllTaken();
};

void TestWindowScreenshots::uniqueFileName_data()
{
    QTest::addColumn<QString>("given");     // relative to the temporary folder, or bare
    QTest::addColumn<QStringList>("taken"); // files and (ending in "/") folders that exist
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << "KelmScreen.png" << QStringList() << "KelmScreen0000.png";
    QTest::newRow("next free") << "KelmScreen.png" << QStringList{"KelmScreen0000.png", "KelmScreen0001.png"}
                               << "KelmScreen0002.png";
    QTest::newRow("gap is reused") << "x.png" << QStringList{"x0001.png"} << "x0000.png";
    QTest::newRow("middle parts dropped") << "a.b.png" << QStringList() << "a0000.png";
    QTest::newRow("a folder counts as taken") << "a.png" << QStringList{"a0000.png/"} << "a0001.png";
    QTest::newRow("existing name itself is no candidate")
        << "run.bin" << QStringList{"run.bin"} << "run0000.bin";
}

void TestWindowScreenshots::uniqueFileName()
{
    QFETCH(QString, given);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString& t : taken) {
        if (t.endsWith('/')) {
            QVERIFY(QDir(dir.path()).mkpath(t));
        } else {
            QFile f(dir.filePath(t));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    auto w = windowfixture::makeWindow();
    QString name = dir.filePath(given);
    QVERIFY(w->getUniqueFileName(name));
    QCOMPARE(name, dir.filePath(expected));
}

void TestWindowScreenshots::uniqueFileNameAllTaken()
{
    QTemporaryDir dir;
    for (int n = 0; n <= 1000; ++n) {
        QFile f(dir.filePath(QStringLiteral("KelmScreen%1.png").arg(n, 4, 10, QLatin1Char('0'))));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto w = windowfixture::makeWindow();
    QString name = dir.filePath("KelmScreen.png");
    QVERIFY(!w->getUniqueFileName(name));
    QCOMPARE(name, dir.filePath("KelmScreen.png"));

    // A bare name stays in the working folder and keeps its (empty) suffix's dot.
    QString bare = QStringLiteral("notes");
    QVERIFY(w->getUniqueFileName(bare));
    QCOMPARE(bare, QString("./notes0000."));
}

QTEST_MAIN(TestWindowScreenshots)
#include "tst_window_screenshots.moc"
