#include "Awaited.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "Plist.h"
#include "ScheduleModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "Shell.h"
#include "TempHome.h"

#include <QFile>
#include <QQuickItem>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findItem;
using ScreenQuery::findShownByProperty;
using ScreenQuery::isShown;

namespace {

const QByteArray kFakeLaunchctl = "#!/bin/sh\necho \"$*\" >> \"$HOME/launchctl-calls\"\n";

// An agent as install() writes it, so the screen reads "On".
void writeAgent(const TempHome &home, int hour, int minute)
{
    home.write("Library/LaunchAgents/" + ScheduleModel::label() + ".plist",
               Plist::toXml(ScheduleModel::launchAgent(hour, minute, "x clean --apply")));
}

QString textOf(QQuickItem *root, const QString &name)
{
    auto item = findItem(root, name);
    return item ? item->property("text").toString() : QString();
}

bool shown(QQuickItem *root, const QString &name)
{
    auto item = findItem(root, name);
    return item && isShown(item);
}

} // namespace

class TestScheduleView : public QObject
{
    Q_OBJECT

private slots:
    // Each state of the page; where this system can't schedule (no launchctl) the page says so
    // before anything is pressed, and offers no button that would only say it afterwards.
    void eachStateWithoutWarnings_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("textScale");
        QTest::addColumn<bool>("available");
        QTest::newRow("off") << "off" << 0 << true;
        QTest::newRow("nothing-to-clean") << "nothing" << 0 << true;
        QTest::newRow("on") << "on" << 0 << true;
        QTest::newRow("running") << "running" << 0 << true;
        QTest::newRow("on-largest-text") << "on" << 4 << true;
        QTest::newRow("not-available-here") << "off" << 0 << false;
    }
    void eachStateWithoutWarnings()
    {
        QFETCH(QString, state);
        QFETCH(int, textScale);
        QFETCH(bool, available);
        TempHome home;
        if (available)
            home.installScript("launchctl", kFakeLaunchctl);
        AppSettings::instance()->setTextScale(textScale);
        ScheduleModel model;
        if (state == "on" || state == "running") {
            writeAgent(home, 21, 7);
            home.write("Library/Logs/korvane-daily.log",
                       "=== 2026-03-01 21:07:00\nremoving 3 folders\nTOTAL 1.2 GB freed\n"
                       "=== 2026-03-02 21:07:00\nTOTAL 80 MB freed\n");
        }
        if (state == "nothing") {
            model.setCleanProjectCaches(false);
            model.setCleanGlobalCaches(false);
        }
        if (state == "running") {
            QCOMPARE(awaited(runShellAsync("mkfifo " + shellQuoted(home.file("gate")))).status, 0);
            home.installSorvick("#!/bin/zsh\n"
                                "read line < \"$HOME/gate\"\n");
            (void)model.runNow();
        }

        ScreenHarness harness;
        // The settings sheet's page size.
        QVERIFY(harness.load("scan/ScheduleView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(640, 500)));
        const bool on = state == "on" || state == "running";
        // The screen reads the agent back when shown; that read ends on the pool.
        QTRY_COMPARE(model.isInstalled(), on);
        QTRY_COMPARE(model.unavailable().isEmpty(), available);
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QCOMPARE(findItem(root, "statusTile")->property("value").toString(),
                 on ? QStringLiteral("On") : QStringLiteral("Off"));
        QCOMPARE(findItem(root, "timeTile")->property("value").toString(),
                 on ? QStringLiteral("21:07") : QStringLiteral("09:00"));
        QCOMPARE(textOf(root, "installButton"),
                 on ? QStringLiteral("Update schedule") : QStringLiteral("Turn on daily wipe"));
        QCOMPARE(findItem(root, "installButton")->isEnabled(), available && state != "nothing");
        QCOMPARE(shown(root, "unavailableNote"), !available);
        if (!available)
            QVERIFY(textOf(root, "unavailableNote")
                        .startsWith(QStringLiteral("Scheduling is not available on this system")));
        QCOMPARE(shown(root, "removeButton"), on);
        QCOMPARE(shown(root, "runNowButton"), on);
        QCOMPARE(shown(root, "recentRuns"), on);
        if (on)
            QCOMPARE(findItem(root, "runNowButton")->isEnabled(), state != "running");
        // A minute that is no choice of the picker shows blank there, but the header has it.
        if (on)
            QCOMPARE(findItem(root, "minutePicker")->property("currentIndex").toInt(), -1);
        QCOMPARE(textOf(root, "commandSummary"), model.commandSummary());
        QVERIFY(
            !harness.savePng("schedule-" + QString::fromLatin1(QTest::currentDataTag())).isEmpty());

        if (state == "running") {
            QFile gate(home.file("gate"));
            QVERIFY(gate.open(QIODevice::WriteOnly));
            gate.write("go\n");
            gate.close();
            QTRY_VERIFY_WITH_TIMEOUT(!model.isRunning(), 20000);
        }
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void switchesEditOnlyTheModel()
    {
        TempHome home;
        ScheduleModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("scan/ScheduleView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(640, 500)));
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QVERIFY(clickItem(harness.window(), findItem(root, "projectCachesSwitch")));
        QVERIFY(!model.cleanProjectCaches());
        // Greyed out but keeping its value, which the summary still shows.
        QVERIFY(!findItem(root, "environmentsSwitch")->isEnabled());
        QVERIFY(textOf(root, "commandSummary").contains("--keep-envs"));
        QVERIFY(textOf(root, "commandSummary").contains("--global-only"));
        QVERIFY(!QFile::exists(ScheduleModel::plistPath()));

        // The hour picker, open: its entries readable, the next one picked from the keyboard.
        auto hour = findItem(root, "hourPicker");
        QVERIFY(clickItem(harness.window(), hour));
        QObject *popup = hour->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        harness.settle(100);
        QVERIFY(!harness.savePng("schedule-hour-picker-open").isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Down);
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_COMPARE(model.hour(), 10);
        QCOMPARE(findItem(root, "timeTile")->property("value").toString(), QStringLiteral("10:00"));
        QVERIFY(!QFile::exists(ScheduleModel::plistPath()));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // From the sidebar's route into the settings sheet, then every button of the page.
    void inTheRealWindow()
    {
        TempHome home;
        home.installScript("launchctl", kFakeLaunchctl);
        home.installSorvick("#!/bin/zsh\n"
                            "print TOTAL 5 MB freed\n");
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        QVERIFY(clickItem(harness.window(),
                          findShownByProperty(harness.root(), "text", "Settings & daily wipe")));
        QTRY_VERIFY(app.showSettings());
        harness.settle();
        QObject *root = harness.root();
        // Nothing of the page runs under its scroll bar, the header card included.
        auto *bar = qobject_cast<QQuickItem *>(
            findShownByProperty(root, "objectName", "scheduleScrollBar"));
        auto *column =
            qobject_cast<QQuickItem *>(findShownByProperty(root, "objectName", "scheduleColumn"));
        auto *header =
            qobject_cast<QQuickItem *>(findShownByProperty(root, "objectName", "scheduleHeader"));
        QVERIFY(bar && column && header);
        const qreal barLeft = bar->mapRectToScene(bar->boundingRect()).left();
        QVERIFY(column->mapRectToScene(column->boundingRect()).right() <= barLeft);
        QVERIFY(header->mapRectToScene(header->boundingRect()).right() <= barLeft);
        auto install = findShownByProperty(root, "text", "Turn on daily wipe");
        QVERIFY(install);
        QVERIFY(clickItem(harness.window(), install));
        QTRY_COMPARE(app.schedule()->status(), QStringLiteral("Turned on: runs daily at 09:00"));
        harness.settle();
        QTRY_VERIFY(findShownByProperty(root, "text", "Update schedule"));

        QVERIFY(clickItem(harness.window(), findShownByProperty(root, "text", "Run now")));
        QTRY_COMPARE_WITH_TIMEOUT(app.schedule()->status(), QStringLiteral("Ran just now"), 20000);
        harness.settle();
        QTRY_VERIFY(findShownByProperty(root, "text", "Recent runs"));
        QVERIFY(!harness.savePng("schedule-window-on").isEmpty());

        QVERIFY(clickItem(harness.window(), findShownByProperty(root, "text", "Turn off")));
        QTRY_COMPARE(app.schedule()->status(), QStringLiteral("Schedule removed"));
        harness.settle();
        QTRY_VERIFY(findShownByProperty(root, "text", "Turn on daily wipe"));
        QTRY_VERIFY(!findShownByProperty(root, "text", "Run now"));
        QVERIFY(app.showSettings());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestScheduleView)
#include "tst_ScheduleView.moc"
