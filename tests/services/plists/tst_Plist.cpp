#include "Plist.h"

#include "HostilePlist.h"
#include "LittleMemory.h"
#include "PlistShape.h"

#include <QDateTime>
#include <QLocale>
#include <QPointF>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <sys/stat.h>

class TestPlist : public QObject
{
    Q_OBJECT

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // An XML dictionary of "Device Name" and a "pad" array of count Booleans: count + 6
    // elements with the plist's own.
    static QByteArray manyXmlElements(int count)
    {
        QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                         "<dict><key>Device Name</key><string>Phone</string><key>pad</key><array>";
        out.reserve(out.size() + qsizetype(count) * 7 + 64);
        for (int i = 0; i < count; ++i)
            out += "<true/>";
        return out + "</array></dict></plist>\n";
    }

    static QVariantMap everyKind()
    {
        return {
            {"text", QStringLiteral("Grüße, 日本")},
            {"empty text", QString()},
            {"zero", qint64(0)},
            {"big", qint64(4294967296LL * 1000)},
            {"negative", qint64(-42)},
            {"most negative", std::numeric_limits<qint64>::min()},
            {"real", 2.5},
            {"yes", true},
            {"no", false},
            {"data", QByteArray("\x00\x01\xff", 3)},
            {"empty data", QByteArray()},
            {"date", QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15), QTimeZone::utc())},
            {"before 2001", QDateTime(QDate(1999, 12, 31), QTime(23, 0), QTimeZone::utc())},
            {"uid", QVariant::fromValue(Plist::Uid{7})},
            {"list", QVariantList{qint64(1), QStringLiteral("two"), QVariantList{}}},
            {"nested", QVariantMap{{"inner", QVariantMap{}}}},
        };
    }

private slots:
    // A read makes a buffer of the file's own size: a small plist still reads where only a
    // little memory is left (each read once made one of the largest size it allowed, 128 MiB,
    // which cost a millisecond per read and ran the sanitizers' builds to a crawl). First, while
    // the heap has no large free space that could hide such a buffer.
    void readFileTakesABufferOfTheFilesOwnSize_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::newRow("binary") << true;
        QTest::newRow("xml") << false;
    }

    void readFileTakesABufferOfTheFilesOwnSize()
    {
        QFETCH(bool, binary);
        QTemporaryDir dir;
        const QString path = dir.filePath("Info.plist");
        const QVariantMap tree = everyKind();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(binary ? Plist::toBinary(tree) : Plist::toXml(tree));
        file.close();
        QVERIFY(succeedsWithLittleMemory(
            [&] {
                const auto root = Plist::readFile(path);
                return root && root->toMap().keys() == tree.keys();
            },
            32 * 1024 * 1024));
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::newRow("binary") << true;
        QTest::newRow("xml") << false;
    }

    void roundTrip()
    {
        QFETCH(bool, binary);
        const QVariantMap tree = everyKind();
        const QByteArray bytes = binary ? Plist::toBinary(tree) : Plist::toXml(tree);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(bytes.startsWith("bplist00"), binary);
        const auto back = Plist::parse(bytes);
        QVERIFY(back.has_value());
        const QVariantMap map = back->toMap();
        QCOMPARE(map.keys(), tree.keys());
        for (auto it = tree.begin(); it != tree.end(); ++it)
            QVERIFY2(map.value(it.key()) == it.value(), qPrintable(it.key()));
        // Integers come back as 64-bit integers, not as doubles or texts.
        QCOMPARE(map.value("negative").metaType().id(), QMetaType::LongLong);
        QCOMPARE(map.value("uid").value<Plist::Uid>().value, 7u);
        QCOMPARE(map.value("date").toDateTime().timeSpec(), Qt::UTC);
    }

    void readsHandWrittenXml()
    {
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                               "<plist version=\"1.0\">\n"
                               "<dict>\n"
                               "  <key>CFBundleIdentifier</key><string>com.example.app</string>\n"
                               "  <key>Count</key><integer>-3</integer>\n"
                               "  <key>Blob</key><data>AAEC</data>\n"
                               "  <key>Seen</key><date>2001-01-01T00:01:00Z</date>\n"
                               "</dict>\n"
                               "</plist>\n";
        const auto root = Plist::parse(xml);
        QVERIFY(root.has_value());
        const QVariantMap map = root->toMap();
        QCOMPARE(map.value("CFBundleIdentifier").toString(), QStringLiteral("com.example.app"));
        QCOMPARE(map.value("Count").toLongLong(), -3);
        QCOMPARE(map.value("Blob").toByteArray(), QByteArray("\x00\x01\x02", 3));
        QCOMPARE(map.value("Seen").toDateTime(),
                 QDateTime(QDate(2001, 1, 1), QTime(0, 1), QTimeZone::utc()));
    }

    void malformedGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = Plist::toBinary(everyKind());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("hello, world");
        QTest::newRow("binary magic only") << QByteArray("bplist00");
        QTest::newRow("binary cut in half") << good.left(good.size() / 2);
        QTest::newRow("binary without its trailer") << good.left(good.size() - 32);
        QTest::newRow("xml not closed") << QByteArray("<plist version=\"1.0\"><dict><key>a");
        QTest::newRow("zero bytes") << QByteArray(64, '\0');
    }

    void malformedGivesNothing()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!Plist::parse(bytes).has_value());
    }

    // Each of these ended the whole process inside libplist (an assertion, the stack run
    // out while parsing or while freeing, memory run out) or held it for seconds and
    // gigabytes; now each reads as none, refused before libplist sees it, and says why.
    void hostileGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        const QString deep = QStringLiteral("nested more than 256 levels deep");
        const QString nodes = QStringLiteral("more than %1 values as expanded")
                                  .arg(QLocale().toString(PlistShape::kMaxNodes));
        const QString bytes = QStringLiteral("text and data expanding past ");
        QTest::newRow("binary, 100,000 nested arrays") << HostilePlist::deepBinary(100000) << deep;
        QTest::newRow("binary, 257 nested arrays") << HostilePlist::deepBinary(257) << deep;
        QTest::newRow("XML, 200,000 nested arrays, closed")
            << HostilePlist::deepXml(200000, true) << deep;
        QTest::newRow("XML, 200,000 nested arrays, unclosed")
            << HostilePlist::deepXml(200000, false) << deep;
        QTest::newRow("binary array holding itself")
            << HostilePlist::selfContainingBinary()
            << QStringLiteral("an object that holds itself");
        QTest::newRow("binary, shared objects expanding to 2^40 nodes")
            << HostilePlist::sharedBlowup(40) << nodes;
        // Within the old limit of 4 million nodes, and 17 s and 628 MB to parse.
        QTest::newRow("binary, shared objects expanding to 2^22 - 1 nodes")
            << HostilePlist::sharedBlowup(21) << nodes;
        QTest::newRow("binary, shared objects expanding to 2^19 - 1 nodes")
            << HostilePlist::sharedBlowup(18) << nodes;
        QTest::newRow("binary, the fuzzer's 134 bytes of 3.1 million nodes")
            << fileBytes(
                   QStringLiteral(KORVANE_TESTS_DIR "/fuzz/crashes/plist/shared-children-3m-nodes"))
            << nodes;
        // Under the node bound, each a few hundred kilobytes: one 4 KiB text named 250,000
        // times took 3.0 GB and 30 s to parse, 16 KiB 5.9 GB before the process died.
        QTest::newRow("binary, a 4 KiB text named 250,000 times (1 GB)")
            << HostilePlist::sharedBytes(QStringLiteral("Bomb"), 250000, 4096) << bytes;
        QTest::newRow("binary, 16 KiB of data named 250,000 times (4 GB)")
            << HostilePlist::sharedBytes(QStringLiteral("Bomb"), 250000, 16384, true) << bytes;
        QTest::newRow("binary, a 2 KiB text named 20,000 times (40 MB)")
            << HostilePlist::sharedBytes(QStringLiteral("Bomb"), 20000, 2048) << bytes;
        // XML shares nothing, but 18 MB of elements took 2.4 s and 475 MB.
        QTest::newRow("XML, one element past the element bound")
            << manyXmlElements(int(PlistShape::kMaxXmlElements) - 5)
            << QStringLiteral("more than %1 elements")
                   .arg(QLocale().toString(PlistShape::kMaxXmlElements));
    }

    void hostileGivesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QVERIFY(!bytes.isEmpty());
        QString reason = QStringLiteral("not asked");
        QVERIFY(!Plist::parse(bytes, &reason).has_value());
        QVERIFY2(reason.startsWith(why), qPrintable(reason));
    }

    // The bytes bound is counted beyond the file's own size: a plist whose texts are its own
    // is read however long they are, and one sharing its texts a little is read too.
    void textsWithinTheBoundRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("items");
        QTest::newRow("a 1 KiB text named 20,000 times (20 MB)")
            << HostilePlist::sharedBytes(QStringLiteral("Phone"), 20000, 1024) << qsizetype(20000);
        QTest::newRow("binary, one text of its own past the bound (33 MiB)")
            << HostilePlist::sharedBytes(QStringLiteral("Phone"), 1, 33 << 20) << qsizetype(1);
        QTest::newRow("XML at the element bound")
            << manyXmlElements(int(PlistShape::kMaxXmlElements) - 6)
            << qsizetype(PlistShape::kMaxXmlElements - 6);
    }

    void textsWithinTheBoundRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, items);
        QString reason;
        const auto root = Plist::parse(bytes, &reason);
        QVERIFY2(root.has_value(), qPrintable(reason));
        QCOMPARE(root->toMap().value("Device Name").toString(), QStringLiteral("Phone"));
        QCOMPARE(root->toMap().value("pad").toList().size(), items);
    }

    // A NUL inside a binary dictionary key is valid in the format, but libplist asserts on
    // it: the key reads with U+FFFD in the NUL's place, and keys told apart by it stay apart.
    void nulInBinaryKeysReads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariantMap>("root");
        QTest::newRow("UTF-16 key")
            << HostilePlist::nulInBinaryKey() << QVariantMap{{QStringLiteral("a\uFFFD"), true}};
        QTest::newRow("one-byte keys")
            << HostilePlist::nulInAsciiKeys()
            << QVariantMap{{QStringLiteral("k"), true}, {QStringLiteral("k\uFFFDx"), false}};
    }

    void nulInBinaryKeysReads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariantMap, root);
        const auto parsed = Plist::parse(bytes);
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->toMap(), root);
    }

    void deepButRealisticStillParses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("binary, 200 nested arrays") << HostilePlist::deepBinary(200);
        QTest::newRow("XML, 200 nested arrays") << HostilePlist::deepXml(200, true);
        QTest::newRow("binary, shared objects expanding to 2^12 nodes")
            << HostilePlist::sharedBlowup(12);
        QTest::newRow("binary, shared objects expanding to 2^18 - 1 nodes, the most read")
            << HostilePlist::sharedBlowup(17);
    }

    void deepButRealisticStillParses()
    {
        QFETCH(QByteArray, bytes);
        const auto root = Plist::parse(bytes);
        QVERIFY(root.has_value());
        QCOMPARE(root->typeId(), QMetaType::QVariantList);
    }

    // Every item of a long list, in its place: the list is walked, not looked up by index
    // (libplist counts from the first item for each index, 4 s for 40,000 items).
    void longListReadsWhole_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::newRow("binary") << true;
        QTest::newRow("xml") << false;
    }

    void longListReadsWhole()
    {
        QFETCH(bool, binary);
        QVariantList list;
        for (int i = 0; i < 100000; ++i)
            list.append(QString::number(i));
        const QByteArray bytes = binary ? Plist::toBinary(list) : Plist::toXml(list);
        const auto root = Plist::parse(bytes);
        QVERIFY(root.has_value());
        QCOMPARE(root->toList(), list);
    }

    void corruptedBinaryNeverCrashes()
    {
        // Every single-byte change of a valid binary plist parses or fails, but never
        // crashes or hangs.
        const QByteArray good = Plist::toBinary(everyKind());
        for (qsizetype i = 0; i < good.size(); ++i) {
            for (const char value : {char(0x00), char(0xff), char(0x7f)}) {
                QByteArray bad = good;
                bad[i] = value;
                (void)Plist::parse(bad);
            }
        }
    }

    void unsupportedValuesWriteNothing_data()
    {
        QTest::addColumn<QVariant>("tree");
        QTest::newRow("point") << QVariant(QPointF(1, 2));
        QTest::newRow("point inside a list") << QVariant(QVariantList{1, QPointF(1, 2)});
        QTest::newRow("invalid variant in a map") << QVariant(QVariantMap{{"a", QVariant()}});
        QTest::newRow("invalid date") << QVariant(QDateTime());
    }

    void unsupportedValuesWriteNothing()
    {
        QFETCH(QVariant, tree);
        QVERIFY(Plist::toBinary(tree).isEmpty());
        QVERIFY(Plist::toXml(tree).isEmpty());
    }

    void readFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Info.plist");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Plist::toXml(QVariantMap{{"k", QStringLiteral("v")}}));
        file.close();
        QCOMPARE(Plist::readFile(path)->toMap().value("k").toString(), QStringLiteral("v"));
        QVERIFY(!Plist::readFile(dir.filePath("missing.plist")).has_value());
    }

    void namedPipeReadsAsNothing()
    {
        // Opening a pipe waits for its writer; the reader must not wait at all.
        QTemporaryDir dir;
        const QString path = dir.filePath("Info.plist");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(!Plist::readFile(path).has_value());
    }
};

QTEST_GUILESS_MAIN(TestPlist)
#include "tst_Plist.moc"
