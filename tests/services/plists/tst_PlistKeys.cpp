#include "PlistKeys.h"

#include "Files.h"
#include "HostilePlist.h"
#include "Plist.h"
#include "PlistShape.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                         "<dict>\n";
const QByteArray kTail = "</dict>\n</plist>\n";
const QByteArray kName = "<key>Device Name</key><string>Anna</string>\n";

const QStringList &keysAsked()
{
    static const QStringList keys = {QStringLiteral("Device Name"),
                                     QStringLiteral("Last Backup Date"),
                                     QStringLiteral("IsEncrypted"), QStringLiteral("Count")};
    return keys;
}

// An XML top dictionary whose first value, under a key nobody asks for, is nested levels
// arrays deep (the plist and its dictionary are two more), then "Device Name".
QByteArray nestedBeforeName(int levels)
{
    QByteArray out = kHead + "<key>Junk</key>";
    out.reserve(out.size() + qsizetype(levels) * 15 + 128);
    for (int i = 0; i < levels; ++i)
        out += "<array>";
    for (int i = 0; i < levels; ++i)
        out += "</array>";
    return out + "\n" + kName + kTail;
}

// An open file holding bytes; invalid when it can't be written.
struct FileOf
{
    QTemporaryDir dir;
    QFile file;
    explicit FileOf(const QByteArray &bytes) : file(dir.filePath(QStringLiteral("Info.plist")))
    {
        if (file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size())
            file.flush();
        else
            file.close();
    }
};

} // namespace

class TestPlistKeys : public QObject
{
    Q_OBJECT

private slots:
    // A value is walked level by level and never held: one nested deeper than a parse takes
    // ends the read at once, with the reason, however much more of it follows (3,000,000
    // nested arrays before "Device Name" took 29 s and 1.6 GB to list one backup).
    void deepValuesEndTheStreamedRead_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("read");
        QTest::newRow("256 levels in all, the deepest a parse takes") << 254 << true;
        QTest::newRow("257 levels") << 255 << false;
        QTest::newRow("3,000,000 nested arrays") << 3'000'000 << false;
    }

    void deepValuesEndTheStreamedRead()
    {
        QFETCH(int, levels);
        QFETCH(bool, read);
        QByteArray bytes = nestedBeforeName(levels);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QString why;
        const auto values = PlistKeys::streamedXml(&buffer, keysAsked(), &why);
        QCOMPARE(values.has_value(), read);
        if (read) {
            QCOMPARE(values->value("Device Name").toString(), QStringLiteral("Anna"));
            QVERIFY(why.isEmpty());
        } else {
            QCOMPARE(why, QStringLiteral("nested more than 256 levels deep"));
            // Stopped where the nesting passed the bound, not at the end.
            QVERIFY2(buffer.pos() < 64 * 1024, qPrintable(QString::number(buffer.pos())));
        }
    }

    // Whether a file is parsed whole or read as it streams, a row gets the same values of the
    // keys it asks for, and nothing else.
    void streamedAndWholeReadsAgree_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariantMap>("values");
        const QDateTime date(QDate(2025, 12, 1), QTime(12, 0), QTimeZone::utc());
        QTest::newRow("texts, dates and Booleans; other kinds passed over")
            << kHead +
                   "<key>Other</key><dict><key>Device Name</key><string>inner</string>"
                   "</dict>\n" +
                   kName +
                   "<key>Last Backup Date</key><date>2025-12-01T12:00:00Z</date>\n"
                   "<key>IsEncrypted</key><true/>\n<key>Count</key><integer>3</integer>\n" +
                   kTail
            << QVariantMap{
                   {"Device Name", "Anna"}, {"Last Backup Date", date}, {"IsEncrypted", true}};
        QTest::newRow("none of the keys")
            << kHead + "<key>Other</key><false/>\n" + kTail << QVariantMap();
        // Past the parse's element bound: whole, it is read as it streams all the same.
        QByteArray many = kHead + "<key>Junk</key><array>";
        for (qint64 i = 0; i < PlistShape::kMaxXmlElements; ++i)
            many += "<true/>";
        QTest::newRow("more elements than a parse takes")
            << many + "</array>\n" + kName + kTail << QVariantMap{{"Device Name", "Anna"}};
    }

    void streamedAndWholeReadsAgree()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariantMap, values);
        FileOf file(bytes);
        QVERIFY(file.file.isOpen());
        for (const qint64 whole : {qint64(0), PlistKeys::kWholeBytes}) {
            const PlistKeys::Listed listed =
                PlistKeys::fromDescriptor(file.file.handle(), keysAsked(), whole);
            QVERIFY2(listed.values.has_value(), qPrintable(listed.why));
            QCOMPARE(*listed.values, values);
            QVERIFY(!listed.unreadable);
        }
    }

    // What a row says of a plist it could not read: past a bound, with the bound.
    void listedPastABoundSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("wholeBytes");
        QTest::addColumn<QString>("note");
        const QByteArray sound = Plist::toBinary(QVariantMap{{"Device Name", "Anna"}});
        const QByteArray bomb = HostilePlist::sharedBytes(QStringLiteral("Anna"), 20000, 2048);
        QTest::newRow("sound") << sound << PlistKeys::kWholeBytes << "";
        QTest::newRow("binary expanding past the bytes bound")
            << bomb << PlistKeys::kWholeBytes
            << "Info.plist can't be read (" +
                   PlistShape::reason(PlistShape::Verdict::TooManyBytes, bomb.size()) + ")";
        QTest::newRow("XML read as it streams, nested past the bound")
            << nestedBeforeName(300) << qint64(0)
            << "Info.plist can't be read (nested more than 256 levels deep)";
        QTest::newRow("malformed: no reason to give")
            << QByteArray("<?xml version=\"1.0\"?><plist><dict><key>Device")
            << PlistKeys::kWholeBytes << "Info.plist can't be read";
        // A binary plist can't be streamed: it is read whole up to a bound of its own.
        QTest::newRow("binary above the XML whole-read bound is read whole")
            << sound << qint64(16) << "";
        QTest::newRow("an XML plist that declares entities (a billion laughs)")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n"
                          "<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n"
                          "<plist version=\"1.0\"><dict><key>Device Name</key><string>&c;</string>"
                          "</dict></plist>\n")
            << PlistKeys::kWholeBytes
            << "Info.plist can't be read (" +
                   PlistShape::reason(PlistShape::Verdict::DeclaresEntities, 0) + ")";
    }

    void listedPastABoundSaysWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, wholeBytes);
        QFETCH(QString, note);
        FileOf file(bytes);
        QVERIFY(file.file.isOpen());
        const PlistKeys::Listed listed =
            PlistKeys::fromDescriptor(file.file.handle(), keysAsked(), wholeBytes);
        QCOMPARE(PlistKeys::note(QStringLiteral("Info.plist"), listed), note);
        QCOMPARE(listed.values.has_value(), note.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlistKeys)
#include "tst_PlistKeys.moc"
