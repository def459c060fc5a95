#include "ProcessModel.h"
#include "TempHome.h"

#include <QSet>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace RunningApps;

namespace {

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

// A stand-in system: the listed apps, which of them hang, and what quitting answers.
struct FakeSystem
{
    QList<Listed> apps;
    QSet<qint32> hanging;
    QSet<qint32> gone;
    QSet<qint32> refusing;
    bool trusted = true;
    bool canRequest = true;
    std::shared_ptr<std::atomic<bool>> probedOnGuiThread =
        std::make_shared<std::atomic<bool>>(false);
    QList<qint32> killed;

    Platform platform()
    {
        Platform p;
        p.listApps = [this] { return apps; };
        p.isTrusted = [this] { return trusted; };
        auto onGui = probedOnGuiThread;
        auto hang = hanging;
        p.probe = [onGui, hang](qint32 pid) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                *onGui = true;
            if (hang.contains(pid)) {
                // What a frozen app costs: the question's whole time-out.
                QThread::msleep(50);
                return Answer::NoAnswer;
            }
            return pid == 3 ? Answer::Failed : Answer::Answered;
        };
        auto outcome = [this](qint32 pid) {
            if (gone.contains(pid))
                return Outcome::Gone;
            if (refusing.contains(pid))
                return Outcome::Refused;
            killed << pid;
            return Outcome::Done;
        };
        p.terminate = [outcome](qint32 pid, const QString &) { return outcome(pid); };
        p.forceTerminate = [outcome](qint32 pid, const QString &) { return outcome(pid); };
        if (canRequest)
            p.requestAccess = [] {};
        return p;
    }
};

QStringList namesOf(const QList<RunningApp> &apps)
{
    QStringList names;
    for (const RunningApp &app : apps)
        names << app.name;
    return names;
}

} // namespace

class TestProcessModel : public QObject
{
    Q_OBJECT

private slots:
    void refreshJoinsFiguresAndSortsByName()
    {
        TempHome home;
        home.installScript("ps", "#!/bin/sh\nprintf '  1 2.5 100\\n2 x 5\\n3 0.01 1\\n'\n");
        FakeSystem system;
        system.apps = {{1, "beta", std::nullopt},
                       {2, "Alpha", QString("org.alpha")},
                       {3, "", std::nullopt},
                       {4, "", QString("org.gamma")}};
        const QList<RunningApp> apps = ProcessModel::refresh(system.platform());
        QCOMPARE(namesOf(apps), QStringList({"Alpha", "beta", "org.gamma", "Unknown"}));
        QCOMPARE(apps.at(1).cpu, 2.5);
        QCOMPARE(apps.at(1).memory, 100 * 1024);
        QCOMPARE(apps.at(0).memory, 0); // a malformed line gives nothing
        QVERIFY(!apps.at(3).bundleID);
        for (const RunningApp &app : apps)
            QVERIFY(!app.responding);
    }

    void statusFollowsResponsiveness_data()
    {
        QTest::addColumn<bool>("canRequest");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QList<qint32>>("hanging");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("frozen");
        QTest::newRow("no permission to ask for")
            << false << false << QList<qint32>{1} << "Frozen apps can't be spotted on this system."
            << 0;
        QTest::newRow("untrusted")
            << true << false << QList<qint32>{1}
            << "Turn on Accessibility to spot apps that have stopped responding." << 0;
        QTest::newRow("all answer")
            << true << true << QList<qint32>{} << "Everything is responding." << 0;
        QTest::newRow("one frozen")
            << true << true << QList<qint32>{2} << "1 app is not responding." << 1;
        QTest::newRow("three frozen")
            << true << true << QList<qint32>{1, 2, 4} << "3 apps are not responding." << 3;
    }

    void statusFollowsResponsiveness()
    {
        QFETCH(bool, canRequest);
        QFETCH(bool, trusted);
        QFETCH(QList<qint32>, hanging);
        QFETCH(QString, status);
        QFETCH(int, frozen);
        TempHome home;
        FakeSystem system;
        system.trusted = trusted;
        system.canRequest = canRequest;
        system.hanging = QSet<qint32>(hanging.cbegin(), hanging.cend());
        system.apps = {{1, "A", {}}, {2, "B", {}}, {3, "C", {}}, {4, "D", {}}};
        ProcessModel model;
        model.setPlatform(system.platform());
        // The questions wait on a worker: the window keeps drawing meanwhile.
        const QFuture<void> scanned = model.scan();
        QVERIFY(model.isScanning());
        QVERIFY(waitFor(scanned));
        QCOMPARE(model.status(), status);
        QCOMPARE(model.frozenApps().size(), frozen);
        QVERIFY(model.hasScanned());
        QVERIFY(!model.isScanning());
        QVERIFY(!*system.probedOnGuiThread);
        // A failed question other than a time-out counts as answering.
        if (trusted)
            QCOMPARE(model.apps().at(2).responding, std::optional<bool>(true));
    }

    void quitAndForceQuit()
    {
        TempHome home;
        FakeSystem system;
        system.apps = {{1, "Editor", {}}, {2, "Gone", {}}, {3, "Stubborn", {}}};
        system.gone = {2};
        system.refusing = {3};
        ProcessModel model;
        model.setPlatform(system.platform());
        QVERIFY(waitFor(model.scan()));
        QVERIFY(model.quit(1));
        QCOMPARE(model.status(), QString("Asked Editor to quit."));
        QVERIFY(!model.quit(2));
        QCOMPARE(model.status(), QString("Asked Editor to quit."));
        QVERIFY(!model.quit(3));
        QCOMPARE(model.status(), QString("Stubborn refused to quit."));
        QVERIFY(model.forceQuit(1));
        QCOMPARE(model.status(), QString("Force quit Editor."));
        QVERIFY(!model.forceQuit(3));
        QCOMPARE(model.status(), QString("Could not force quit Stubborn."));
        QVERIFY(!model.quit(42));
    }

    void forceQuitAllCountsWhatEnded()
    {
        TempHome home;
        FakeSystem system;
        system.apps = {{1, "Hung", {}}, {2, "Exited", {}}, {3, "Refuses", {}}, {4, "Fine", {}}};
        system.hanging = {1, 2, 3};
        system.gone = {2};
        system.refusing = {3};
        ProcessModel model;
        model.setPlatform(system.platform());
        QVERIFY(waitFor(model.forceQuitAllFrozen())); // nothing frozen yet: nothing happens
        QVERIFY(!model.hasScanned());
        QVERIFY(waitFor(model.scan()));
        QCOMPARE(model.frozenApps().size(), 3);
        QVERIFY(waitFor(model.forceQuitAllFrozen()));
        QCOMPARE(system.killed, QList<qint32>({1}));
        QCOMPARE(model.status(), QString("Force quit 2 unresponsive apps."));
    }
};

QTEST_GUILESS_MAIN(TestProcessModel)
#include "tst_ProcessModel.moc"
