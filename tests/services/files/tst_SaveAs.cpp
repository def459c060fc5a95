#include "SaveAs.h"
#include "SourceScan.h"
#include "TempHome.h"
#include "TreeSnapshot.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// A save writes the file at the chosen name and nothing else: a link there is refused, never
// written through, and a file that can't be written whole leaves nothing behind.
class TestSaveAs : public QObject
{
    Q_OBJECT

private slots:
    void savesInPlaceOfWhatIsThere_data()
    {
        QTest::addColumn<QString>("there"); // what the name is before the save
        QTest::addColumn<QString>("problem");
        QTest::newRow("nothing") << "nothing"
                                 << "";
        QTest::newRow("a file, replaced") << "file"
                                          << "";
        QTest::newRow("a link to another file, never written through")
            << "link"
            << "it is a link to “../Private/precious.txt”";
        QTest::newRow("a dangling link, its target not made")
            << "dangling"
            << "it is a link to “../Private/made.txt”";
        QTest::newRow("a folder") << "folder"
                                  << "it is a folder";
    }
    void savesInPlaceOfWhatIsThere()
    {
        QFETCH(QString, there);
        QFETCH(QString, problem);
        TempHome home;
        home.write(QStringLiteral("Private/precious.txt"), "precious\n");
        const QString name = home.file(QStringLiteral("Reports/report.md"));
        home.mkdir(QStringLiteral("Reports"));
        if (there == u"file") {
            home.write(QStringLiteral("Reports/report.md"), "old\n");
            QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner);
        } else if (there == u"link") {
            QVERIFY(QFile::link(QStringLiteral("../Private/precious.txt"), name));
        } else if (there == u"dangling") {
            QVERIFY(QFile::link(QStringLiteral("../Private/made.txt"), name));
        } else if (there == u"folder") {
            home.mkdir(QStringLiteral("Reports/report.md"));
        }
        const QMap<QString, QString> decoy = treeState(home.file(QStringLiteral("Private")));

        QCOMPARE(saveAs(name, "# Report\n"), problem);
        QCOMPARE(treeDifferences(decoy, treeState(home.file(QStringLiteral("Private")))),
                 QStringList());
        // Nothing else is left beside it (no part file).
        const QStringList entries =
            QDir(home.file(QStringLiteral("Reports")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(entries, QStringList{QStringLiteral("report.md")});
        if (!problem.isEmpty())
            return;
        const QFileInfo saved(name);
        QVERIFY(saved.isFile() && !saved.isSymLink());
        QCOMPARE(*TempHome::readNative(QFile::encodeName(name)), QByteArray("# Report\n"));
        if (there == u"file")
            QCOMPARE(saved.permissions() & (QFile::ReadGroup | QFile::ReadOther),
                     QFileDevice::Permissions());
    }

    void aMissingFolderSaysWhy()
    {
        TempHome home;
        QVERIFY(!saveAs(home.file(QStringLiteral("missing/report.md")), "x").isEmpty());
        QCOMPARE(saveAs(QString(), "x"), QStringLiteral("no file was chosen"));
    }

    // Every file the app saves goes through saveAs: QSaveFile writes through a link at the
    // name, and a plain write leaves half a file when it fails.
    void everySaveGoesThroughIt()
    {
        static const QRegularExpression writer(
            QStringLiteral("\\bQSaveFile\\b|\\bQPdfWriter\\s*\\w*\\s*\\(\\s*(?!&)"));
        const QStringList faults =
            sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, writer);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestSaveAs)
#include "tst_SaveAs.moc"
