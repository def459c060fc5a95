#include "FlaggedWork.h"
#include "SourceScan.h"

#include <QRegularExpression>
#include <QtTest>

// Rules over every source, so a new tool can't slip past them: a tool that says it is mid-task
// puts its runs in the record of running work (which quitting asks about and stops), named as
// the user knows them; and no follow-up of a future is attached outside the helper whose chains
// end every run they belong to when a step fails.
class TestRunningWorkRules : public QObject
{
    Q_OBJECT

private slots:
    // Each class with a work flag (isBusy, isScanning, ...) registers its runs, with a name and
    // a stop, in the record of running work, or only reads: those are recorded without asking
    // by their flag alone (a relaunch waits for them, a quit may cut them off). Each reader is
    // listed with what it does.
    void everyToolThatChangesThingsRecordsItsRuns()
    {
        const QMap<QString, QString> readers = {
            {QStringLiteral("ProcessModel"),
             QStringLiteral("lists running apps; a quit or force quit is one signal")},
            {QStringLiteral("TraceSearchModel"),
             QStringLiteral("searches; what it removes, its results list cleans")},
            {QStringLiteral("UninstallerModel"),
             QStringLiteral("inspects apps; what it removes, its lists clean")},
            {QStringLiteral("OverviewModel"),
             QStringLiteral("Smart Scan reads; Smart Clean is its lists' cleans")},
            {QStringLiteral("InspectorModel"),
             QStringLiteral("lists and reads files; a move to the Trash is one move")},
            {QStringLiteral("GeoModel"), QStringLiteral("reads where photos were taken")},
            {QStringLiteral("WatchRecoveryModel"), QStringLiteral("reads watch backups")},
            {QStringLiteral("DrivesModel"),
             QStringLiteral("lists drives; an eject is one command")},
            {QStringLiteral("StorageModel"), QStringLiteral("measures folders")},
        };
        static const QRegularExpression flag(QStringLiteral("Q_PROPERTY\\(\\s*bool\\s+(\\w+)"));
        const auto sources = appSources({QStringLiteral("*.h"), QStringLiteral("*.cpp")});
        QStringList faults;
        QStringList readersSeen;
        for (const auto &[path, text] : sources) {
            if (!path.endsWith(QStringLiteral(".h")))
                continue;
            bool works = false;
            auto match = flag.globalMatch(text);
            while (match.hasNext()) {
                if (FlaggedWork::isWorkFlag(match.next().captured(1).toLatin1()))
                    works = true;
            }
            if (!works)
                continue;
            const QString name = path.section(u'/', -1).chopped(2);
            if (readers.contains(name)) {
                readersSeen << name;
                continue;
            }
            // The class and the files named after it (a model split over several files).
            const bool registers =
                std::any_of(sources.cbegin(), sources.cend(), [&](const auto &s) {
                    return s.first.section(u'/', -1).startsWith(name) &&
                           s.second.contains(QStringLiteral("RunningWork::begin("));
                });
            if (!registers)
                faults << path;
        }
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("work runs that are not in the record of running "
                                           "work (register them, or list what they only read):\n") +
                            faults.join(u'\n')));
        // The list names only readers there are.
        readersSeen.sort();
        QStringList listed = readers.keys();
        listed.sort();
        QCOMPARE(readersSeen, listed);
    }

    // The names quitting says: "A folder backup is running: …". Each begins as the subject of
    // such a sentence does (or is the tool's own name), and is a text of its own, not made from
    // outside text.
    void everyRunIsNamedAsASubject()
    {
        static const QRegularExpression begin(
            QStringLiteral("RunningWork::begin\\(\\s*\\{\\s*([^,]+),"));
        static const QRegularExpression named(
            QStringLiteral("^(QStringLiteral\\(\"(A|An) [^\"]+\"\\)|cleanName\\(\\)|entry|"
                           "QStringLiteral\\(\"A run of \"\\) \\+ m_title)$"));
        QStringList faults;
        for (const auto &[path, text] :
             appSources({QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
            auto match = begin.globalMatch(text);
            while (match.hasNext()) {
                const QString what = match.next().captured(1).trimmed();
                if (!named.match(what).hasMatch())
                    faults << path + QStringLiteral(": ") + what;
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Follow-ups are attached through Continuation's chains alone, whose default failure step
    // ends the run a chain belongs to: a watcher of a future's end elsewhere would leave a run
    // waiting for good when the work fails. The two listed watch streams of results and end
    // on failure themselves.
    void followUpsGoThroughTheChains()
    {
        static const QRegularExpression watcher(
            QStringLiteral("QFutureWatcher<|Continuation::Chain<|\\bChain<[^>]*>\\s*\\("));
        const QStringList faults = linesNotExcepted(
            sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, watcher,
                                {QStringLiteral("services/threads/Continuation.h")}),
            {
                // Its refresh loop's watcher ends the sample whatever became of it.
                {QStringLiteral("dashboard/SystemStatsModel.cpp"),
                 QStringLiteral("new QFutureWatcher<SystemSnapshot>")},
                // Shows each part as it comes, and a failure as the end.
                {QStringLiteral("devices/screen/PlistViewer.h"),
                 QStringLiteral("QFutureWatcher<Shown> m_reading;")},
            });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestRunningWorkRules)
#include "tst_RunningWorkRules.moc"
