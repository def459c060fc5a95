#include "ChosenPath.h"
#include "TempHome.h"

#include <QFile>
#include <QtTest>

namespace {

const QByteArray kNotText("caf\xE9");
const QByteArray kLookAlike("caf\xEF\xBF\xBD");

} // namespace

// A dialog's answer turned back into the file it stands for: how a desktop's own dialog
// answers decides what reaches the resolver (the text it showed, or a URL that kept every
// byte), and each part of the path is matched against what its folder holds.
class TestChosenPath : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data()
    {
        QTest::addColumn<QByteArray>("answered"); // below the test's folder
        QTest::addColumn<bool>("mayBeNew");
        QTest::addColumn<bool>("textOnly");
        QTest::addColumn<QByteArray>("expected"); // below the test's folder; empty: refused
        QTest::addColumn<QString>("refusal");

        const QByteArray lossy = QFile::encodeName(QFile::decodeName(kNotText));
        QTest::newRow("a text path as it is") << QByteArray("/plain/a.txt") << false << true
                                              << QByteArray("/plain/a.txt") << QString();
        QTest::newRow("a folder read as text, inside it a file: the folder's own bytes")
            << "/alone/" + lossy + "/a.txt" << false << false << "/alone/" + kNotText + "/a.txt"
            << QString();
        QTest::newRow("the same where only text is taken: refused")
            << "/alone/" + lossy + "/a.txt" << false << true << QByteArray()
            << QStringLiteral("can't be shown as text");
        QTest::newRow("read as text beside its look-alike: refused")
            << "/twins/" + lossy << false << false << QByteArray()
            << QStringLiteral("can't be told");
        QTest::newRow("kept as bytes beside its look-alike: itself")
            << "/twins/" + kNotText << false << false << "/twins/" + kNotText << QString();
        QTest::newRow("the look-alike itself, text as a lossy reading is: refused")
            << "/twins/" + kLookAlike << false << false << QByteArray()
            << QStringLiteral("can't be told");
        QTest::newRow("beside a name with a byte-order mark first, the one without: itself")
            << QByteArray("/marked/same") << false << true << QByteArray("/marked/same")
            << QString();
        QTest::newRow("a new name to save in a folder read as text")
            << "/alone/" + lossy + "/new.txt" << true << false << "/alone/" + kNotText + "/new.txt"
            << QString();
        QTest::newRow("a new name where everything must be there: refused")
            << QByteArray("/plain/new.txt") << false << false << QByteArray()
            << QStringLiteral("Nothing named “");
        QTest::newRow("a missing folder on the way to a new name: refused")
            << QByteArray("/gone/new.txt") << true << false << QByteArray()
            << QStringLiteral("Nothing named “");
        QTest::newRow("steps up and in are followed by name")
            << QByteArray("/plain/../plain/./a.txt") << false << true << QByteArray("/plain/a.txt")
            << QString();
    }

    void resolve()
    {
        QFETCH(QByteArray, answered);
        QFETCH(bool, mayBeNew);
        QFETCH(bool, textOnly);
        QFETCH(QByteArray, expected);
        QFETCH(QString, refusal);

        TempHome home;
        home.write(QStringLiteral("plain/a.txt"), "a");
        home.writeNative("alone/" + kNotText + "/a.txt", "a");
        home.writeNative("twins/" + kNotText + "/a.txt", "not text");
        home.writeNative("twins/" + kLookAlike + "/a.txt", "look-alike");
        home.write(QStringLiteral("marked/same"), "same");
        home.writeNative("marked/\xEF\xBB\xBFsame", "marked");
        const QByteArray base = QFile::encodeName(home.path());

        const ChosenPath::Resolved got = ChosenPath::resolve(
            base + answered, mayBeNew ? ChosenPath::Last::MayBeNew : ChosenPath::Last::Existing,
            textOnly);
        if (expected.isEmpty()) {
            QVERIFY(got.path.isEmpty());
            QVERIFY2(got.refusal.contains(refusal), qPrintable(got.refusal));
            // A name typed in that never existed did not go away.
            QVERIFY2(!got.refusal.contains(QStringLiteral("any more")), qPrintable(got.refusal));
        } else {
            QCOMPARE(got.path, base + expected);
            QVERIFY2(got.refusal.isEmpty(), qPrintable(got.refusal));
        }
    }

    // Not a local path (a network place a desktop dialog offered): refused with why.
    void notLocal()
    {
        const ChosenPath::Resolved got =
            ChosenPath::resolve(QByteArray(), ChosenPath::Last::Existing, false);
        QVERIFY(got.path.isEmpty());
        QCOMPARE(got.refusal,
                 QStringLiteral("Only a file or folder on this computer can be chosen."));
    }
};

QTEST_GUILESS_MAIN(TestChosenPath)
#include "tst_ChosenPath.moc"
