#include "ScanListCatalogue.h"

#include "AICachesScanner.h"
#include "OrphansScanner.h"
#include "DevToolsScanner.h"
#include "DuplicateFinder.h"
#include "HomebrewMaintenance.h"
#include "LargeFilesScanner.h"
#include "ProjectCachesScanner.h"
#include "Sorvick.h"
#include "PrivacyScanner.h"
#include "ReceiptsScanner.h"
#include "ScannerSupport.h"
#include "StartupItemsScanner.h"
#include "SystemJunkScanner.h"
#include "SystemWords.h"
#include "TuneUpTasks.h"
#include "WorkPool.h"

#include <QtConcurrent>

namespace {

QFuture<QList<ScanItem>> noRows(const ScanOptionsMap &)
{
    return QtFuture::makeReadyFuture(QList<ScanItem>());
}

// A scanner that ignores the options and does its blocking walk off the GUI thread.
template<typename Scan> ScanListModel::Scanner offThread(Scan scan)
{
    return [scan](const ScanOptionsMap &) { return QtConcurrent::run(workPool(), scan); };
}

} // namespace

namespace ScanLists {

ScanListProfile profile(Module module)
{
    switch (module) {
    case Module::Orphans:
        return {QStringLiteral("Folders and preference files in your Library whose app "
                               "is no longer installed. Nothing is ticked for you: look "
                               "through them and tick what you recognise."),
                {}};
    case Module::Receipts:
        return {onThisSystem(QStringLiteral("Receipts macOS keeps for installer packages. "),
                             QStringLiteral("Receipts kept for installer packages. ")) +
                    QStringLiteral("Forgetting one does not delete files; it only stops the "
                                   "installer tracking them. Needs your password."),
                {}};
    case Module::Services:
        return {QStringLiteral("Things that start on their own: launch agents, daemons "
                               "and login items. Ones whose program is missing are "
                               "ticked; the rest are yours to decide."),
                {}};
    case Module::Homebrew:
        return {QStringLiteral("Outdated packages, download cache and unused "
                               "dependencies. Uninstalls are listed but never ticked "
                               "for you."),
                {},
                QStringLiteral("Run")};
    case Module::DevCaches:
        return {QStringLiteral(
                    "Build output, caches, logs and environments inside ~/Documents/GitHub "
                    "that your tools rebuild on demand. Anything git tracks is never listed."),
                {{QStringLiteral("global"), QStringLiteral("Include global caches"), true},
                 {QStringLiteral("keepEnvs"), QStringLiteral("Keep node_modules & venvs"), false}}};
    case Module::DevTools:
        return {onThisSystem(QStringLiteral("Caches kept by Xcode, simulators, package "
                                            "managers and test tooling. "),
                             QStringLiteral("Caches kept by package managers and test tooling. ")) +
                    QStringLiteral("Ticked items are re-downloaded or rebuilt automatically; "
                                   "the rest take real time to restore."),
                {}};
    case Module::Ai:
        return {QStringLiteral("Every model download and AI framework cache on this ") +
                    onThisSystem(QStringLiteral("Mac"), QStringLiteral("computer")) +
                    QStringLiteral(", with when it was last used. Caches are ticked; model "
                                   "weights are shown so you can decide."),
                {{QStringLiteral("staleOnly"), QStringLiteral("Only unused for 90+ days"), false}}};
    case Module::System:
        return {onThisSystem(QStringLiteral("A whole-Mac sweep"),
                             QStringLiteral("A whole-system sweep")) +
                    QStringLiteral(" beyond your projects: application and system caches, "
                                   "logs and crash reports, saved window state, Mail downloads, "
                                   "iPhone/iPad backups stored on this ") +
                    onThisSystem(QStringLiteral("Mac"), QStringLiteral("computer")) +
                    QStringLiteral(", and stale installers. Caches and logs are ticked; "
                                   "anything holding your data is left for you."),
                {}};
    case Module::LargeFiles:
        return {QStringLiteral("The biggest files in your personal folders (") +
                    onThisSystem(QStringLiteral("Downloads, Documents, Desktop, Movies, Music, "
                                                "Pictures"),
                                 QStringLiteral("Downloads, Documents, Desktop, Movies and "
                                                "Videos, Music, Pictures, by the names this "
                                                "computer gives them")) +
                    QStringLiteral("). Review and remove what you no longer need. Nothing is "
                                   "ticked for you."),
                {}};
    case Module::TuneUp:
        return {onThisSystem(QStringLiteral("One-click fixes for common macOS annoyances "),
                             QStringLiteral("One-click fixes for common annoyances ")) +
                    QStringLiteral("and to free resources. None of these delete your files."),
                {},
                QStringLiteral("Run")};
    case Module::Duplicates:
        return {QStringLiteral("Exact duplicate files in your personal folders, "
                               "confirmed by content hash. One copy of each set is "
                               "kept; the extra copies are offered for removal."),
                {}};
    case Module::SiriAI:
        return {QStringLiteral("Everything Siri, dictation and Apple Intelligence keep on this ") +
                    onThisSystem(QStringLiteral("Mac"), QStringLiteral("computer")) +
                    QStringLiteral(", gathered in one place. See what's stored and clear what "
                                   "you want gone. Nothing is ticked for you."),
                {}};
    default:
        return {};
    }
}

ScanListModel::Scanner scanner(Module module)
{
    switch (module) {
    case Module::System:
        return offThread([] { return scanSystemJunk(); });
    case Module::Orphans:
        return offThread([] { return scanOrphans(); });
    case Module::Receipts:
        return offThread([] { return scanReceipts(); });
    case Module::Services:
        return offThread([] { return scanStartupItems(); });
    case Module::TuneUp:
        return offThread([] { return tuneUpTasks(); });
    case Module::Ai:
        return [](const ScanOptionsMap &options) {
            const bool staleOnly = options.value(QStringLiteral("staleOnly"), false);
            return QtConcurrent::run(workPool(), [staleOnly] { return scanAICaches(staleOnly); });
        };
    case Module::DevCaches:
        // The script's lines arrive on the launcher's thread; nothing blocks here.
        return scanProjectCaches;
    case Module::DevTools:
        return offThread([] { return DevToolsScanner::scan(); });
    case Module::Homebrew:
        return offThread([] { return Homebrew::scanItems(); });
    case Module::SiriAI:
        return offThread([] { return PrivacyScanner::items(PrivacyScanner::siriAISources()); });
    case Module::LargeFiles:
        return offThread([] { return scanLargeFiles(100); });
    case Module::Duplicates:
        // Hashing can take minutes: a cancelled future ends the search early.
        return [](const ScanOptionsMap &) {
            return QtConcurrent::run(workPool(), [](QPromise<QList<ScanItem>> &promise) {
                promise.addResult(scanDuplicates(200, DuplicateRoots::current(),
                                                 [&promise] { return promise.isCanceled(); }));
            });
        };
    default:
        return noRows;
    }
}

ScanListModel::Availability availability(Module module)
{
    switch (module) {
    case Module::DevCaches:
        return sorvickScriptProblem;
    case Module::Receipts:
        return [] {
            return missingToolProblem(QStringLiteral("pkgutil"),
                                      QStringLiteral("installer receipts"));
        };
    case Module::Services:
        return [] {
            return missingToolProblem(QStringLiteral("launchctl"),
                                      QStringLiteral("launch agents, daemons and login items"));
        };
    case Module::SiriAI:
        return [] { return PrivacyScanner::siriAIUnavailable(); };
    case Module::TuneUp:
        return [] {
            const QStringList tools = tuneUpTools();
            for (const QString &tool : tools) {
                if (shellFindsTool(tool))
                    return QString();
            }
            return QStringLiteral("These fixes use macOS tools (") +
                   tools.join(QStringLiteral(", ")) +
                   QStringLiteral(") that are not available on this system.");
        };
    default:
        return {};
    }
}

} // namespace ScanLists
