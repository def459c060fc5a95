#include "AppSettings.h"
#include "PostureCommands.h"
#include "ProtectionCheck.h"
#include "ProtectionModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findVisibleItem;
using ScreenQuery::itemsNamed;

namespace {

struct Recorder : PostureExecutor
{
    QList<QStringList> runs;
    QFuture<std::optional<QString>> run(const QStringList &commands, bool) override
    {
        runs.append(commands);
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
};

PostureProbes sampleMachine()
{
    PostureProbes probes;
    probes.shell = [](const QString &command) {
        if (command.contains("fdesetup"))
            return QStringLiteral("FileVault is On.");
        if (command.contains("--getglobalstate"))
            return QStringLiteral("Firewall is enabled. (State = 1)");
        if (command.contains("--getstealthmode"))
            return QStringLiteral("Firewall stealth mode is off");
        if (command.contains("csrutil"))
            return QStringLiteral("System Integrity Protection status: enabled.");
        return QString();
    };
    probes.exists = [](const QString &) { return false; };
    probes.sshListener = [] { return QStringLiteral("LISTENING"); };
    return probes;
}

} // namespace

class TestProtectionView : public QObject
{
    Q_OBJECT

private slots:
    void looks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("textScale");
        QTest::newRow("protection") << QSize(900, 1000) << 0;
        QTest::newRow("protection-small-huge-text") << QSize(980, 640) << 4;
    }

    void looks()
    {
        QFETCH(QSize, size);
        QFETCH(int, textScale);
        TempHome home;
        AppSettings::instance()->setTextScale(textScale);
        auto recorder = std::make_shared<Recorder>();
        ProtectionModel model(recorder);
        model.setProbes(sampleMachine());
        ScreenHarness harness;
        QVERIFY(harness.load("security/ProtectionView.qml", {{"vm", QVariant::fromValue(&model)}},
                             size));
        // Shown live, it checks once with the software-update check.
        QTRY_VERIFY_WITH_TIMEOUT(model.hasChecked() && !model.isBusy(), 10000);
        QVERIFY(model.checkedUpdates());
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "advancedChecksButton")));
        harness.settle();
        QCOMPARE(itemsNamed(root, "checkRow").size(), 8);
        QVERIFY(!harness.savePng(QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The advanced checks appear only once "Show advanced checks" is pressed, also where the
    // view starts no check of its own (inside the Security Level screen).
    void advancedChecksOnlyWhenShown_data()
    {
        QTest::addColumn<bool>("renderMode");
        QTest::newRow("own page") << false;
        QTest::newRow("inside another screen") << true;
    }

    void advancedChecksOnlyWhenShown()
    {
        QFETCH(bool, renderMode);
        TempHome home;
        ProtectionModel model(std::make_shared<Recorder>());
        model.setProbes(sampleMachine());
        model.check(true);
        QTRY_VERIFY_WITH_TIMEOUT(model.hasChecked() && !model.isBusy(), 10000);
        qsizetype basic = 0;
        for (const QVariant &check : model.checks())
            basic += check.value<ProtectionCheck>().advanced ? 0 : 1;
        QVERIFY(basic > 0 && basic < model.checks().size());

        ScreenHarness harness;
        QVERIFY(harness.load("security/ProtectionView.qml",
                             {{"vm", QVariant::fromValue(&model)}, {"renderMode", renderMode}},
                             QSize(900, 1000)));
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        auto button = findVisibleItem(root, "advancedChecksButton");
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Show advanced checks"));
        QCOMPARE(itemsNamed(root, "checkRow").size(), basic);
        QVERIFY(clickItem(harness.window(), button));
        QTRY_COMPARE(itemsNamed(root, "checkRow").size(), model.checks().size());
        QCOMPARE(button->property("text").toString(), QStringLiteral("Hide advanced checks"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void switchesAndLockDown()
    {
        TempHome home;
        auto recorder = std::make_shared<Recorder>();
        ProtectionModel model(recorder);
        model.setProbes(sampleMachine());
        ScreenHarness harness;
        QVERIFY(harness.load("security/ProtectionView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(900, 1000)));
        QTRY_VERIFY_WITH_TIMEOUT(model.hasChecked() && !model.isBusy(), 10000);
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "switch-stealth")));
        QTRY_COMPARE(recorder->runs.size(), 1);
        QCOMPARE(recorder->runs.first(),
                 QStringList{postureApplyCommand("stealth", true)->command});
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);

        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "lockDownButton")));
        harness.settle();
        QVERIFY(!harness.savePng("protection-lockdown-confirm").isEmpty());
        auto confirm = ScreenQuery::findShownByProperty(harness.window(), "objectName",
                                                            "confirmLockdownButton");
        QVERIFY(clickItem(harness.window(), confirm));
        QTRY_VERIFY_WITH_TIMEOUT(recorder->runs.size() >= 2 && !model.isLockingDown(), 10000);
        QVERIFY(!model.lockdownStatus().isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestProtectionView)
#include "tst_ProtectionView.moc"
