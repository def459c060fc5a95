#pragma once

#include "ConsoleTail.h"
#include "Homebrew.h"
#include "HomebrewPackage.h"
#include "RunningWork.h"
#include "SystemRoot.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The Homebrew manager behind the Homebrew and browser screens: the installed and outdated
// packages, search, install, remove and update of one package, update of everything and of
// Homebrew itself, with a live progress line while brew runs. GUI thread only.
class BrewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList installed READ installedVariant NOTIFY installedChanged)
    Q_PROPERTY(QVariantList outdated READ outdatedVariant NOTIFY outdatedChanged)
    Q_PROPERTY(QVariantList results READ resultsVariant NOTIFY resultsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    // The package id of the command running, "all", "self", or empty while none runs.
    Q_PROPERTY(QString working READ working NOTIFY workingChanged)
    Q_PROPERTY(bool showOnlyOutdated READ showOnlyOutdated WRITE setShowOnlyOutdated NOTIFY
                   showOnlyOutdatedChanged)
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY progressLineChanged)
    Q_PROPERTY(bool isCompiling READ isCompiling NOTIFY isCompilingChanged)
    Q_PROPERTY(QString brewVersion READ brewVersion NOTIFY brewVersionChanged)
    // Whether Homebrew installs apps (casks) here: on macOS only.
    Q_PROPERTY(bool installsApps READ installsApps CONSTANT)
    // Derived from installed, outdated, showOnlyOutdated and query.
    Q_PROPERTY(QVariantList visibleFormulae READ visibleFormulaeVariant NOTIFY visibleChanged)
    Q_PROPERTY(QVariantList visibleCasks READ visibleCasksVariant NOTIFY visibleChanged)

public:
    using Package = HomebrewPackage;

    explicit BrewModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<Package> &installed() const { return m_installed; }
    void setInstalled(const QList<Package> &packages);
    [[nodiscard]] QVariantList installedVariant() const;
    [[nodiscard]] const QList<Package> &outdated() const { return m_outdated; }
    void setOutdated(const QList<Package> &packages);
    [[nodiscard]] QVariantList outdatedVariant() const;
    [[nodiscard]] const QList<Package> &results() const { return m_results; }
    void setResults(const QList<Package> &packages);
    [[nodiscard]] QVariantList resultsVariant() const;
    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] bool isSearching() const { return m_isSearching; }
    [[nodiscard]] bool hasLoaded() const { return m_hasLoaded; }
    void setHasLoaded(bool value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &status);
    [[nodiscard]] QStringList log() const;
    [[nodiscard]] QString working() const { return m_working; }
    [[nodiscard]] bool showOnlyOutdated() const { return m_showOnlyOutdated; }
    void setShowOnlyOutdated(bool on);
    [[nodiscard]] QString progressLine() const { return m_progressLine; }
    [[nodiscard]] bool isCompiling() const { return m_isCompiling; }
    [[nodiscard]] static bool installsApps() { return Homebrew::casksRunHere(); }
    [[nodiscard]] QString brewVersion() const { return m_brewVersion.value_or(QString()); }
    void setBrewVersion(const std::optional<QString> &version);

    [[nodiscard]] QList<Package> visiblePackages() const;
    [[nodiscard]] QList<Package> visibleFormulae() const;
    [[nodiscard]] QList<Package> visibleCasks() const;
    [[nodiscard]] QVariantList visibleFormulaeVariant() const;
    [[nodiscard]] QVariantList visibleCasksVariant() const;
    Q_INVOKABLE [[nodiscard]] bool isOutdated(const HomebrewPackage &package) const;
    Q_INVOKABLE [[nodiscard]] QString latestVersion(const HomebrewPackage &package) const;
    // Whether Homebrew is found right now, and where it would be installed.
    Q_INVOKABLE [[nodiscard]] static bool brewInstalled();
    Q_INVOKABLE [[nodiscard]] static QString defaultPrefix();

    QFuture<void> load();
    QFuture<void> search();
    QFuture<void> install(const Package &package);
    QFuture<void> uninstall(const Package &package);
    QFuture<void> upgrade(const Package &package);
    QFuture<void> upgradeAll();
    QFuture<void> updateHomebrew();
    // Opens a terminal that runs Homebrew's official installer; the screen asks first.
    Q_INVOKABLE void installHomebrew();

    Q_INVOKABLE void startLoad();
    Q_INVOKABLE void startSearch();
    Q_INVOKABLE void startInstall(const HomebrewPackage &package);
    Q_INVOKABLE void startUninstall(const HomebrewPackage &package);
    Q_INVOKABLE void startUpgrade(const HomebrewPackage &package);
    Q_INVOKABLE void startUpgradeAll();
    Q_INVOKABLE void startUpdateHomebrew();
    Q_INVOKABLE void clearSearch();
    // Applications installed by other means count too: the browser screen looks in the
    // Applications folder (tests point it at a fixture folder).
    void setApplicationsFolder(const QString &folder) { m_applications = folder; }
    Q_INVOKABLE [[nodiscard]] bool isAppInstalled(const QString &appName) const;
    Q_INVOKABLE void openApp(const QString &appName) const;
    // A package of a given cask name, for the browser screen.
    Q_INVOKABLE [[nodiscard]] static HomebrewPackage cask(const QString &name);

    // What a line of brew's output shows: its step text, or none.
    [[nodiscard]] static std::optional<QString> progressText(const QString &line);
    [[nodiscard]] static bool isBuildingFromSource(const QString &line);
    // The two search passes' command lines for a trimmed query.
    [[nodiscard]] static QString searchCommand(const QString &prefix, const QString &query,
                                               Package::Kind kind);
    // The search hits of one pass's output, without headings and installed packages.
    [[nodiscard]] static QList<Package> parseSearch(const QString &output, Package::Kind kind,
                                                    const QList<Package> &installed);
    // The shell text that runs the official installer, and how it is started here.
    [[nodiscard]] static QString installerShellText();
    [[nodiscard]] static QString installerAppleScript();
    [[nodiscard]] static QString installerTerminalCommand();
    // What the status says once the installer's terminal is on its way.
    [[nodiscard]] static QString installerOpeningText();

    // The most lines of one command's output kept in the log, and the most characters they
    // may hold together (within what one line of a console holds).
    static constexpr int kLogLinesPerRun = 400;
    static constexpr qsizetype kLogCharactersPerRun = ConsoleTail::kLongestLine / 2;

    // Replaces the start of the terminal, so tests never open one.
    using TerminalLauncher = std::function<bool(const QString &command)>;
    static void setTerminalLauncherForTesting(TerminalLauncher launcher);

signals:
    void installedChanged();
    void outdatedChanged();
    void resultsChanged();
    void queryChanged();
    void isBusyChanged();
    void isSearchingChanged();
    void hasLoadedChanged();
    void statusChanged();
    void logChanged();
    void workingChanged();
    void showOnlyOutdatedChanged();
    void progressLineChanged();
    void isCompilingChanged();
    void brewVersionChanged();
    void visibleChanged();

private:
    struct RunState;

    // Runs one command that changes the Mac; finishes after the reload that follows it, with
    // whether the command worked.
    QFuture<bool> run(const QString &statusText, const QString &marker,
                      const std::optional<QString> &command);
    void setBusy(bool busy);
    void setSearching(bool searching);
    void setWorking(const QString &marker);
    void setProgressLine(const QString &line);
    void setCompiling(bool compiling);
    void appendLog(const QString &entry);
    void applyProgress(const std::shared_ptr<RunState> &state);

    QList<Package> m_installed;
    QList<Package> m_outdated;
    QList<Package> m_results;
    QString m_query;
    bool m_isBusy = false;
    bool m_isSearching = false;
    bool m_hasLoaded = false;
    QString m_status;
    ConsoleTail m_log; // one entry a command: its line and what it printed
    QString m_working;
    // The command under way, in the record of running work.
    RunningWork::Registration m_commandWork;
    bool m_showOnlyOutdated = false;
    QString m_progressLine;
    bool m_isCompiling = false;
    std::optional<QString> m_brewVersion;
    int m_loads = 0;
    QString m_applications = systemRootPath(QStringLiteral("/Applications"));
};
