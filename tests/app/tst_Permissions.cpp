#include "AppSettings.h"
#include "PermissionsModel.h"
#include "SystemRoot.h"
#include "QuitWatch.h"
#include "TempHome.h"

#include <QSignalSpy>
#include <QtTest>

using Status = PermissionsModel::Status;

class TestPermissions : public QObject
{
    Q_OBJECT

private slots:
    void automationClassification_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<Status>("expected");
        QTest::newRow("zero status") << 0 << "3" << Status::Granted;
        QTest::newRow("zero status whatever the output says")
            << 0 << "not authorized (-1743)" << Status::Granted;
        QTest::newRow("refusal code")
            << 1 << "execution error: Apple events to System Events refused. (-1743)"
            << Status::Denied;
        QTest::newRow("not authorized in mixed case")
            << 1 << "execution error: NoT AuThOrIzEd to send Apple events" << Status::Denied;
        QTest::newRow("not allowed")
            << 1 << "osascript is Not Allowed assistive access" << Status::Denied;
        QTest::newRow("osascript missing")
            << 127 << "zsh:1: command not found: osascript" << Status::Unknown;
        QTest::newRow("shell could not start") << -1 << "" << Status::Unknown;
        QTest::newRow("other failure")
            << 1 << "execution error: timed out (-1712)" << Status::Unknown;
    }

    void automationClassification()
    {
        QFETCH(int, status);
        QFETCH(QString, output);
        QTEST(PermissionsModel::classifyAutomation({status, output}), "expected");
    }

    void automationCommandIsExact()
    {
        QCOMPARE(PermissionsModel::automationCommand(),
                 QStringLiteral("osascript -e 'tell application \"System Events\" to count "
                                "login items' 2>&1"));
    }

    // The whole test through the shell with a stand-in osascript (or none at all).
    void automationTest_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no osascript on the PATH
        QTest::addColumn<bool>("allowedBefore");
        QTest::addColumn<Status>("expected");
        QTest::addColumn<bool>("allowedAfter");
        QTest::newRow("granted") << QByteArray("#!/bin/sh\necho 2\n") << false << Status::Granted
                                 << true;
        QTest::newRow("refused")
            << QByteArray("#!/bin/sh\necho 'Not authorized to send Apple events (-1743)' >&2\n"
                          "exit 1\n")
            << true << Status::Denied << false;
        QTest::newRow("inconclusive keeps the setting")
            << QByteArray("#!/bin/sh\necho 'System Events got an error'\nexit 1\n") << true
            << Status::Unknown << true;
        QTest::newRow("osascript missing") << QByteArray() << true << Status::Unknown << true;
    }

    void automationTest()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, allowedBefore);
        TempHome home;
        if (!script.isEmpty())
            home.installScript(QStringLiteral("osascript"), script);
        AppSettings::instance()->setAllowAutomation(allowedBefore);

        PermissionsModel permissions;
        QSignalSpy testing(&permissions, &PermissionsModel::isTestingChanged);
        QFuture<void> test = permissions.testAutomation();
        QVERIFY(permissions.isTesting());
        QTRY_VERIFY_WITH_TIMEOUT(test.isFinished(), 20000);
        QTRY_VERIFY(!permissions.isTesting());
        QCOMPARE(testing.count(), 2);
        QTEST(permissions.automation(), "expected");
        QTEST(AppSettings::instance()->allowAutomation(), "allowedAfter");
    }

    void fullDiskAccessProbe_data()
    {
        QTest::addColumn<QStringList>("files"); // candidate index ":" content; absent = missing
        QTest::addColumn<bool>("expected");
        QTest::newRow("only the bookmarks are readable") << QStringList{"2:bookmarks"} << true;
        QTest::newRow("an empty first file does not end the search")
            << QStringList{"0:", "1:x"} << true;
        QTest::newRow("empty files prove nothing") << QStringList{"0:", "1:", "2:"} << false;
        QTest::newRow("nothing there") << QStringList{} << false;
        QTest::newRow("a folder where a file should be") << QStringList{"0/", "2/"} << false;
    }

    void fullDiskAccessProbe()
    {
        QFETCH(QStringList, files);
        TempHome home;
        // The fixture home stands in for the whole machine: the system database lives inside
        // it too, so nothing outside the test is read.
        QStringList candidates = PermissionsModel::fullDiskAccessCandidates(home.path());
        candidates[0] = home.file(QStringLiteral("system/Library/Application "
                                                 "Support/com.apple.TCC/TCC.db"));
        for (const QString &entry : files) {
            const int index = entry.left(1).toInt();
            const QString relative = QDir(home.path()).relativeFilePath(candidates[index]);
            if (entry.at(1) == u'/')
                home.mkdir(relative);
            else
                home.write(relative, entry.mid(2).toUtf8());
        }
        QTEST(PermissionsModel::canReadAnyOf(candidates), "expected");
    }

    void fullDiskAccessCandidatesInOrder()
    {
        QCOMPARE(
            PermissionsModel::fullDiskAccessCandidates(QStringLiteral("/Users/ann")),
            (QStringList{
                systemRootPath(QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db")),
                QStringLiteral("/Users/ann/Library/Application Support/com.apple.TCC/TCC.db"),
                QStringLiteral("/Users/ann/Library/Safari/Bookmarks.plist")}));
    }

    void fullDiskAccessOffMacOS()
    {
#ifdef Q_OS_MACOS
        QSKIP("The grant exists on macOS; the probe decides there.");
#else
        TempHome home;
        QVERIFY(PermissionsModel::checkFullDiskAccess());
#endif
    }

    void relaunchScriptEscapesQuotes()
    {
        QCOMPARE(PermissionsModel::relaunchScript(4242, QStringLiteral("/Applications/Bob's.app")),
                 QStringLiteral("while /bin/kill -0 4242 2>/dev/null; do /bin/sleep 0.2; done; "
                                "/usr/bin/open '/Applications/Bob'\\''s.app'"));
    }

    void relaunchBinaryScriptWaitsThenQuotesEverything()
    {
        QCOMPARE(PermissionsModel::relaunchBinaryScript(
                     77, QStringLiteral("/opt/k v/korvane"),
                     {QStringLiteral("--x"), QStringLiteral("$(touch /tmp/p)'")}),
                 QStringLiteral("while /bin/kill -0 77 2>/dev/null; do /bin/sleep 0.2; done; "
                                "exec '/opt/k v/korvane' '--x' '$(touch /tmp/p)'\\'''"));
    }

    void relaunchStartsTheAppAgainAndResumesAtPermissions()
    {
        TempHome home;
        QString program;
        QStringList arguments;
        PermissionsModel::setRelauncherForTesting([&](const QString &p, const QStringList &a) {
            program = p;
            arguments = a;
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { PermissionsModel::setRelauncherForTesting({}); });
        // Nothing runs: the app goes at once, through its one quit, and the new copy is started
        // as it goes.
        QuitWatch quit;
        PermissionsModel::relaunch();
        QTRY_COMPARE_WITH_TIMEOUT(quit.exits(), 1, kTryLimitMs);
        PermissionsModel::setRelauncherForTesting({});
        QVERIFY(AppSettings::instance()->resumeAtPermissions());
        QCOMPARE(program, QStringLiteral("/bin/sh"));
#ifndef Q_OS_MACOS
        QCOMPARE(arguments,
                 (QStringList{QStringLiteral("-c"), PermissionsModel::relaunchBinaryScript(
                                                        QCoreApplication::applicationPid(),
                                                        QCoreApplication::applicationFilePath(),
                                                        QCoreApplication::arguments().mid(1))}));
#endif
    }

    void relaunchDropsAppLinks()
    {
        // A link that asked for the relaunch must not be handed to the new copy, or it would
        // relaunch again.
        QCOMPARE(PermissionsModel::relaunchArguments(
                     {QStringLiteral("--verbose"), QStringLiteral("korvane://relaunch"),
                      QStringLiteral("KORVANE://module/geo"), QStringLiteral("/tmp/x")}),
                 (QStringList{QStringLiteral("--verbose"), QStringLiteral("/tmp/x")}));
    }

    void statusSettersNotifyOnChangeOnly()
    {
        PermissionsModel permissions;
        QSignalSpy fullDisk(&permissions, &PermissionsModel::fullDiskChanged);
        permissions.setFullDisk(Status::Unknown);
        permissions.setFullDisk(Status::Granted);
        permissions.setFullDisk(Status::Granted);
        QCOMPARE(fullDisk.count(), 1);
    }
};

QTEST_MAIN(TestPermissions)
#include "tst_Permissions.moc"
