#include "BrewModel.h"

#include "ConsoleTail.h"
#include "Continuation.h"
#include "Counted.h"
#include "Homebrew.h"
#include "LaunchError.h"
#include "Shell.h"
#include "VariantList.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <memory>

Q_LOGGING_CATEGORY(lcBrew, "korvane.brew")

namespace {

QString trimmedHorizontal(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

BrewModel::TerminalLauncher &terminalLauncher()
{
    static BrewModel::TerminalLauncher launcher;
    return launcher;
}

// How often a running command's progress reaches the screen: a source build prints
// thousands of lines, and one repaint per line would swamp the GUI thread.
constexpr int kProgressIntervalMs = 100;

} // namespace

// What one command's reader thread shares with the GUI thread.
struct BrewModel::RunState
{
    QMutex mutex;
    ConsoleTail lines; // what a console keeps of the output: a build prints hundreds of MB
    std::optional<QString> progress;
    bool compiling = false;
    bool flushQueued = false;
};

BrewModel::BrewModel(QObject *parent) : QObject(parent) {}

// Properties

QVariantList BrewModel::installedVariant() const
{
    return toVariantList(m_installed);
}

QVariantList BrewModel::outdatedVariant() const
{
    return toVariantList(m_outdated);
}

QVariantList BrewModel::resultsVariant() const
{
    return toVariantList(m_results);
}

void BrewModel::setInstalled(const QList<Package> &packages)
{
    if (m_installed == packages)
        return;
    m_installed = packages;
    emit installedChanged();
    emit visibleChanged();
}

void BrewModel::setOutdated(const QList<Package> &packages)
{
    if (m_outdated == packages)
        return;
    m_outdated = packages;
    emit outdatedChanged();
    emit visibleChanged();
}

void BrewModel::setResults(const QList<Package> &packages)
{
    if (m_results == packages)
        return;
    m_results = packages;
    emit resultsChanged();
}

void BrewModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    emit visibleChanged();
}

void BrewModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void BrewModel::setShowOnlyOutdated(bool on)
{
    if (m_showOnlyOutdated == on)
        return;
    m_showOnlyOutdated = on;
    emit showOnlyOutdatedChanged();
    emit visibleChanged();
}

void BrewModel::setBrewVersion(const std::optional<QString> &version)
{
    if (m_brewVersion == version)
        return;
    m_brewVersion = version;
    emit brewVersionChanged();
}

void BrewModel::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void BrewModel::setSearching(bool searching)
{
    if (m_isSearching == searching)
        return;
    m_isSearching = searching;
    emit isSearchingChanged();
}

void BrewModel::setWorking(const QString &marker)
{
    if (m_working == marker)
        return;
    m_working = marker;
    emit workingChanged();
}

void BrewModel::setProgressLine(const QString &line)
{
    if (m_progressLine == line)
        return;
    m_progressLine = line;
    emit progressLineChanged();
}

void BrewModel::setCompiling(bool compiling)
{
    if (m_isCompiling == compiling)
        return;
    m_isCompiling = compiling;
    emit isCompilingChanged();
}

QStringList BrewModel::log() const
{
    return m_log.shownLines();
}

void BrewModel::appendLog(const QString &entry)
{
    m_log.append(entry);
    emit logChanged();
}

// Derived lists

QList<BrewModel::Package> BrewModel::visiblePackages() const
{
    QList<Package> shown;
    for (const Package &package : m_installed) {
        if (m_showOnlyOutdated && !isOutdated(package))
            continue;
        if (!m_query.isEmpty() && !package.name.contains(m_query, Qt::CaseInsensitive))
            continue;
        shown.append(package);
    }
    return shown;
}

QList<BrewModel::Package> BrewModel::visibleFormulae() const
{
    QList<Package> list = visiblePackages();
    list.removeIf([](const Package &p) { return p.kind != Package::Kind::Formula; });
    return list;
}

QList<BrewModel::Package> BrewModel::visibleCasks() const
{
    QList<Package> list = visiblePackages();
    list.removeIf([](const Package &p) { return p.kind != Package::Kind::Cask; });
    return list;
}

QVariantList BrewModel::visibleFormulaeVariant() const
{
    return toVariantList(visibleFormulae());
}

QVariantList BrewModel::visibleCasksVariant() const
{
    return toVariantList(visibleCasks());
}

bool BrewModel::isOutdated(const HomebrewPackage &package) const
{
    return std::any_of(m_outdated.cbegin(), m_outdated.cend(), [&](const Package &p) {
        return p.name == package.name && p.kind == package.kind;
    });
}

QString BrewModel::latestVersion(const HomebrewPackage &package) const
{
    for (const Package &p : m_outdated) {
        if (p.name == package.name && p.kind == package.kind)
            return p.latestText();
    }
    return {};
}

bool BrewModel::brewInstalled()
{
    return Homebrew::brewPath().has_value();
}

QString BrewModel::defaultPrefix()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("/opt/homebrew");
#else
    return QStringLiteral("/home/linuxbrew/.linuxbrew");
#endif
}

bool BrewModel::isAppInstalled(const QString &appName) const
{
    return QFileInfo::exists(m_applications + u'/' + appName + QStringLiteral(".app"));
}

void BrewModel::openApp(const QString &appName) const
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(m_applications + u'/' + appName + QStringLiteral(".app")));
}

HomebrewPackage BrewModel::cask(const QString &name)
{
    Package package;
    package.name = name;
    package.kind = Package::Kind::Cask;
    return package;
}

void BrewModel::setHasLoaded(bool value)
{
    if (m_hasLoaded == value)
        return;
    m_hasLoaded = value;
    emit hasLoadedChanged();
}

// Loading

QFuture<void> BrewModel::load()
{
    if (!Homebrew::brewPath()) {
        setHasLoaded(true);
        return QtFuture::makeReadyFuture();
    }
    const int load = ++m_loads;
    setBusy(true);
    setStatus(QStringLiteral("Reading your Homebrew packages…"));
    QThreadPool *pool = processPool();
    QFuture<QList<Package>> installed = QtConcurrent::run(pool, &Homebrew::installedPackages);
    QFuture<QList<Package>> outdated = QtConcurrent::run(pool, &Homebrew::outdatedPackages);
    QFuture<std::optional<QString>> version = QtConcurrent::run(pool, &Homebrew::version);
    // A load overtaken by a newer one publishes nothing; the newer one does.
    return Continuation::after(installed)
        .then(this,
              [this, load, outdated](const QList<Package> &packages) {
                  if (load == m_loads)
                      setInstalled(packages);
                  return outdated;
              })
        .unwrap()
        .then(this,
              [this, load, version](const QList<Package> &packages) {
                  if (load == m_loads)
                      setOutdated(packages);
                  return version;
              })
        .unwrap()
        .then(this, [this, load](const std::optional<QString> &found) {
            if (load != m_loads)
                return;
            setBrewVersion(found);
            setHasLoaded(true);
            setBusy(false);
            if (!m_outdated.isEmpty())
                setStatus(QStringLiteral("%1 installed, %2 can be updated.")
                              .arg(m_installed.size())
                              .arg(m_outdated.size()));
            else
                setStatus(QStringLiteral("%1 installed, all up to date.").arg(m_installed.size()));
        });
}

// Search

QString BrewModel::searchCommand(const QString &prefix, const QString &query, Package::Kind kind)
{
    return Homebrew::commandHead(prefix) + QStringLiteral("search ") +
           (kind == Package::Kind::Cask ? QStringLiteral("--cask") : QStringLiteral("--formula")) +
           u' ' + shellQuoted(query) + QStringLiteral(" 2>/dev/null");
}

QList<BrewModel::Package> BrewModel::parseSearch(const QString &output, Package::Kind kind,
                                                 const QList<Package> &installed)
{
    QList<Package> found;
    for (const QString &piece : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = trimmedHorizontal(piece);
        if (name.isEmpty() || name.startsWith(QStringLiteral("==>")))
            continue;
        const bool isInstalled =
            std::any_of(installed.cbegin(), installed.cend(),
                        [&](const Package &p) { return p.name == name && p.kind == kind; });
        if (isInstalled)
            continue;
        Package package;
        package.name = name;
        package.kind = kind;
        found.append(package);
    }
    return found;
}

QFuture<void> BrewModel::search()
{
    const QString trimmed = m_query.trimmed();
    const std::optional<QString> prefix = Homebrew::brewPath();
    if (!prefix || trimmed.size() < 2) {
        setResults({});
        return QtFuture::makeReadyFuture();
    }
    setSearching(true);
    const QString formulae = searchCommand(*prefix, trimmed, Package::Kind::Formula);
    // An app found where casks don't install would be an install that can't run.
    const QString casks = Homebrew::casksRunHere()
                              ? searchCommand(*prefix, trimmed, Package::Kind::Cask)
                              : QString();
    return Continuation::after(QtConcurrent::run(processPool(),
                                                 [formulae, casks] {
                                                     return std::make_pair(
                                                         runShellBlocking(formulae).output,
                                                         casks.isEmpty()
                                                             ? QString()
                                                             : runShellBlocking(casks).output);
                                                 }))
        .then(this, [this, trimmed](const std::pair<QString, QString> &outputs) {
            QList<Package> found = parseSearch(outputs.first, Package::Kind::Formula, m_installed);
            found += parseSearch(outputs.second, Package::Kind::Cask, m_installed);
            if (found.size() > 60)
                found.resize(60);
            setResults(found);
            if (found.isEmpty())
                setStatus(QStringLiteral("Nothing found for \"%1\".").arg(trimmed));
            setSearching(false);
        });
}

void BrewModel::clearSearch()
{
    setQuery(QString());
    setResults({});
}

// Commands

std::optional<QString> BrewModel::progressText(const QString &line)
{
    const QString trimmed = trimmedHorizontal(line);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(QStringLiteral("==>")))
        return trimmedHorizontal(trimmed.mid(3));
    if (trimmed.startsWith(QStringLiteral("Warning:")) ||
        trimmed.startsWith(QStringLiteral("Error:")))
        return trimmed;
    return std::nullopt;
}

bool BrewModel::isBuildingFromSource(const QString &line)
{
    const QString lower = line.toLower();
    return lower.contains(QStringLiteral("building from source")) ||
           lower.contains(QStringLiteral("no bottle available")) ||
           lower.startsWith(QStringLiteral("==> building")) ||
           lower.contains(QStringLiteral("==> make")) ||
           lower.contains(QStringLiteral("./configure"));
}

void BrewModel::applyProgress(const std::shared_ptr<RunState> &state)
{
    std::optional<QString> progress;
    bool compiling = false;
    {
        QMutexLocker lock(&state->mutex);
        progress = state->progress;
        compiling = state->compiling;
        state->flushQueued = false;
    }
    // A run that has ended has already cleared its progress; a late flush leaves it so.
    if (m_working.isEmpty())
        return;
    if (compiling)
        setCompiling(true);
    if (progress)
        setProgressLine(*progress);
}

QFuture<bool> BrewModel::run(const QString &statusText, const QString &marker,
                             const std::optional<QString> &command)
{
    if (!command) {
        setStatus(QStringLiteral("Homebrew is not installed."));
        return QtFuture::makeReadyFuture(false);
    }
    setWorking(marker);
    setStatus(statusText);
    setProgressLine(QString());
    setCompiling(false);
    appendLog(QStringLiteral("$ ") + *command);

    // The command in the record of running work: a quit asks about it and stops it.
    auto control = std::make_shared<ProcessControl>();
    ProcessOptions options;
    options.control = control;
    m_commandWork = RunningWork::begin({QStringLiteral("A Homebrew command"),
                                        [statusText] { return statusText; },
                                        [control] { control->terminate(); },
                                        [this, control, statusText](const QString &why) {
                                            control->terminate();
                                            m_commandWork.end();
                                            setWorking(QString());
                                            setProgressLine(QString());
                                            setCompiling(false);
                                            setStatus(QString(statusText).remove(u'…') +
                                                      QStringLiteral(" stopped: ") + why + u'.');
                                        }});

    auto state = std::make_shared<RunState>();
    QPointer<BrewModel> self(this);
    const auto onLine = [state, self](const QString &line) {
        const std::optional<QString> progress = progressText(line);
        const bool building = isBuildingFromSource(line);
        bool queue = false;
        {
            QMutexLocker lock(&state->mutex);
            state->lines.append(line);
            if (progress)
                state->progress = progress;
            state->compiling = state->compiling || building;
            if ((progress || building) && !state->flushQueued) {
                state->flushQueued = true;
                queue = true;
            }
        }
        if (queue && self) {
            QMetaObject::invokeMethod(
                self.data(),
                [state, self] {
                    QTimer::singleShot(kProgressIntervalMs, self.data(), [state, self] {
                        if (self)
                            self->applyProgress(state);
                    });
                },
                Qt::QueuedConnection);
        }
    };

    const auto finish = [this, state, statusText](int exitStatus, bool launched) {
        m_commandWork.end();
        // A long build keeps its end, where the outcome is: its last lines, as many as one
        // entry of the log holds.
        QStringList kept;
        qint64 printed = 0;
        QString reason;
        {
            QMutexLocker lock(&state->mutex);
            const ConsoleTail &lines = state->lines;
            printed = lines.total();
            qsizetype characters = 0;
            for (qsizetype i = lines.size() - 1; i >= 0 && kept.size() < kLogLinesPerRun; --i) {
                const QString line = lines.at(i);
                characters += line.size() + 1;
                if (characters > kLogCharactersPerRun && !kept.isEmpty())
                    break;
                kept.prepend(line);
            }
            for (qsizetype i = lines.size() - 1; i >= 0 && reason.isEmpty(); --i)
                reason = lines.at(i).trimmed();
        }
        if (!kept.isEmpty()) {
            if (printed > kept.size())
                kept.prepend(
                    QStringLiteral("… %1 earlier lines not shown").arg(printed - kept.size()));
            appendLog(kept.join(u'\n'));
        }
        setWorking(QString());
        setProgressLine(QString());
        setCompiling(false);
        const bool worked = launched && exitStatus == 0;
        QString failure;
        if (!worked) {
            if (reason.isEmpty())
                reason = QStringLiteral("it failed");
            failure = QString(statusText).remove(u'…') + QStringLiteral(" did not work: ") + reason;
            setStatus(failure);
        }
        // The reload's summary must not hide a failure: it comes back once the lists are read.
        return Continuation::after(load()).then(this, [this, worked, failure] {
            if (!worked)
                setStatus(failure);
            return worked;
        });
    };

    return Continuation::after(shell(QStringLiteral("/bin/zsh"), {QStringLiteral("-lc"), *command},
                                     onLine, options))
        .then(this, [finish](int exitStatus) { return finish(exitStatus, true); })
        .onFailed(this, [finish](const LaunchError &) { return finish(-1, false); })
        .unwrap();
}

QFuture<void> BrewModel::install(const Package &package)
{
    const QString id = package.id();
    return Continuation::after(
               run(QStringLiteral("Installing ") + package.name + QStringLiteral("…"), id,
                   Homebrew::installCommand(package)))
        .then(this, [this, id](bool) {
            QList<Package> kept = m_results;
            kept.removeIf([&](const Package &p) { return p.id() == id; });
            setResults(kept);
        });
}

QFuture<void> BrewModel::uninstall(const Package &package)
{
    return Continuation::after(run(QStringLiteral("Removing ") + package.name + QStringLiteral("…"),
                                   package.id(), Homebrew::uninstallCommand(package)))
        .then(this, [](bool) {});
}

QFuture<void> BrewModel::upgrade(const Package &package)
{
    return Continuation::after(run(QStringLiteral("Updating ") + package.name + QStringLiteral("…"),
                                   package.id(), Homebrew::upgradeCommand(package)))
        .then(this, [](bool) {});
}

QFuture<void> BrewModel::upgradeAll()
{
    const std::optional<QString> prefix = Homebrew::brewPath();
    if (m_outdated.isEmpty() || !prefix)
        return QtFuture::makeReadyFuture();
    return Continuation::after(run(QStringLiteral("Updating %1…")
                                       .arg(counted(m_outdated.size(), QStringLiteral("package"))),
                                   QStringLiteral("all"),
                                   Homebrew::commandHead(*prefix) + QStringLiteral("upgrade")))
        .then(this, [](bool) {});
}

QFuture<void> BrewModel::updateHomebrew()
{
    const std::optional<QString> before = m_brewVersion;
    const std::optional<QString> prefix = Homebrew::brewPath();
    std::optional<QString> command;
    if (prefix)
        command = Homebrew::commandHead(*prefix) + QStringLiteral("update");
    return Continuation::after(
               run(QStringLiteral("Updating Homebrew itself…"), QStringLiteral("self"), command))
        .then(this, [this, before](bool worked) {
            // A failed update keeps its failure text: it is no news about the version.
            if (!worked || !m_brewVersion)
                return;
            if (before && *before == *m_brewVersion)
                setStatus(QStringLiteral("Homebrew %1 is already the newest version.")
                              .arg(*m_brewVersion));
            else
                setStatus(QStringLiteral("Homebrew updated to %1.").arg(*m_brewVersion));
        });
}

// Installing Homebrew

QString BrewModel::installerShellText()
{
    return QStringLiteral("NONINTERACTIVE=1 /bin/bash -c \"$(curl -fsSL "
                          "https://raw.githubusercontent.com/Homebrew/install/HEAD/install.sh)\"");
}

QString BrewModel::installerAppleScript()
{
    QString escaped = installerShellText();
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("tell application \"Terminal\"\n    activate\n    do script \"") +
           escaped + QStringLiteral("\"\nend tell");
}

QString BrewModel::installerTerminalCommand()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("/usr/bin/osascript -e ") + shellQuoted(installerAppleScript());
#else
    return QStringLiteral("x-terminal-emulator -e /bin/bash -c ") +
           shellQuoted(installerShellText() + QStringLiteral("; exec /bin/bash"));
#endif
}

void BrewModel::setTerminalLauncherForTesting(TerminalLauncher launcher)
{
    terminalLauncher() = std::move(launcher);
}

QString BrewModel::installerOpeningText()
{
#ifdef Q_OS_MACOS
    return QStringLiteral(
        "Homebrew's installer is opening in Terminal. It will ask for your password.");
#else
    // Here the installer opens in whatever terminal the system has, not an app called Terminal.
    return QStringLiteral(
        "Homebrew's installer is opening in a terminal window. It will ask for your password.");
#endif
}

void BrewModel::installHomebrew()
{
    const QString command = installerTerminalCommand();
    if (terminalLauncher()) {
        if (!terminalLauncher()(command))
            setStatus(QStringLiteral("No terminal could be opened. Run this in one: ") +
                      installerShellText());
        else
            setStatus(installerOpeningText());
        return;
    }
#ifndef Q_OS_MACOS
    if (QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")).isEmpty()) {
        setStatus(QStringLiteral("No terminal could be opened. Run this in one: ") +
                  installerShellText());
        return;
    }
#endif
    setStatus(installerOpeningText());
    (void)QtConcurrent::run(processPool(), [command] { (void)runShell(command); });
}

// Starters for the screens' buttons

void BrewModel::startLoad()
{
    (void)load();
}

void BrewModel::startSearch()
{
    (void)search();
}

void BrewModel::startInstall(const HomebrewPackage &package)
{
    (void)install(package);
}

void BrewModel::startUninstall(const HomebrewPackage &package)
{
    (void)uninstall(package);
}

void BrewModel::startUpgrade(const HomebrewPackage &package)
{
    (void)upgrade(package);
}

void BrewModel::startUpgradeAll()
{
    (void)upgradeAll();
}

void BrewModel::startUpdateHomebrew()
{
    (void)updateHomebrew();
}
