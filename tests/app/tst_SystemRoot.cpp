#include "DuplicateFinder.h"
#include "InspectorModel.h"
#include "InstalledApp.h"
#include "LargeFilesScanner.h"
#include "LeftoversSearch.h"
#include "OrphansScanner.h"
#include "PermissionsModel.h"
#include "PrivacyScanner.h"
#include "ScanTargets.h"
#include "SourceScan.h"
#include "StartupItemsScanner.h"
#include "SystemJunkScanner.h"
#include "SystemRoot.h"
#include "TempHome.h"
#include "TraceSearch.h"

#include <QDir>
#include <QtTest>

namespace {

// Whether path lies inside root (or is it).
bool isInside(const QString &path, const QString &root)
{
    const QString clean = QDir::cleanPath(path);
    const QString top = QDir::cleanPath(root);
    return clean == top || clean.startsWith(top + u'/');
}

} // namespace

// A test never reads the machine's own folders: what another program left in /Library made
// the deep clean find a third row. The app reads them through one helper (systemRootPath),
// which tests point at a tree of their own, as they point HOME at a home of their own.
class TestSystemRoot : public QObject
{
    Q_OBJECT

private slots:
    // Every literal that names a fixed system folder is handed to systemRootPath() (or joined
    // to a root given as a parameter), so no place reads the machine's folder in a test. The
    // few literals that name such a folder without reading it are listed with why.
    void everySystemFolderComesFromTheRoot()
    {
        static const QRegularExpression literal(QStringLiteral(
            "(?<!\\+ )(?<!systemRootPath\\()QStringLiteral\\(\"/"
            "(Library|Applications|System|private|var|Users|etc)(/|\")"));
        // file, then the literal's start: why it reads nothing.
        static const QList<QPair<QString, QString>> readsNothing{
            // Sample rows the screenshot catalogue shows.
            {QStringLiteral("developer/ShotCatalogue.cpp"), QStringLiteral("\"/")},
            // Parts of a path being judged (contains, endsWith), not a folder read.
            {QStringLiteral("wipe/WipeRecords.cpp"),
             QStringLiteral("\"/Library/Mobile Documents/")},
            {QStringLiteral("media/PicturesModel.cpp"), QStringLiteral("\"/Library/Caches\"")},
            // Prefixes that say a launch item's program belongs to the system.
            {QStringLiteral("malware/ScanTargets.cpp"), QStringLiteral("\"/System/\"")},
            // A tool's own path in the command line that runs it.
            {QStringLiteral("scan/TuneUpTasks.cpp"),
             QStringLiteral("\"/System/Library/Frameworks/")},
            {QStringLiteral("security/PostureCommands.cpp"), QStringLiteral("\"/")},
            // The hosts row's shown name (the file read is the roots' hostsFile).
            {QStringLiteral("apps/TraceSearch.cpp"), QStringLiteral("\"/etc/hosts\"),")},
            // Suffixes joined to a root the caller gives (systemRoot + kTccPath).
            {QStringLiteral("privacy/PermissionGrants.cpp"), QStringLiteral("\"/Library/")},
            {QStringLiteral("privacy/PrivacyModel.cpp"), QStringLiteral("\"/var/log/")},
        };
        const QStringList faults = linesNotExcepted(
            sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, literal),
            readsNothing);
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("a system folder read from the machine itself, not "
                                           "through systemRootPath():\n") +
                            faults.join(u'\n')));
    }

    // In a test, every machine-wide place the app's walks start from lies inside the test's
    // own system root, never on the machine's.
    void aTestsWalksStayInItsOwnRoot()
    {
        TempHome home;
        const QString root = home.systemRoot();
        QVERIFY(!root.isEmpty());
        QCOMPARE(systemRoot(), QDir::cleanPath(root));
        QStringList places;
        places << SystemJunkRoots::current().systemLibrary;
        for (const LaunchFolder &folder : StartupRoots::current().folders)
            if (folder.system)
                places << folder.path;
        for (const QString &folder : OrphansRoots::current().applicationFolders)
            if (!isInside(folder, home.path()))
                places << folder;
        const MalwareScanRoots malware = MalwareScanRoots::current();
        places << malware.launchDaemons << malware.launchAgents;
        const TraceRoots trace = TraceRoots::current();
        for (const QString &folder : trace.fileRoots)
            if (!isInside(folder, home.path()))
                places << folder;
        places << trace.systemLaunchFolders << trace.hostsFile;
        const LeftoversRoots leftovers = LeftoversRoots::current();
        places << leftovers.systemFolders << leftovers.systemLaunchFolders;
        places << LargeFilesRoots::current().shared << DuplicateRoots::current().shared;
        places << PrivacyScanner::Roots::current().system;
        for (const QString &folder : InstalledApp::applicationFolders())
            if (!isInside(folder, home.path()))
                places << folder;
        for (const InspectorRoot &inspected : InspectorModel::roots())
            if (!isInside(inspected.path, home.path()))
                places << inspected.path;
        places << PermissionsModel::fullDiskAccessCandidates(home.path()).first();
        for (const QString &place : std::as_const(places))
            QVERIFY2(isInside(place, root),
                     qPrintable(place + QStringLiteral(" is outside ") + root));
        // Outside a test the same places are the machine's own.
        {
            const QByteArray set = qgetenv(kSystemRootVariable);
            qunsetenv(kSystemRootVariable);
            const QString machine = SystemJunkRoots::current().systemLibrary;
            qputenv(kSystemRootVariable, set);
            QCOMPARE(machine, QStringLiteral("/Library"));
        }
    }

    // A /Library/Logs on the machine is not what a test's deep clean finds; one made in the
    // test's own root is.
    void theDeepCleanReadsTheTestsOwnLibrary()
    {
        TempHome home;
        const auto systemLogs = [] {
            QStringList found;
            for (const ScanItem &item : scanSystemJunk())
                if (item.title == u"System logs (admin)")
                    found << item.pathText();
            return found;
        };
        QVERIFY2(systemLogs().isEmpty(), qPrintable(systemLogs().join(u'\n')));
        home.writeSystemFile(QStringLiteral("/Library/Logs/made-here.log"), QByteArray(4096, 'x'));
        QCOMPARE(systemLogs(), QStringList{home.systemRoot() + QStringLiteral("/Library/Logs")});
    }
};

QTEST_GUILESS_MAIN(TestSystemRoot)
#include "tst_SystemRoot.moc"
