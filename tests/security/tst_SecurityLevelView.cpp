#include "AdminCommand.h"
#include "AdminShellExecutor.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "PostureCatalogue.h"
#include "PostureModel.h"
#include "PostureStyle.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "StallWatchdog.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findShownByProperty;
using Status = PostureControl::Status;

namespace {

QList<PostureControl> catalogue(const QHash<QString, Status> &statuses = {})
{
    PostureProbes probes;
    probes.shell = [](const QString &) { return QString(); };
    probes.exists = [](const QString &) { return false; };
    probes.sshListener = [] { return QStringLiteral("CLOSED"); };
    QList<PostureControl> controls = buildPostureControls(probes);
    for (PostureControl &control : controls)
        control.status = statuses.value(control.id, control.status);
    return controls;
}

// Everything up to Safe on, so the Mac stands at Safe.
QHash<QString, Status> atSafe()
{
    QHash<QString, Status> statuses;
    for (const PostureControl &control : catalogue()) {
        if (control.level == PostureLevel::Safe && control.status != Status::Unknown)
            statuses.insert(control.id, Status::On);
    }
    return statuses;
}

struct Recorder : PostureExecutor
{
    int runs = 0;
    QFuture<std::optional<QString>> run(const QStringList &, bool) override
    {
        ++runs;
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
};

Found<QObject> shown(ScreenHarness &harness, const char *name)
{
    return findShownByProperty(harness.window(), "objectName", QString::fromLatin1(name));
}

} // namespace

class TestSecurityLevelView : public QObject
{
    Q_OBJECT

private slots:
    void ring_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("level");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("label");
        const QColor green(0x30, 0xd1, 0x58), mint(0x63, 0xe6, 0xe2), orange(0xff, 0x9f, 0x0a),
            red(0xff, 0x45, 0x3a);
        QTest::newRow("100 at Safer") << 100 << 2 << green << "7/9"
                                      << "7 of 9 recommended protections on";
        QTest::newRow("70") << 70 << 1 << mint << "7/9"
                            << "7 of 9 recommended protections on";
        QTest::newRow("99") << 99 << 1 << mint << "7/9"
                            << "7 of 9 recommended protections on";
        QTest::newRow("69") << 69 << 1 << orange << "7/9"
                            << "7 of 9 recommended protections on";
        QTest::newRow("40") << 40 << 1 << orange << "7/9"
                            << "7 of 9 recommended protections on";
        QTest::newRow("39") << 39 << 0 << red << "7/9"
                            << "7 of 9 recommended protections on";
        QTest::newRow("120") << 120 << 2 << red << "7/9"
                             << "7 of 9 recommended protections on";
        QTest::newRow("-5") << -5 << 0 << red << "7/9"
                            << "7 of 9 recommended protections on";
        QTest::newRow("Safest keeps its colour")
            << 100 << 3 << QColor::fromRgbF(0.36f, 0.8f, 1.0f) << "7+"
            << "Safest, beyond the recommended level";
        QTest::newRow("Extreme Lockdown") << 10 << 4 << QColor::fromRgbF(0.7f, 0.52f, 1.0f) << "7+"
                                          << "Extreme Lockdown, beyond the recommended level";
    }

    void ring()
    {
        QFETCH(int, score);
        QFETCH(int, level);
        QFETCH(QColor, color);
        QFETCH(QString, count);
        QFETCH(QString, label);
        QCOMPARE(PostureStyle::ringColor(score, level), color);
        QCOMPARE(PostureStyle::ringCount(level, 7, 9), count);
        QCOMPARE(PostureStyle::ringLabel(level, 7, 9), label);
        QCOMPARE(PostureStyle::ringGlows(level), level >= 3);
    }

    // The ring fills only with what was read: with protections unread, the share known to be
    // on out of all of them, and grey while fewer than half could be read.
    void ringShowsWhatWasRead_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("good");
        QTest::addColumn<int>("readable");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("share");
        QTest::addColumn<bool>("measured");
        QTest::newRow("all read") << 75 << 6 << 10 << 10 << 75 << true;
        QTest::newRow("three of twenty read, all on") << 100 << 3 << 3 << 20 << 15 << false;
        QTest::newRow("half read") << 100 << 5 << 5 << 10 << 50 << true;
        QTest::newRow("none read") << 0 << 0 << 0 << 9 << 0 << false;
    }
    void ringShowsWhatWasRead()
    {
        QFETCH(int, score);
        QFETCH(int, good);
        QFETCH(int, readable);
        QFETCH(int, total);
        QFETCH(int, share);
        QFETCH(bool, measured);
        QCOMPARE(PostureStyle::ringShare(score, good, readable, total), share);
        QCOMPARE(PostureStyle::ringMeasured(readable, total), measured);
    }

    void summaryTexts()
    {
        QCOMPARE(PostureStyle::extraLine(2, 1),
                 QStringLiteral("Plus 1 extra protection already on."));
        QCOMPARE(PostureStyle::extraLine(1, 2),
                 QStringLiteral("Plus 2 extra protections already on."));
        QVERIFY(PostureStyle::extraLine(3, 4).isEmpty());
        QVERIFY(PostureStyle::extraLine(2, 0).isEmpty());
        QCOMPARE(PostureStyle::badge(2), QStringLiteral("recommended"));
        QCOMPARE(PostureStyle::badge(4), QStringLiteral("beyond recommended"));
        QVERIFY(PostureStyle::badge(1).isEmpty());
        QVERIFY(PostureStyle::coverageLine(30, 30).isEmpty());
        QCOMPARE(PostureStyle::coverageLine(12, 30),
                 QStringLiteral("12 of 30 settings could be read here; the rest show as not "
                                "checked."));
        QCOMPARE(PostureStyle::coverageLine(0, 30),
                 QStringLiteral("None of the 30 settings could be read here."));
    }

    // On a system without the probes' tools nothing is claimed: no level, no "extra
    // protection already on", and the header says how much could be read.
    void summaryWithoutTheProbeTools_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("coverage");
        QTest::addColumn<int>("extraOn");
        QTest::addColumn<bool>("ringMeasured");
        QTest::addColumn<int>("hereCard"); // the level card that says "you are here"; -1: none
        // Every tool there: the rules stand as they are (no extension counted reads as none).
        QTest::newRow("every tool there")
            << QStringList{}
            << onThisSystem("Your Mac is as it came", "Your computer is as it came")
            << "21 of 30 settings could be read here; the rest show as not checked." << 1 << true
            << 0;
        QTest::newRow("some unknown")
            << QStringList{"/usr/bin/systemextensionsctl",
                           "/usr/libexec/ApplicationFirewall/socketfilterfw"}
            << onThisSystem("Your Mac is as it came", "Your computer is as it came")
            << "17 of 30 settings could be read here; the rest show as not checked." << 0 << true
            << 0;
        // The level is unknown: no card claims it, Baseline no more than another.
        QTest::newRow("none of the basics measured")
            << QStringList{"/usr/bin/defaults", "/usr/bin/systemextensionsctl",
                           "/usr/bin/fdesetup", "/usr/sbin/spctl",
                           "/usr/bin/csrutil",  "/usr/libexec/ApplicationFirewall/socketfilterfw"}
            << "Not checked"
            << "4 of 30 settings could be read here; the rest show as not checked." << 0 << false
            << -1;
    }
    void summaryWithoutTheProbeTools()
    {
        QFETCH(QStringList, missing);
        TempHome home;
        PostureProbes probes;
        probes.shell = [](const QString &) { return QString(); };
        probes.exists = [](const QString &) { return false; };
        probes.sshListener = [] { return QStringLiteral("CLOSED"); };
        probes.hasTool = [&missing](const QString &tool) { return !missing.contains(tool); };
        PostureModel model(std::make_shared<Recorder>());
        const QList<PostureControl> controls = buildPostureControls(probes);
        model.setCatalogueBuilder([controls] { return controls; });
        model.scan();
        QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned(), 10000);
        QTEST(model.extraOnCount(), "extraOn");
        ScreenHarness harness;
        {
            // Not yet built a part at a time (StallWatchdog.h lists it with its figures).
            const StallWatchdog::Allowance listBuild(
                "the security level page built with every control at once",
                StallWatchdog::kListAllowance);
            QVERIFY(harness.load("security/SecurityLevelView.qml",
                                 {{"vm", QVariant::fromValue(&model)}, {"renderMode", true}},
                                 QSize(1100, 900)));
            harness.settle();
        }
        auto headline = shown(harness, "headline");
        QVERIFY(headline);
        QTEST(headline->property("text").toString(), "headline");
        auto coverage = shown(harness, "coverageLine");
        QVERIFY(coverage);
        QTEST(coverage->property("text").toString(), "coverage");
        // Where most of it could not be read, the ring is grey and filled only as far as
        // what is known to be on: never a full green ring over a few readable settings.
        auto ring = shown(harness, "postureRing");
        QVERIFY(ring);
        QTEST(ring->property("measured").toBool(), "ringMeasured");
        QCOMPARE(ring->property("share").toInt(),
                 PostureStyle::ringShare(model.recommendedScore(), model.recommendedOnCount(),
                                         model.recommendedReadableCount(),
                                         model.recommendedCount()));
        if (!ring->property("measured").toBool()) {
            QVERIFY(ring->property("share").toInt() < 100);
            // Grey rather than the verdict's colour.
            QVERIFY(ring->property("ringColor").value<QColor>() !=
                    PostureStyle::ringColor(ring->property("share").toInt(),
                                            ring->property("level").toInt()));
        }
        int here = -1;
        for (int level = 0; level < 5; ++level) {
            auto card = shown(harness, ("levelCard-" + QByteArray::number(level)).constData());
            QVERIFY(card);
            if (card->property("current").toBool()) {
                QCOMPARE(here, -1);
                here = level;
            }
        }
        QTEST(here, "hereCard");
        QVERIFY(!harness
                     .savePng(QStringLiteral("seclevel-ring-") +
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Extreme Lockdown's warning can't be skipped by going straight to the walk-through.
    void wizardKeepsTheExtremeGuard()
    {
        TempHome home;
        auto recorder = std::make_shared<Recorder>();
        PostureModel model(recorder);
        model.setCatalogueBuilder([] { return catalogue(); });
        model.setControlList(catalogue());
        model.setHasScanned(true);
        model.choose(int(PostureLevel::Extreme));
        QVERIFY(model.needsExtremeConfirmation());
        ScreenHarness harness;
        QVERIFY(harness.load("security/PostureWizardView.qml",
                             {{"vm", QVariant::fromValue(&model)}}, QSize(720, 1200)));
        harness.settle();
        QVERIFY(shown(harness, "wizardWarning"));
        auto next = shown(harness, "wizardNextButton");
        QVERIFY(next && !next->property("enabled").toBool());
        QMetaObject::invokeMethod(harness.rootItem(), "start");
        model.applyLevel(); // the model refuses too
        QCoreApplication::processEvents();
        QCOMPARE(recorder->runs, 0);
        QVERIFY(!harness.savePng("posture-wizard-extreme-warning").isEmpty());

        QVERIFY(clickItem(harness.window(), shown(harness, "confirmExtremeButton")));
        QTRY_VERIFY(next->property("enabled").toBool());
        QVERIFY(next->property("text").toString().startsWith(QStringLiteral("Make these ")));
        QVERIFY(clickItem(harness.window(), next));
        QTRY_VERIFY(recorder->runs > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isApplying(), 10000);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The button that switches a protection off says what it does to what its row names:
    // on "Remote Login (SSH) off" it turns Remote Login on, never "Turn off".
    void undoButtonsSayWhatTheyDo_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::newRow("a service kept off") << "ssh"
                                            << "Turn Remote Login (SSH) on";
        QTest::newRow("sharing kept off") << "sharing"
                                          << "Turn File and screen sharing on";
        QTest::newRow("a protection kept on") << "firewall"
                                              << "Turn Firewall off";
        QTest::newRow("a protection by its own name") << "stealth"
                                                      << "Turn off";
    }
    void undoButtonsSayWhatTheyDo()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        TempHome home;
        PostureModel model(std::make_shared<Recorder>());
        model.setControlList(catalogue({{id, Status::On}}));
        model.setHasScanned(true);
        ScreenHarness harness;
        QVERIFY(harness.load("security/SecurityLevelView.qml",
                             {{"vm", QVariant::fromValue(&model)}, {"renderMode", true}},
                             QSize(1100, 900)));
        harness.settle();
        QObject *row =
            findShownByProperty(harness.window(), "objectName", QStringLiteral("controlRow-") + id);
        QVERIFY(row);
        auto button = findShownByProperty(row, "objectName", QStringLiteral("turnOffButton"));
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), label);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void screenStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("textScale");
        for (const char *state : {"first-scan", "safer-selected", "applying", "failed-apply"}) {
            QTest::newRow(qPrintable(QStringLiteral("security-level-%1").arg(state)))
                << state << QSize(1100, 900) << 0;
            QTest::newRow(
                qPrintable(QStringLiteral("security-level-%1-small-huge-text").arg(state)))
                << state << QSize(980, 640) << 4;
        }
    }

    void screenStates()
    {
        QFETCH(QString, state);
        QFETCH(QSize, size);
        QFETCH(int, textScale);
        TempHome home;
        AppSettings::instance()->setTextScale(textScale);
        auto recorder = std::make_shared<Recorder>();
        PostureModel model(recorder);
        std::atomic<bool> release{false};
        model.setCatalogueBuilder([&release] {
            while (!release.load())
                QThread::yieldCurrentThread();
            return catalogue(atSafe());
        });
        if (state == u"first-scan") {
            model.scan();
        } else {
            release = true;
            model.scan();
            QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned(), 10000);
            model.choose(int(PostureLevel::Safer));
            if (state == u"applying") {
                model.setIsApplying(true);
                model.setProgress(QStringLiteral("Applying 4 system settings…"));
            } else if (state == u"failed-apply") {
                model.setStatusMessage(QStringLiteral("Cancelled. Nothing was changed."));
            }
        }
        ScreenHarness harness;
        QVERIFY(harness.load("security/SecurityLevelView.qml",
                             {{"vm", QVariant::fromValue(&model)}}, size));
        harness.settle();
        QVERIFY(!harness.savePng(QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        if (state == u"safer-selected")
            QVERIFY(shown(harness, "walkThroughButton"));
        if (state == u"failed-apply")
            QVERIFY(shown(harness, "statusBanner"));
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), 10000);
        model.setIsApplying(false);
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Each sheet at the smallest window and the largest text, including a manual step of the
    // walk-through.
    void sheetsAtSmallSize_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("level");
        QTest::newRow("posture-preflight-small-huge-text") << "preflight" << 3;
        QTest::newRow("posture-preflight-extreme-small-huge-text") << "preflight" << 4;
        QTest::newRow("posture-explainer-small-huge-text") << "explain-lockdown" << 3;
        QTest::newRow("posture-wizard-small-huge-text") << "wizard" << 2;
    }

    void sheetsAtSmallSize()
    {
        QFETCH(QString, sheet);
        QFETCH(int, level);
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        PostureModel model(std::make_shared<Recorder>());
        model.setCatalogueBuilder([] { return catalogue(atSafe()); });
        model.setControlList(catalogue(atSafe()));
        model.setHasScanned(true);
        ScreenHarness harness;
        QVERIFY(harness.load("security/SecurityLevelView.qml",
                             {{"vm", QVariant::fromValue(&model)}}, QSize(980, 640)));
        model.choose(level);
        model.setSheet(sheet);
        harness.settle();
        if (sheet == u"wizard") {
            // Past the automatic step to the first setting changed by hand.
            QVERIFY(clickItem(harness.window(), shown(harness, "wizardNextButton")));
            QTRY_VERIFY(!model.isApplying() && shown(harness, "wizardOutcome"));
            QVERIFY(clickItem(harness.window(), shown(harness, "wizardNextButton")));
            QTRY_VERIFY(shown(harness, "wizardOpenButton"));
            harness.settle();
        }
        QVERIFY(!harness.savePng(QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void preflightAndExplainer()
    {
        TempHome home;
        auto recorder = std::make_shared<Recorder>();
        PostureModel model(recorder);
        model.setCatalogueBuilder([] { return catalogue(atSafe()); });
        model.setControlList(catalogue(atSafe()));
        model.setHasScanned(true);
        ScreenHarness harness;
        QVERIFY(harness.load("security/SecurityLevelView.qml",
                             {{"vm", QVariant::fromValue(&model)}}, QSize(1100, 900)));
        model.choose(int(PostureLevel::Safest));
        model.setSheet(QStringLiteral("preflight"));
        harness.settle();
        QVERIFY(!harness.savePng("posture-preflight").isEmpty());
        auto notice = shown(harness, "leftOffNotice");
        QVERIFY(notice);
        QCOMPARE(notice->property("text").toString(),
                 QStringLiteral("5 settings are left off until you read about them"));
        QVERIFY(!harness.savePng("posture-preflight").isEmpty());

        // Reading an explainer and accepting it includes the control.
        QVERIFY(clickItem(harness.window(), shown(harness, "readFirstButton")));
        QTRY_VERIFY(shown(harness, "understandButton"));
        harness.settle();
        QVERIFY(!harness.savePng("posture-explainer").isEmpty());
        QVERIFY(clickItem(harness.window(), shown(harness, "understandButton")));
        QTRY_COMPARE(model.acknowledged().size(), 1);
        QTRY_COMPARE(shown(harness, "leftOffNotice")->property("text").toString(),
                     QStringLiteral("4 settings are left off until you read about them"));

        // Apply hands over to the walk-through.
        QVERIFY(clickItem(harness.window(), shown(harness, "applyButton")));
        QTRY_COMPARE(model.sheet(), QStringLiteral("wizard"));
        QTRY_VERIFY(shown(harness, "wizardNextButton"));
        harness.settle();
        QVERIFY(!harness.savePng("posture-wizard").isEmpty());
        QVERIFY(clickItem(harness.window(), shown(harness, "wizardCloseButton")));
        QTRY_VERIFY(model.sheet().isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Scrolling the page in the window leaves the Back bar above it as it was: nothing
    // scrolled away is drawn over it, on the raster renderer that only repaints what changed.
    void scrollsUnderTheBackBarWithoutDrawingOnIt()
    {
        TempHome home;
        AppModel app;
        app.posture()->setCatalogueBuilder([] { return catalogue(atSafe()); });
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::Protection);
        QTRY_VERIFY_WITH_TIMEOUT(app.posture()->hasScanned() && !app.posture()->isScanning(),
                                 10000);
        harness.settle();
        auto *page = qobject_cast<QQuickItem *>(shown(harness, "securityLevelPage"));
        QVERIFY(page);
        const QPointF top = page->mapToScene(QPointF(0, 0));
        // The bar with the Back button, just above the page.
        const QRect bar(int(top.x()), int(top.y()) - 40, int(page->width()), 36);
        const QImage before = harness.grab().copy(bar);
        for (qreal y = 3.5; y <= 300; y += 9.25) {
            page->setProperty("contentY", y);
            harness.settle(0);
            (void)harness.grab();
        }
        QCOMPARE(harness.grab().copy(bar), before);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Reached the way a user does: the Security Level route in the real window.
    void inTheWindow()
    {
        TempHome home;
        QStringList adminCommands;
        setAdminBackendForTesting([&adminCommands](const QString &command) {
            adminCommands.append(command);
            return ShellResult{0, QString()};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        AppModel app;
        app.posture()->setCatalogueBuilder([] { return catalogue(atSafe()); });
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(1200, 800)));
        app.open(Module::Protection);
        QTRY_VERIFY_WITH_TIMEOUT(app.posture()->hasScanned() && !app.posture()->isScanning(),
                                 10000);
        // Every control gets its card, the later ones a little after the page.
        const auto everyRowMade = [&] {
            for (const PostureControl &control : app.posture()->controlList()) {
                if (!findShownByProperty(harness.window(), "objectName",
                                         QStringLiteral("controlRow-") + control.id))
                    return false;
            }
            return !app.posture()->controlList().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(everyRowMade(), kTryLimitMs);
        harness.settle();
        QCOMPARE(app.posture()->currentLevel(), PostureLevel::Safe);
        // A re-check that finds a setting changed updates its card in place, and keeps the
        // others (and the page's scroll) instead of building every card again; then back.
        const QString lastId = app.posture()->controlList().constLast().id;
        const QPointer<QObject> lastRow(findShownByProperty(
            harness.window(), "objectName", QStringLiteral("controlRow-") + lastId));
        QVERIFY(lastRow);
        const QString before = lastRow->property("status").toString();
        QHash<QString, Status> turnedOn = atSafe();
        turnedOn.insert(lastId, Status::On);
        const auto recheck = [&](const QHash<QString, Status> &statuses, const QString &shows) {
            app.posture()->setCatalogueBuilder([statuses] { return catalogue(statuses); });
            app.posture()->scan();
            QTRY_VERIFY_WITH_TIMEOUT(!app.posture()->isScanning(), 10000);
            QVERIFY(lastRow);
            QCOMPARE(lastRow->property("status").toString(), shows);
        };
        recheck(turnedOn, QStringLiteral("on"));
        recheck(atSafe(), before);
        if (QTest::currentTestFailed())
            return;
        harness.settle();
        QCOMPARE(app.posture()->selected(), PostureLevel::Safe);

        QVERIFY(clickItem(harness.window(), shown(harness, "levelCard-2")));
        QTRY_COMPARE(app.posture()->selected(), PostureLevel::Safer);
        QVERIFY(clickItem(harness.window(), shown(harness, "seeAllButton")));
        QTRY_VERIFY(shown(harness, "applyButton"));
        QVERIFY(clickItem(harness.window(), shown(harness, "cancelButton")));
        QTRY_VERIFY(app.posture()->sheet().isEmpty());
        // Escape cancels the sheet as soon as it opens, before anything in it was clicked.
        QVERIFY(clickItem(harness.window(), shown(harness, "seeAllButton")));
        QTRY_VERIFY(shown(harness, "applyButton"));
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(app.posture()->sheet().isEmpty());
        QTRY_VERIFY(!shown(harness, "applyButton"));

        QVERIFY(clickItem(harness.window(), shown(harness, "walkThroughButton")));
        QTRY_VERIFY(shown(harness, "wizardNextButton"));
        QVERIFY(clickItem(harness.window(), shown(harness, "wizardNextButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!app.posture()->isApplying(), 10000);
        // Off macOS the shipped executor changes nothing and says so.
        QTRY_VERIFY(shown(harness, "wizardOutcome"));
        QVERIFY(adminCommands.isEmpty() || AdminShellExecutor::onMacOS());
        QVERIFY(clickItem(harness.window(), shown(harness, "wizardCloseButton")));
        QTRY_VERIFY(app.posture()->sheet().isEmpty());
        QTRY_VERIFY(shown(harness, "statusBanner"));
        harness.settle();
        QVERIFY(!harness.savePng("security-level-window-banner").isEmpty());
        QVERIFY(clickItem(harness.window(), shown(harness, "dismissButton")));
        QTRY_VERIFY(app.posture()->statusMessage().isEmpty());

        // A control's explainer opens over the window and closes again, twice, without a
        // word from QML (the harness fails the test on any).
        for (int time = 0; time < 2; ++time) {
            auto explain = shown(harness, "explainButton");
            QVERIFY(explain);
            QVERIFY(ScreenQuery::scrollIntoView(explain));
            harness.settle();
            QVERIFY(clickItem(harness.window(), explain));
            QTRY_VERIFY(shown(harness, "closeButton"));
            harness.settle();
            QVERIFY(clickItem(harness.window(), shown(harness, "closeButton")));
            QTRY_VERIFY(app.posture()->sheet().isEmpty());
            harness.settle();
        }

        // "Open" has no System Settings to open here, and says so instead of doing nothing.
        auto open = shown(harness, "openButton");
        QVERIFY(ScreenQuery::scrollIntoView(open));
        harness.settle();
        QVERIFY(clickItem(harness.window(), open));
        QTRY_VERIFY(shown(harness, "statusText")
                        ->property("text")
                        .toString()
                        .contains(QStringLiteral("there is none on this computer")));

        harness.settle();
        auto advanced = shown(harness, "advancedToggle");
        QVERIFY(ScreenQuery::scrollIntoView(advanced));
        harness.settle();
        QVERIFY(clickItem(harness.window(), advanced));
        QTRY_VERIFY(shown(harness, "checkAgainButton"));
        QVERIFY(ScreenQuery::scrollIntoView(advanced));
        harness.settle();
        QVERIFY(!harness.savePng("security-level-window").isEmpty());
        setAdminBackendForTesting({});
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestSecurityLevelView)
#include "tst_SecurityLevelView.moc"
