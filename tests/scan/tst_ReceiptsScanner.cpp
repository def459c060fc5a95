#include "ReceiptsScanner.h"
#include "Shell.h"
#include "TempHome.h"

#include <QLocale>
#include <QtTest>

namespace {

// pkgutil as documented: --pkgs prints one id a line; --pkg-info prints "key: value" lines
// for a known id, and an error on standard error otherwise. Here the answers are files in
// the home's "pkg" folder, and every call is written down.
const QByteArray kPkgutil =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$*\" >> \"$HOME/pkgutil-calls\"\n"
    "case \"$1\" in\n"
    "  --pkgs) cat \"$HOME/pkg/list\" ;;\n"
    "  --pkg-info) if [ -f \"$HOME/pkg/$2\" ]; then cat \"$HOME/pkg/$2\"; else\n"
    "      echo \"No receipt for '$2' found at '/'.\" >&2; exit 1; fi ;;\n"
    "  --forget) echo \"Forgot package '$2' on '/'.\" ;;\n"
    "esac\n";

} // namespace

class TestReceiptsScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void packageList_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("system packages left out")
            << "com.apple.pkg.Core\ncom.vendor.app\ncom.apple.files\n"
            << QStringList{"com.vendor.app"};
        QTest::newRow("only the whole prefix counts")
            << "com.applesauce.tool\ncom.apple\ncom.apple.\n"
            << QStringList{"com.applesauce.tool", "com.apple"};
        QTest::newRow("empty lines dropped")
            << "\n\norg.python.Python.PythonFramework-3.12\n\n"
            << QStringList{"org.python.Python.PythonFramework-3.12"};
        QTest::newRow("ids not shaped like ids are skipped")
            << "com.evil.x'; rm -rf ~; '\ncom.$(touch pwned)\ncom.`id`\ncom.ok_pkg\nwith space\n"
            << QStringList{"com.ok_pkg"};
        QTest::newRow("nothing") << "" << QStringList();
    }
    void packageList()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, ids);
        QCOMPARE(Receipts::parsePackageList(output), ids);
    }

    void packageInfo_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("subtitle");
        const QString installed =
            "installed " + Receipts::mediumDate(QDateTime::fromSecsSinceEpoch(1700000000).date());
        QTest::newRow("every detail")
            << "package-id: com.vendor.app\nversion: 2.4.1\nvolume: /\nlocation: Applications\n"
               "install-time: 1700000000\n"
            << "v2.4.1  ·  " + installed + "  ·  /Applications";
        QTest::newRow("missing keys") << "package-id: com.vendor.app\nvolume: /\n"
                                      << "receipt";
        QTest::newRow("no output") << ""
                                   << "receipt";
        QTest::newRow("non-numeric time gives no date")
            << "version: 1.0\ninstall-time: 1700000000z\nlocation: opt/tool\n"
            << "v1.0  ·  /opt/tool";
        QTest::newRow("fractional time") << "install-time:1700000000.5\n" << installed;
        QTest::newRow("impossible time") << "install-time: 1e300\n"
                                         << "receipt";
        QTest::newRow("blanks around keys and values, last value wins")
            << "\tversion :\t1.0 \nversion: 1.1\nlocation:\nnonsense line\n"
            << "v1.1";
        QTest::newRow("a value with a colon keeps it") << "location: Library/a:b\n"
                                                       << "/Library/a:b";
    }
    void packageInfo()
    {
        QFETCH(QString, output);
        QFETCH(QString, subtitle);
        const ScanItem row = Receipts::item("com.vendor.app", Receipts::parsePackageInfo(output));
        QCOMPARE(row.subtitle, subtitle);
    }

    void mediumDateReadsLikeTheSystem()
    {
        QCOMPARE(Receipts::mediumDate(QDate(2023, 11, 14)), QStringLiteral("Nov 14, 2023"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(Receipts::mediumDate(QDate(2023, 11, 14)), QStringLiteral("14. Nov. 2023"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void rowShape_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("group");
        QTest::newRow("vendor group") << "com.vendor.app.helper"
                                      << "com.vendor";
        QTest::newRow("no dot") << "standalone"
                                << "standalone";
        QTest::newRow("empty parts dropped") << "org..python.x"
                                             << "org.python";
    }
    void rowShape()
    {
        QFETCH(QString, id);
        QFETCH(QString, group);
        const ScanItem row = Receipts::item(id, {});
        QCOMPARE(row.id, "pkg:" + id);
        QCOMPARE(row.title, id);
        QCOMPARE(row.group, group);
        QCOMPARE(row.bytes, 0);
        QVERIFY(!row.path);
        QCOMPARE(row.action, ScanItem::Action::Admin);
        QVERIFY(!row.isSafePick());
    }

    void scanAsksPkgutilPerPackageAndForgetsExactlyOne()
    {
        TempHome home;
        home.installScript("pkgutil", kPkgutil);
        home.write("pkg/list", "com.apple.pkg.Core\ncom.vendor.app\ncom.vendor.it's\nnodot\n");
        home.write("pkg/com.vendor.app", "version: 3\nlocation: Applications\n");

        const QList<ScanItem> rows = scanReceipts();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).title, "com.vendor.app");
        QCOMPARE(rows.at(0).subtitle, "v3  ·  /Applications");
        QCOMPARE(rows.at(1).title, "nodot");
        QCOMPARE(rows.at(1).subtitle, "receipt");

        // The forget command, as the administrator runner would run it.
        const ShellResult forgot = runShellBlocking(rows.at(0).command);
        QCOMPARE(forgot.status, 0);
        QFile calls(home.file("pkgutil-calls"));
        QVERIFY(calls.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(calls.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"--pkgs", "--pkg-info com.vendor.app", "--pkg-info nodot",
                              "--forget com.vendor.app"}));
    }

    void forgetCommandIsOneWordEvenForOddIds()
    {
        // Ids are checked before any command is built; the quoting still holds on its own.
        QCOMPARE(Receipts::infoCommand("a'b"),
                 QStringLiteral("pkgutil --pkg-info 'a'\\''b' 2>/dev/null"));
    }
};

QTEST_GUILESS_MAIN(TestReceiptsScanner)
#include "tst_ReceiptsScanner.moc"
