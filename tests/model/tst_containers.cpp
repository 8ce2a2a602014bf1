// Card and logbook containers read from fixture bytes built by an independent script, and written
// back byte for byte.

#include "fixtures.h"
#include "layoutsums.h"
#include "logbook.h"
#include "quillet.h"
#include "quilletfixedintervalworkout.h"
#include "quilletfixedworkout.h"
#include "quilletvariableintervalworkout.h"

#include <QJsonArray>
#include <QtEndian>
#include <QtTest>

using namespace CardLayouts;

class TestContainers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QJsonObject m_expect;

    // Counts splits or intervals by the workout's concrete class. Any other class gives -1, which
    // cannot match a count from the expectations.
    static int itemCount(QuilletWorkout* w)
    {
        if (auto* f = qobject_cast<QuilletFixedWorkout*>(w))
            return static_cast<int>(f->splits.size());
        if (auto* i = qobject_cast<QuilletFixedIntervalWorkout*>(w))
            return static_cast<int>(i->intervals.size());
        if (auto* v = qobject_cast<QuilletVariableIntervalWorkout*>(w))
            return static_cast<int>(v->intervals.size());
        return -1;
    }

    void compareWorkouts(const QList<QuilletWorkout*>& list, const QJsonArray& expected)
    {
        // A failing QCOMPARE returns only from this helper, so the calling test goes on with its
        // later checks. A size mismatch stops the per-workout loop before it indexes past either
        // list.
        QCOMPARE(list.size(), expected.size());
        for (int i = 0; i < list.size(); ++i) {
            QuilletWorkout* w = list.at(i);
            const QJsonObject e = expected.at(i).toObject();
            // The concrete class name from the meta-object must equal the expected "class" text,
            // so a record read as the wrong workout family fails here.
            QCOMPARE(QString::fromLatin1(w->metaObject()->className()), e.value("class").toString());
            QCOMPARE(int(w->workoutType), e.value("type").toInt());
            QCOMPARE(w->dateTime.date().toString(Qt::ISODate), e.value("date").toString());
            // Only hours and minutes are compared, so seconds in the stored time are not checked.
            QCOMPARE(w->dateTime.time().toString("hh:mm"), e.value("time").toString());
            QCOMPARE(itemCount(w), e.value("items").toInt());
            // Totals and the uploaded flag are checked only for workouts whose expectation lists
            // them. Machine fields are likewise checked only when "machineType" is present.
            if (e.contains("workTime")) {
                QCOMPARE(int(w->workTime()), e.value("workTime").toInt());
                QCOMPARE(int(w->workDistance()), e.value("workDistance").toInt());
                QCOMPARE(w->uploaded, e.value("uploaded").toBool());
            }
            if (e.contains("machineType")) {
                QCOMPARE(int(w->machineType), e.value("machineType").toInt());
                QCOMPARE(w->verified, e.value("verified").toBool());
                QCOMPARE(w->multiMachine, e.value("multiMachine").toBool());
            }
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The generator writes every fixture used below. A non-empty result is its error text,
        // shown as the failure message.
        const QString error = Fixtures::generate(m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_expect = Fixtures::expectations(m_dir.path());
        // An empty object means the expectations file was missing or unreadable, and every
        // comparison would then test against nothing.
        QVERIFY(!m_expect.isEmpty());
    }

    void cardRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("three users") << "card";
        QTest::newRow("ski card") << "skicard";
    }

    // Read a card, compare the model with what the script put in, write it into an erased image and
    // compare all 32768 bytes.
    void cardRoundTrip()
    {
        QFETCH(QString, name);
        const QByteArray original = Fixtures::readFile(m_dir.path() + "/" + name + ".bin");
        // Card images are 32768 bytes. The write-back loop below relies on this to compare the
        // whole image.
        QCOMPARE(original.size(), 32768);
        CardImageStore image;
        image.cardBytes = original;
        // The model reads host order. getData's output is turned back to card order before
        // comparing with the file bytes.
        Fixtures::cardToHost(image.cardBytes);
        Quillet quillet;
        quillet.setData(&image);

        const QJsonObject expect = m_expect.value(name).toObject();
        const QJsonArray users = expect.value("users").toArray();
        // There are five user slots. Each model index below the expected user count must be valid,
        // and every index from there up to 4 must be invalid.
        for (int u = 0; u < 5; ++u) {
            QCOMPARE(quillet.isUserValid(u), u < users.size());
            if (u >= users.size())
                continue;
            const QJsonObject user = users.at(u).toObject();
            QCOMPARE(quillet.staticInfo[u].name, user.value("name").toString());
            QCOMPARE(qint64(quillet.staticInfo[u].rankingID), user.value("rankingID").toInteger());
            compareWorkouts(quillet.userWorkouts[u].workouts, user.value("workouts").toArray());
        }
        QCOMPARE(int(quillet.getLogDataUsed()), expect.value("logDataUsed").toInt());
        if (name == "skicard") {
            for (QuilletWorkout* w : quillet.userWorkouts[0].workouts) {
                // On the ski card, every workout of user 0 has machine type 0x80, which maps to
                // the text "nordane", as in the formulas type table.
                QCOMPARE(int(w->machineType), 0x80);
                QCOMPARE(w->machineTypeString, QString("nordane"));
            }
        }

        CardImageStore written;
        // The target starts fully erased, so any byte the writer does not set stays 0xFF. Matching
        // the original therefore also proves its unused areas are erased.
        written.cardBytes = QByteArray(32768, '\xFF');
        QVERIFY(quillet.getData(&written));
        Fixtures::cardToCardOrder(written.cardBytes);
        for (int i = 0; i < original.size(); ++i) {
            // The first mismatch ends the test and names the card offset and both byte values in
            // two-digit hex.
            if (written.cardBytes.at(i) != original.at(i))
                QFAIL(qPrintable(QString("first difference at card offset %1: %2 instead of %3")
                                     .arg(i)
                                     .arg(quint8(written.cardBytes.at(i)), 2, 16, QChar('0'))
                                     .arg(quint8(original.at(i)), 2, 16, QChar('0'))));
        }
    }

    // Users are packed: a card whose only user sits in slot 3 gives model user 0, and writing puts
    // that user into slot 1 with the other slots erased.
    void cardPacksUsers()
    {
        const QByteArray original = Fixtures::readFile(m_dir.path() + "/slot2card.bin");
        CardImageStore image;
        image.cardBytes = original;
        Fixtures::cardToHost(image.cardBytes);
        Quillet quillet;
        quillet.setData(&image);
        QVERIFY(quillet.isUserValid(0));
        // Packing leaves only model user 0. The loop checks indices 1 through 5, one past the last
        // slot, as invalid too.
        for (int u = 1; u < 6; ++u)
            QVERIFY(!quillet.isUserValid(u));
        QCOMPARE(quillet.staticInfo[0].name, QString("Twenty Characters Ab"));
        QCOMPARE(quillet.userWorkouts[0].workouts.size(), 6);

        CardImageStore written;
        written.cardBytes = QByteArray(32768, '\xFF');
        QVERIFY(quillet.getData(&written));
        for (QuilletWorkout* w : quillet.userWorkouts[0].workouts)
            QCOMPARE(int(w->userNumber), 1);
        Fixtures::cardToCardOrder(written.cardBytes);
        // Static user records are 58 bytes from offset 48, so slot 1 of the written image must
        // equal slot 3 of the original at 48 + 2 * 58.
        QCOMPARE(written.cardBytes.mid(48, 58), original.mid(48 + 2 * 58, 58));
        QCOMPARE(written.cardBytes.mid(48 + 58, 4 * 58), QByteArray(4 * 58, '\xFF'));
        // Dynamic user records are 222 bytes from offset 338, and the four after slot 1 must be
        // erased.
        QCOMPARE(written.cardBytes.mid(338 + 222, 4 * 222), QByteArray(4 * 222, '\xFF'));

        // Read back, the same content.
        Fixtures::cardToHost(written.cardBytes);
        Quillet again;
        again.setData(&written);
        QVERIFY(again.isUserValid(0));
        QCOMPARE(again.userWorkouts[0].workouts.size(), 6);
        QCOMPARE(again.staticInfo[0].name, quillet.staticInfo[0].name);
    }

    // Broken links never make the walk read outside the image or go round for ever.
    void cardChainWalkIsBounded_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("expected");
        // -1 stands for linking the newest record to its own offset. The other rows point at or
        // near the image end. In every row the walk must stop after the newest workout.
        QTest::newRow("loop to itself") << -1 << 1;
        QTest::newRow("link at the image end") << 32768 << 1;
        QTest::newRow("link into the last bytes") << 32768 - 5 << 1;
        QTest::newRow("record cut by the end") << 32768 - 30 << 1;
    }

    void cardChainWalkIsBounded()
    {
        QFETCH(int, link);
        QFETCH(int, expected);
        QByteArray card = Fixtures::readFile(m_dir.path() + "/slot2card.bin");
        Fixtures::cardToHost(card);
        // Slot 3's dynamic record sits at 338 + 2 * 222, and its chainStart holds the card offset
        // of the newest record.
        auto* dyn = reinterpret_cast<LOGMAP_DYNAMICUSERINFO_STRUCT_T*>(card.data() + 338 + 2 * 222);
        const unsigned int newest = dyn->chainStart;
        auto* header = reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(card.data() + newest);
        // Only the newest record's link is rewritten, so the walk reaches the broken link right
        // after reading one workout.
        header->link = link < 0 ? newest : static_cast<unsigned int>(link);
        if (link == 32768 - 30) {
            // A fixed record with 31 splits starting 30 bytes before the end.
            auto* tail = reinterpret_cast<unsigned char*>(card.data()) + link;
            tail[1] = 3;
            tail[21] = 31;
        }
        CardImageStore image;
        image.cardBytes = card;
        Quillet quillet;
        quillet.setData(&image);
        QCOMPARE(quillet.userWorkouts[0].workouts.size(), expected);
    }

    // Records of types 9 and 12 on a card are passed over and the chain goes on through their link.
    void cardPassesOverUnknownTypes()
    {
        QByteArray card = Fixtures::readFile(m_dir.path() + "/slot2card.bin");
        Fixtures::cardToHost(card);
        auto* dyn = reinterpret_cast<LOGMAP_DYNAMICUSERINFO_STRUCT_T*>(card.data() + 338 + 2 * 222);
        auto* newest = reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(card.data() + dyn->chainStart);
        newest->workoutType = 12;
        CardImageStore image;
        image.cardBytes = card;
        Quillet quillet;
        quillet.setData(&image);
        // The slot 3 user has six workouts, and retyping the newest to 12 drops only that one,
        // leaving five. So the walk still followed the retyped record's link.
        QCOMPARE(quillet.userWorkouts[0].workouts.size(), 5);
    }

    // A record the image's reader could not convert never becomes a workout: the chain ends
    // before it, and the newer workouts stay.
    void cardLeavesOutUnconvertedRecords()
    {
        struct PartlyConverted : CardImageStore
        {
            unsigned int unconverted = 0;
            // Reports every record as converted except the one at the chosen offset.
            bool recordConverted(unsigned int offset) const override { return offset != unconverted; }
        };
        QByteArray card = Fixtures::readFile(m_dir.path() + "/slot2card.bin");
        Fixtures::cardToHost(card);
        auto* dyn = reinterpret_cast<LOGMAP_DYNAMICUSERINFO_STRUCT_T*>(card.data() + 338 + 2 * 222);
        auto* newest = reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(card.data() + dyn->chainStart);
        PartlyConverted image;
        image.cardBytes = card;
        // Marks the second-newest record as unconverted, so only the newest workout can survive
        // the walk.
        image.unconverted = newest->link;
        Quillet quillet;
        quillet.setData(&image);
        QCOMPARE(quillet.userWorkouts[0].workouts.size(), 1);
    }

    // Custom interval records are read only inside the user's own interval area.
    void cardCustomIntervalsStayInTheirArea()
    {
        QByteArray card = Fixtures::readFile(m_dir.path() + "/card.bin");
        Fixtures::cardToHost(card);
        // User 1's third definition (4 intervals) pointed at the last records of user 2's area.
        auto* header = reinterpret_cast<LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T*>(card.data() + 1448 + 16 * 2);
        // Definitions are 16 bytes each from offset 1448, so this header is the third of user 1.
        header->intervalPointer = 1848 + 420 - 14;
        CardImageStore image;
        image.cardBytes = card;
        Quillet quillet;
        quillet.setData(&image);
        QCOMPARE(quillet.customWorkouts[0][2].intervals.size(), 1);
        // Only one of the third definition's four intervals is kept. The second definition still
        // has its two, so the limit applies to each definition separately.
        QCOMPARE(quillet.customWorkouts[0][1].intervals.size(), 2);
    }

    // A freshly formatted card (template revision 1.3, erased elsewhere) reads as no user and writes
    // back unchanged, checksum 252 included.
    void freshCard()
    {
        QByteArray card(32768, '\xFF');
        const QByteArray info = QByteArray::fromHex("00FC01010300000100000F6C00000F6C");
        // The 16-byte info block is repeated three times over the first 48 bytes, and the rest of
        // the card stays erased.
        card.replace(0, 48, info + info + info);
        const QByteArray original = card;
        CardImageStore image;
        image.cardBytes = card;
        Fixtures::cardToHost(image.cardBytes);
        Quillet quillet;
        quillet.setData(&image);
        for (int u = 0; u < 5; ++u)
            QVERIFY(!quillet.isUserValid(u));
        // The revision and size texts are derived from the info block that was just written.
        QCOMPARE(quillet.cardInfo.revisionText(), QString("1.3"));
        QCOMPARE(quillet.cardInfo.CardSizeText(), QString("32KB Memory"));
        CardImageStore written;
        written.cardBytes = QByteArray(32768, '\xFF');
        QVERIFY(quillet.getData(&written));
        Fixtures::cardToCardOrder(written.cardBytes);
        // The whole image, info block included, must come back unchanged from an otherwise empty
        // model.
        QCOMPARE(written.cardBytes, original);
    }

    void cardTooShortImage()
    {
        CardImageStore image;
        // A 3000-byte image is shorter than the card layout. Reading must give no user, and
        // writing must fail both into this short image and into a null one.
        image.cardBytes = QByteArray(3000, '\x01');
        Quillet quillet;
        quillet.setData(&image);
        QVERIFY(!quillet.isUserValid(0));
        QVERIFY(!quillet.getData(&image));
        QVERIFY(!quillet.getData(nullptr));
    }

    void logBookRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("record at 0") << "logbook";
        QTest::newRow("record at 222") << "logbook222";
    }

    // Read the nine files, compare the model, scrub everything the container writes, write back and
    // compare every file byte for byte (CRC-32s and sums from the script's zlib-based CRC).
    void logBookRoundTrip()
    {
        QFETCH(QString, name);
        const QJsonObject expect = m_expect.value(name).toObject();
        const QString folder = m_dir.path() + "/" + name;
        LogBookFileStore original;
        Fixtures::loadLogBook(folder, original,
                              static_cast<unsigned int>(expect.value("dynamicOffset").toInt()));
        // A copy keeps the file-order bytes for the final comparison, while the copy is converted
        // and read.
        LogBookFileStore image = original;
        Fixtures::logBookToHost(image);
        LogBook book;
        book.setData(&image);
        QVERIFY(book.isLogBook());
        QVERIFY(book.isUserValid(0));
        QVERIFY(!book.isUserValid(1));
        QCOMPARE(book.staticInfo[0].name, expect.value("name").toString());
        QCOMPARE(book.staticInfo[0].rankingID, 424242u);
        compareWorkouts(book.userWorkouts[0].workouts, expect.value("workouts").toArray());
        const QJsonArray names = expect.value("customNames").toArray();
        for (int j = 0; j < 5; ++j)
            QCOMPARE(book.customWorkouts[0][j].workoutNameKelm5(), names.at(j).toString());

        // Each area the container writes is overwritten with a fill that differs from real data:
        // emptied, 0xAA, 0xFF or zeros. Any byte getData fails to regenerate then shows up as a
        // file difference.
        image.logDataAccessTbl.clear();
        image.logDataStorage.clear();
        image.userDynamic.replace(static_cast<qsizetype>(image.userDynamicOffset), 222,
                                  QByteArray(222, '\xAA'));
        image.favorites.replace(0, 18, QByteArray(18, '\0'));
        image.favorites.replace(128, 100, QByteArray(100, '\xAA'));
        image.favorites.replace(1024, 2700, QByteArray(2700, '\xFF'));
        image.logStrokeInfo.replace(0, 38, QByteArray(38, '\0'));
        QVERIFY(book.getData(&image));
        Fixtures::logBookToFileOrder(image);
        for (const QString& file : Fixtures::logBookFileNames())
            QVERIFY2(*Fixtures::logBookFile(image, file) == *Fixtures::logBookFile(original, file),
                     qPrintable(file));
    }

    // A logbook without a defined user: no user, no workouts; written back it has an erased static
    // record, an end entry only and empty storage, and a pointer record at the region bases.
    void logBookWithoutUser()
    {
        LogBookFileStore image;
        Fixtures::loadLogBook(m_dir.path() + "/logbook", image, 0);
        Fixtures::logBookToHost(image);
        // Changing the first byte of the static record to 0x12 is enough for the reader to treat
        // user 0 as undefined.
        image.userStatic[0] = 0x12;
        LogBook book;
        book.setData(&image);
        QVERIFY(!book.isUserValid(0));
        QVERIFY(book.userWorkouts[0].workouts.isEmpty());
        QVERIFY(book.getData(&image));
        QCOMPARE(image.userStatic, QByteArray(58, '\xFF'));
        QCOMPARE(image.logDataAccessTbl, QByteArray(32, '\xFF'));
        QVERIFY(image.logDataStorage.isEmpty());
        const auto word = [&](int i) {
            // Reads 32-bit little-endian words from the stroke info file as the container left it
            // after getData.
            return qFromLittleEndian<quint32>(image.logStrokeInfo.constData() + 4 * i);
        };
        QCOMPARE(word(1), 0x00080000u);
        QCOMPARE(word(3), 0x00100000u);
        QCOMPARE(word(4), 0x00100000u);
        // Word 0 holds the CRC-32 of the eleven words after it, bytes 4 to 47.
        QCOMPARE(word(0), crc32OfWords(image.logStrokeInfo.constData() + 4, 11));
    }

    // Entries that are not valid workouts are passed over; an address outside the storage ends the
    // walk, so older entries are not read.
    void logBookAccessTableWalk()
    {
        LogBookFileStore image;
        Fixtures::loadLogBook(m_dir.path() + "/logbook", image, 0);
        Fixtures::logBookToHost(image);
        auto entry = [&](int e) {
            // Access table entries are 32 bytes each, and entry 10 is the first one looked at.
            return reinterpret_cast<LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T*>(image.logDataAccessTbl.data() +
                                                                            32 * e);
        };
        entry(10)->status = 0x81;
        entry(9)->status = 0x00;
        entry(8)->status = 0x90;
        entry(5)->address = 0x10;
        LogBook book;
        book.setData(&image);
        // Entries 10 and 9 passed over, 8 to 6 taken, 5 ends the walk.
        QCOMPARE(book.userWorkouts[0].workouts.size(), 3);
        // The log data used equals the sum of the three taken workouts' sizes, so entries that
        // were passed over or never reached add nothing.
        QCOMPARE(book.getLogDataUsed(), book.userWorkouts[0].workouts.at(0)->getWorkoutSize() +
                                            book.userWorkouts[0].workouts.at(1)->getWorkoutSize() +
                                            book.userWorkouts[0].workouts.at(2)->getWorkoutSize());
    }

    // A workout whose written size differs from its entry's record size fails the write.
    void logBookSizeMismatchFails()
    {
        LogBookFileStore image;
        Fixtures::loadLogBook(m_dir.path() + "/logbook", image, 0);
        Fixtures::logBookToHost(image);
        LogBook book;
        book.setData(&image);
        // Flipping the low bit of byte 24 in the workout's stored access table entry makes its
        // size disagree with what the workout writes.
        book.userWorkouts[0].workouts.at(3)->accessTableEntry[24] ^= 0x01;
        QVERIFY(!book.getData(&image));
    }

    // Short or missing files never make the reader go outside them.
    void logBookShortFiles()
    {
        LogBookFileStore image;
        Fixtures::loadLogBook(m_dir.path() + "/logbook", image, 0);
        Fixtures::logBookToHost(image);
        // Every file is cut below the size the reader needs. Reading must still keep the valid
        // user, but yield no workouts and no custom intervals.
        image.logDataStorage.truncate(100);
        image.favorites.truncate(300);
        image.userDynamic.truncate(50);
        LogBook book;
        book.setData(&image);
        QVERIFY(book.isUserValid(0));
        QVERIFY(book.userWorkouts[0].workouts.isEmpty());
        QCOMPARE(book.customWorkouts[0][1].intervals.size(), 0);
        // A device log info file cut to 20 bytes makes the write fail, not run past the file's
        // end.
        image.deviceLogInfo.truncate(20);
        QVERIFY(!book.getData(&image));
    }
};

QTEST_GUILESS_MAIN(TestContainers)
#include "tst_containers.moc"
