#include "AdminCommand.h"
#include "ScanListModel.h"
#include "TempHome.h"
#include "TuneUpTasks.h"

#include <QtConcurrent>
#include <QtTest>

#include <mutex>

namespace {

// The administrator runner, replaced: commands are written down and answered from a table;
// a command not in the table is the password dialog cancelled.
struct FakeAdmin
{
    std::mutex lock;
    QStringList ran;
    QHash<QString, int> statuses;

    FakeAdmin()
    {
        setAdminBackendForTesting([this](const QString &command) {
            std::lock_guard guard(lock);
            ran << command;
            if (!statuses.contains(command))
                return ShellResult{1, QString::fromLatin1(kAdminCancelledText)};
            return ShellResult{statuses.value(command), QString()};
        });
    }
    ~FakeAdmin() { setAdminBackendForTesting({}); }

    QStringList commands()
    {
        std::lock_guard guard(lock);
        return ran;
    }
};

ScanListModel *tuneUpList(QObject *parent)
{
    auto *list = new ScanListModel(
        Module::TuneUp, {}, {},
        [](const ScanOptionsMap &) { return QtConcurrent::run([] { return tuneUpTasks(); }); },
        parent);
    list->setActionVerb("Run");
    return list;
}

const ScanItem &taskWithId(const QList<ScanItem> &tasks, const QString &id)
{
    for (const ScanItem &task : tasks) {
        if (task.id == id)
            return task;
    }
    static const ScanItem none;
    return none;
}

} // namespace

class TestTuneUpTasks : public QObject
{
    Q_OBJECT

private slots:
    void catalogueInItsOrderAndNothingTicked()
    {
        QObject owner;
        ScanListModel *list = tuneUpList(&owner);
        (void)list->scan();
        QTRY_VERIFY(list->hasScanned() && !list->isBusy());
        QCOMPARE(list->itemCount(), 8);
        QCOMPARE(list->selectedCount(), 0);
        QCOMPARE(list->totalBytes(), 0);
        QCOMPARE(list->groups(), QStringList({"Speed", "Network", "Finder", "Search", "Display"}));
        QStringList ids;
        for (const ScanItem &task : list->items()) {
            ids << task.id;
            QVERIFY(!task.path);
            QCOMPARE(task.risk, ScanItem::Risk::Caution);
            QVERIFY(task.isTickable());
        }
        QCOMPARE(ids,
                 QStringList({"tune-memory", "tune-dns", "tune-quicklook", "tune-lsregister",
                              "tune-iconcache", "tune-spotlight", "tune-fonts", "tune-restartui"}));
        const QList<ScanItem> tasks = tuneUpTasks();
        QCOMPARE(taskWithId(tasks, "tune-dns").action, ScanItem::Action::Admin);
        QCOMPARE(taskWithId(tasks, "tune-restartui").command,
                 QStringLiteral("killall Finder; killall Dock; true"));
        QCOMPARE(taskWithId(tasks, "tune-lsregister").title,
                 QStringLiteral("Rebuild the “Open With” list"));
    }

    // purge as the user fails without rights; the retry asks through the password dialog
    // instead of a sudo that has no terminal to ask on.
    void freeMemoryRetriesWithTheAdministratorRunner_data()
    {
        QTest::addColumn<int>("purgeStatus");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QStringList>("adminRan");
        QTest::addColumn<bool>("done");
        QTest::newRow("works as the user") << 0 << false << QStringList() << true;
        QTest::newRow("needs rights, password given") << 1 << true << QStringList{"purge"} << true;
        QTest::newRow("needs rights, dialog cancelled")
            << 1 << false << QStringList{"purge"} << false;
    }
    void freeMemoryRetriesWithTheAdministratorRunner()
    {
        QFETCH(int, purgeStatus);
        QFETCH(bool, password);
        QFETCH(QStringList, adminRan);
        QFETCH(bool, done);
        TempHome home;
        home.installScript("purge", QByteArray("#!/bin/sh\necho 'Unable to purge disk buffers: "
                                               "Operation not permitted'\nexit ") +
                                        QByteArray::number(purgeStatus) + "\n");
        FakeAdmin admin;
        if (password)
            admin.statuses.insert("purge", 0);
        QObject owner;
        ScanListModel *list = tuneUpList(&owner);
        (void)list->scan();
        QTRY_VERIFY(list->hasScanned() && !list->isBusy());
        list->setSelectedList({"tune-memory"});
        (void)list->clean();
        QTRY_VERIFY(!list->isBusy());
        QCOMPARE(admin.commands(), adminRan);
        QCOMPARE(list->itemCount(), done ? 7 : 8);
        QCOMPARE(list->log().first(), QStringLiteral("$ purge"));
        QCOMPARE(list->log().contains("# purge"), !adminRan.isEmpty());
        QCOMPARE(list->status().endsWith("1 failed (see log)"), !done);
    }

    void tasksThatCannotFailSayOnlyThatTheyRan()
    {
        TempHome home;
        home.installScript("killall", "#!/bin/sh\necho \"No matching processes\"\nexit 1\n");
        FakeAdmin admin;
        admin.statuses.insert("mdutil -E / >/dev/null 2>&1; true", 0);
        QObject owner;
        ScanListModel *list = tuneUpList(&owner);
        (void)list->scan();
        QTRY_VERIFY(list->hasScanned() && !list->isBusy());
        // The font task's password is refused; the others still run.
        list->setSelectedList({"tune-spotlight", "tune-fonts", "tune-restartui"});
        (void)list->clean();
        QTRY_VERIFY(!list->isBusy());
        QCOMPARE(list->log(),
                 QStringList({"# mdutil -E / >/dev/null 2>&1; true",
                              "ran (this command does not report whether it worked)",
                              "# atsutil databases -remove >/dev/null 2>&1; true",
                              QString::fromLatin1(kAdminCancelledText),
                              "$ killall Finder; killall Dock; true",
                              "ran (this command does not report whether it worked)"}));
        QCOMPARE(list->itemCount(), 6);
        QCOMPARE(list->status(), QStringLiteral("Reclaimed 0 bytes · 1 failed (see log)"));
        QCOMPARE(list->selectedCount(), 0);
    }
};

QTEST_MAIN(TestTuneUpTasks)
#include "tst_TuneUpTasks.moc"
