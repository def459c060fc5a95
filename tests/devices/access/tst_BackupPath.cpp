#include "BackupPath.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A backup folder beside an outside folder: "ab/" is the backup's own, "cd" a link to the
// outside folder, "ef/link" a link to an outside file, "pipe" a named pipe.
struct Layout
{
    explicit Layout(const TempHome &home)
    {
        root = home.mkdir(QStringLiteral("backup"));
        home.write(QStringLiteral("backup/ab/abfile"), "inside");
        home.write(QStringLiteral("outside/cdfile"), "outside");
        QFile::link(home.file(QStringLiteral("outside")), root + QStringLiteral("/cd"));
        home.mkdir(QStringLiteral("backup/ef"));
        QFile::link(home.file(QStringLiteral("outside/cdfile")), root + QStringLiteral("/ef/link"));
        ::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe")).constData(), 0600);
        // The root itself may be reached through a link: that is the user's choice.
        QFile::link(root, home.file(QStringLiteral("via")));
        via = home.file(QStringLiteral("via"));
    }
    QString root;
    QString via;
};

} // namespace

class TestBackupPath : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { BackupPath::setBeneathCallForTesting(true); }

    // Each case twice: with the kernel's own beneath-walk and with the walk by hand that
    // kernels without it get.
    void entriesBeneathTheRoot_data()
    {
        QTest::addColumn<bool>("kernelWalk");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("entry"); // a BackupPath::Entry
        QTest::addColumn<QByteArray>("bytes");
        const auto rows = [](bool kernel) {
            const QString how = kernel ? QStringLiteral("kernel: ") : QStringLiteral("by hand: ");
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(how + QString::fromLatin1(name))) << kernel;
            };
            using E = BackupPath::Entry;
            row("a file of the backup") << "ab/abfile" << int(E::Regular) << QByteArray("inside");
            row("empty and dot components")
                << "./ab//abfile" << int(E::Regular) << QByteArray("inside");
            row("absolute counts from the root")
                << "/ab/abfile" << int(E::Regular) << QByteArray("inside");
            row("a linked two-character folder") << "cd/cdfile" << int(E::Unusable) << QByteArray();
            row("a linked file") << "ef/link" << int(E::Unusable) << QByteArray();
            row("climbing out") << "ab/../../outside/cdfile" << int(E::Unusable) << QByteArray();
            row("a missing file") << "ab/gone" << int(E::Missing) << QByteArray();
            row("a folder") << "ab" << int(E::Unusable) << QByteArray();
            row("a named pipe") << "pipe" << int(E::Unusable) << QByteArray();
        };
        rows(true);
        rows(false);
    }

    void entriesBeneathTheRoot()
    {
        QFETCH(bool, kernelWalk);
        QFETCH(QString, relative);
        QFETCH(int, entry);
        QFETCH(QByteArray, bytes);
        TempHome home;
        const Layout layout(home);
        BackupPath::setBeneathCallForTesting(kernelWalk);
        for (const QString &root : {layout.root, layout.via}) {
            QCOMPARE(int(BackupPath::entry(root, relative)), entry);
            const auto read = BackupPath::read(root, relative, 1024);
            QCOMPARE(read.has_value(), entry == int(BackupPath::Entry::Regular));
            QCOMPARE(read.value_or(QByteArray()), bytes);
            const auto real = BackupPath::realFile(root, relative);
            QCOMPARE(real.has_value(), read.has_value());
            // Spelled from where the root really is: no link left to follow.
            if (real)
                QCOMPARE(*real, QFileInfo(layout.root + u'/' + relative).canonicalFilePath());
        }
    }

    void readsAreBounded()
    {
        TempHome home;
        const Layout layout(home);
        QVERIFY(!BackupPath::read(layout.root, QStringLiteral("ab/abfile"), 5));
        QCOMPARE(BackupPath::readHead(layout.root, QStringLiteral("ab/abfile"), 3),
                 QByteArray("ins"));
        QCOMPARE(BackupPath::readHead(layout.root, QStringLiteral("ab/abfile"), 100),
                 QByteArray("inside"));
        QVERIFY(!BackupPath::readHead(layout.root, QStringLiteral("cd/cdfile"), 3));
    }

    void linksOnTheWayAreNamed()
    {
        TempHome home;
        const Layout layout(home);
        for (const bool kernel : {true, false}) {
            BackupPath::setBeneathCallForTesting(kernel);
            errno = 0;
            QVERIFY(!BackupPath::open(layout.root, QStringLiteral("cd/cdfile")).ok());
            QCOMPARE(errno, ELOOP);
            QVERIFY(!BackupPath::open(layout.root, QStringLiteral("../outside/cdfile")).ok());
            QCOMPARE(errno, EXDEV);
        }
    }

    void relativeParts_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("relative"); // "-": none
        QTest::newRow("below") << "/b/x"
                               << "/b/x/ab/abcd"
                               << "ab/abcd";
        QTest::newRow("root with a slash") << "/b/x/"
                                           << "/b/x/ab"
                                           << "ab";
        QTest::newRow("a sibling with the same start") << "/b/x"
                                                       << "/b/xy/ab"
                                                       << "-";
        QTest::newRow("elsewhere") << "/b/x"
                                   << "/c/ab"
                                   << "-";
        QTest::newRow("the system root") << "/"
                                         << "/etc/x"
                                         << "etc/x";
    }

    void relativeParts()
    {
        QFETCH(QString, root);
        QFETCH(QString, path);
        QFETCH(QString, relative);
        QCOMPARE(BackupPath::relativeTo(root, path).value_or(QStringLiteral("-")), relative);
    }
};

QTEST_GUILESS_MAIN(TestBackupPath)
#include "tst_BackupPath.moc"
