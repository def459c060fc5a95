#include "UpdatesModel.h"

#include "Continuation.h"
#include "Files.h"
#include "Homebrew.h"
#include "Shell.h"
#include "VariantList.h"
#include "VisibleText.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent>

#include <memory>

namespace {

QStringList nonEmptyLines(const QString &output)
{
    return output.split(u'\n', Qt::SkipEmptyParts);
}

// What a failed run says: its last line, or that it failed.
QString reasonOf(const QString &output)
{
    const QStringList last = UpdatesModel::lastLines(output, 1);
    return last.isEmpty() ? QStringLiteral("it failed") : last.first().trimmed();
}

// Why a listing run read nothing, in the words of what ran ("brew outdated").
QString failureOf(const QString &what, const ShellResult &run)
{
    if (run.status < 0)
        return what + QStringLiteral(" could not be started");
    if (run.status == 127)
        return what + QStringLiteral(" was not found");
    const QStringList last = UpdatesModel::lastLines(run.output, 1);
    if (!last.isEmpty() && !last.first().trimmed().isEmpty())
        return what + QStringLiteral(" failed: ") + shownPart(last.first().trimmed(), 200);
    return what + QStringLiteral(" ended with status ") + QString::number(run.status);
}

// "a", "a and b", "a, b and c".
QString joinedNames(const QStringList &names)
{
    if (names.size() <= 1)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.last();
}

// Whether a listing run gave an answer: it ran and succeeded, or it listed something (some
// tools end with a non-zero status when there is something outdated). A run that could not
// start, or failed without listing anything, read nothing.
bool answered(const ShellResult &run, const QList<UpdatesModelUpdate> &listed)
{
    if (run.status < 0 || run.status == 127)
        return false;
    return run.status == 0 || !listed.isEmpty();
}

} // namespace

UpdatesModel::UpdatesModel(QObject *parent) : QObject(parent) {}

// Properties

void UpdatesModel::setUpdates(const QList<Update> &updates)
{
    if (m_updates == updates)
        return;
    m_updates = updates;
    emit updatesChanged();
    emit summaryChanged();
}

QVariantList UpdatesModel::updatesVariant() const
{
    return toVariantList(m_updates);
}

void UpdatesModel::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    // An install or update under way: a quit asks, then waits for it.
    if (!busy)
        m_work.end();
    m_isBusy = busy;
    emit isBusyChanged();
}

void UpdatesModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

QStringList UpdatesModel::log() const
{
    return m_log.shownLines();
}

void UpdatesModel::setLog(const QStringList &log)
{
    if (m_log.assign(log))
        emit logChanged();
}

void UpdatesModel::appendLog(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    m_log.append(lines);
    emit logChanged();
}

void UpdatesModel::setBrewInstalled(bool installed)
{
    if (m_brewInstalled == installed)
        return;
    m_brewInstalled = installed;
    emit brewInstalledChanged();
}

void UpdatesModel::setMasInstalled(bool installed)
{
    if (m_masInstalled == installed)
        return;
    m_masInstalled = installed;
    emit masInstalledChanged();
}

QList<UpdatesModel::Update> UpdatesModel::actionable() const
{
    QList<Update> list;
    for (const Update &update : m_updates) {
        if (update.command)
            list.append(update);
    }
    return list;
}

QVariantList UpdatesModel::actionableVariant() const
{
    return toVariantList(actionable());
}

QStringList UpdatesModel::groups() const
{
    QStringList list;
    for (const Update &update : m_updates) {
        if (!list.contains(update.group))
            list.append(update.group);
    }
    return list;
}

QVariantList UpdatesModel::updatesIn(const QString &group) const
{
    QList<Update> list;
    for (const Update &update : m_updates) {
        if (update.group == group)
            list.append(update);
    }
    return toVariantList(list);
}

// Tools

std::optional<QString> UpdatesModel::findBrew()
{
    const std::optional<QString> prefix = Homebrew::brewPath();
    if (!prefix)
        return std::nullopt;
    return *prefix + QStringLiteral("/bin/brew");
}

std::optional<QString> UpdatesModel::findMas()
{
    QStringList candidates;
    if (const std::optional<QString> prefix = Homebrew::brewPath())
        candidates << *prefix + QStringLiteral("/bin/mas");
    candidates << QStringLiteral("/opt/homebrew/bin/mas") << QStringLiteral("/usr/local/bin/mas");
    for (const QString &candidate : std::as_const(candidates)) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

// Parsers

QStringList UpdatesModel::lastLines(const QString &output, int count)
{
    const QStringList lines = nonEmptyLines(output);
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

QList<UpdatesModel::Update> UpdatesModel::parseBrewOutdated(const QString &output, bool casks,
                                                            const QString &brew)
{
    QList<Update> list;
    for (const QString &line : nonEmptyLines(output)) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        const QString name = words.isEmpty() ? line : words.first();
        Update update;
        update.id = (casks ? QStringLiteral("brewc:") : QStringLiteral("brewf:")) + name;
        update.name = name;
        update.detail = line;
        update.group =
            casks ? QStringLiteral("Homebrew apps") : QStringLiteral("Homebrew packages");
        update.command =
            shellQuoted(brew) +
            (casks ? QStringLiteral(" upgrade --cask --greedy ") : QStringLiteral(" upgrade ")) +
            shellQuoted(name);
        list.append(update);
    }
    return list;
}

QList<UpdatesModel::Update> UpdatesModel::parseMasOutdated(const QString &output,
                                                           const QString &mas)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QList<Update> list;
    for (const QString &line : nonEmptyLines(output)) {
        const QString text = line.trimmed();
        const qsizetype space = text.indexOf(u' ');
        if (space < 0)
            continue;
        const QString appId = text.left(space);
        const QString name = text.mid(space + 1).trimmed();
        if (name.isEmpty() || !digits.match(appId).hasMatch())
            continue;
        Update update;
        update.id = QStringLiteral("mas:") + appId;
        update.name = name;
        update.detail = QStringLiteral("App Store");
        update.group = QStringLiteral("App Store apps");
        update.command = shellQuoted(mas) + QStringLiteral(" upgrade ") + appId;
        list.append(update);
    }
    return list;
}

QList<UpdatesModel::Update> UpdatesModel::parseSoftwareUpdate(const QString &output)
{
    QList<Update> list;
    for (const QString &line : nonEmptyLines(output)) {
        if (!line.contains(QStringLiteral("* Label:")) &&
            !trimmedBlanks(line).startsWith(QStringLiteral("* ")))
            continue;
        QString label = line;
        label.remove(QStringLiteral("* Label:"));
        label.remove(u'*');
        label = trimmedBlanks(label);
        Update update;
        update.id = QStringLiteral("macos:") + label;
        update.name = label;
        update.detail = QStringLiteral("macOS update. Install it from System Settings");
        update.group = QStringLiteral("macOS");
        list.append(update);
    }
    return list;
}

UpdatesModel::Sources UpdatesModel::sourcesHere()
{
    const bool mac = Homebrew::casksRunHere();
    return {mac, mac, mac};
}

UpdatesModel::Gathered UpdatesModel::gather(const std::optional<QString> &brew,
                                            const std::optional<QString> &mas, bool includeSystem,
                                            const QString &softwareUpdate, const Sources &sources)
{
    Gathered found;
    // An empty reason: the source was read.
    const auto source = [&found](const QString &name, const QString &unread) {
        found.asked << name;
        if (!unread.isEmpty()) {
            found.notChecked << name;
            found.reasons << unread;
        }
    };
    QString brewUnread = QStringLiteral("brew isn't installed");
    if (brew) {
        const QString quoted = shellQuoted(*brew);
        const ShellResult formulae =
            runShellBlocking(quoted + QStringLiteral(" outdated --formula --verbose 2>/dev/null"));
        const QList<Update> outdatedFormulae = parseBrewOutdated(formulae.output, false, *brew);
        found.updates += outdatedFormulae;
        ShellResult casks;
        QList<Update> outdatedCasks;
        if (sources.casks) {
            casks = runShellBlocking(
                quoted + QStringLiteral(" outdated --cask --greedy --verbose 2>/dev/null"));
            outdatedCasks = parseBrewOutdated(casks.output, true, *brew);
            found.updates += outdatedCasks;
        }
        if (!answered(formulae, outdatedFormulae))
            brewUnread = failureOf(QStringLiteral("brew outdated --formula"), formulae);
        else if (sources.casks && !answered(casks, outdatedCasks))
            brewUnread = failureOf(QStringLiteral("brew outdated --cask"), casks);
        else
            brewUnread.clear();
    }
    source(QStringLiteral("Homebrew"), brewUnread);
    if (sources.appStore) {
        QString masUnread = QStringLiteral("mas isn't installed");
        if (mas) {
            const ShellResult outdated =
                runShellBlocking(shellQuoted(*mas) + QStringLiteral(" outdated 2>/dev/null"));
            const QList<Update> pending = parseMasOutdated(outdated.output, *mas);
            found.updates += pending;
            masUnread = answered(outdated, pending)
                            ? QString()
                            : failureOf(QStringLiteral("mas outdated"), outdated);
        }
        source(QStringLiteral("App Store"), masUnread);
    }
    if (includeSystem && sources.system) {
        QString systemUnread = QStringLiteral("softwareupdate isn't on this system");
        if (QFileInfo::exists(softwareUpdate)) {
            const ShellResult listed =
                runShellBlocking(shellQuoted(softwareUpdate) + QStringLiteral(" -l 2>&1"));
            const QList<Update> pending = parseSoftwareUpdate(listed.output);
            found.updates += pending;
            systemUnread = answered(listed, pending)
                               ? QString()
                               : failureOf(QStringLiteral("softwareupdate -l"), listed);
        }
        source(QStringLiteral("macOS"), systemUnread);
    }
    return found;
}

UpdatesModel::Summary UpdatesModel::summaryFor(const QList<Update> &updates,
                                               const QStringList &notChecked,
                                               const QStringList &reasons, int sourcesAsked)
{
    Summary summary;
    if (!notChecked.isEmpty()) {
        QStringList named;
        for (qsizetype i = 0; i < notChecked.size(); ++i) {
            const QString reason = reasons.value(i);
            named << (reason.isEmpty() ? notChecked.at(i)
                                       : notChecked.at(i) + QStringLiteral(" (") + reason + u')');
        }
        summary.detail = QStringLiteral("Not checked: ") + joinedNames(named) + u'.';
    }
    if (!updates.isEmpty()) {
        const auto count = std::count_if(updates.cbegin(), updates.cend(),
                                         [](const Update &u) { return u.command.has_value(); });
        summary.title = QString::number(count) + QStringLiteral(" update") +
                        (count == 1 ? QString() : QStringLiteral("s")) +
                        QStringLiteral(" available");
    } else if (notChecked.isEmpty()) {
        summary.title = QStringLiteral("Everything is up to date");
    } else if (int(notChecked.size()) >= sourcesAsked) {
        // Nothing pending where nothing could be read says nothing about what is pending.
        summary.title = QStringLiteral("Nothing could be checked");
    } else {
        summary.title = QStringLiteral("No updates found in what could be checked");
    }
    return summary;
}

QString UpdatesModel::statusFor(const QList<Update> &updates, const QStringList &notChecked,
                                const QStringList &reasons, int sourcesAsked)
{
    const Summary summary = summaryFor(updates, notChecked, reasons, sourcesAsked);
    return summary.title + u'.' + (summary.detail.isEmpty() ? QString() : u' ' + summary.detail);
}

bool UpdatesModel::nothingChecked() const
{
    return m_sourcesAsked > 0 && int(m_notChecked.size()) >= m_sourcesAsked;
}

QString UpdatesModel::summary() const
{
    return m_hasChecked
               ? summaryFor(m_updates, m_notChecked, m_notCheckedReasons, m_sourcesAsked).title
               : QString();
}

QString UpdatesModel::summaryDetail() const
{
    return m_hasChecked
               ? summaryFor(m_updates, m_notChecked, m_notCheckedReasons, m_sourcesAsked).detail
               : QString();
}

// Operations

QFuture<void> UpdatesModel::check(bool includeSystem)
{
    const int check = ++m_checks;
    setBusy(true);
    setStatus(QStringLiteral("Checking for updates…"));
    setUpdates({});
    const std::optional<QString> brew = findBrew();
    const std::optional<QString> mas = findMas();
    setBrewInstalled(brew.has_value());
    setMasInstalled(mas.has_value());
    const Sources sources = m_sources;
    return Continuation::after(QtConcurrent::run(processPool(),
                                                 [brew, mas, includeSystem, sources] {
                                                     return gather(
                                                         brew, mas, includeSystem,
                                                         QStringLiteral("/usr/sbin/softwareupdate"),
                                                         sources);
                                                 }))
        .then(this, [this, check](const Gathered &found) {
            // A check overtaken by a newer one leaves the list to it.
            if (check != m_checks)
                return;
            setUpdates(found.updates);
            if (m_sourcesAsked != found.asked.size() || m_notChecked != found.notChecked ||
                m_notCheckedReasons != found.reasons) {
                m_sourcesAsked = int(found.asked.size());
                m_notChecked = found.notChecked;
                m_notCheckedReasons = found.reasons;
                emit coverageChanged();
                emit summaryChanged();
            }
            if (!m_hasChecked) {
                m_hasChecked = true;
                emit hasCheckedChanged();
                emit summaryChanged();
            }
            setStatus(statusFor(m_updates, m_notChecked, m_notCheckedReasons, m_sourcesAsked));
            setBusy(false);
        });
}

QFuture<void> UpdatesModel::update(const Update &entry)
{
    if (!entry.command)
        return QtFuture::makeReadyFuture();
    setBusy(true);
    setStatus(QStringLiteral("Updating ") + entry.name + QStringLiteral("…"));
    beginWork();
    appendLog({QStringLiteral("$ ") + *entry.command});
    return Continuation::after(
               runShellAsync(*entry.command + QStringLiteral(" 2>&1"), m_runControl))
        .then(this, [this, entry](const ShellResult &result) {
            if (result.status != 0) {
                // A failed update stays listed: it is still pending.
                appendLog(lastLines(result.output, 4));
                setStatus(QStringLiteral("Updating ") + entry.name +
                          QStringLiteral(" did not work: ") + reasonOf(result.output));
            } else {
                QList<Update> kept = m_updates;
                kept.removeIf([&](const Update &u) { return u.id == entry.id; });
                setUpdates(kept);
                setStatus(entry.name + QStringLiteral(" updated."));
            }
            setBusy(false);
        });
}

// One update run: its commands, each with the name the failure summary gives it.
struct UpdatesModel::Run
{
    QList<std::pair<QString, QString>> steps; // name, command line
    QStringList failed;
    QPromise<void> done;
};

QFuture<void> UpdatesModel::updateAll()
{
    setBusy(true);
    setStatus(QStringLiteral("Updating everything…"));
    beginWork();
    setLog({});
    auto run = std::make_shared<Run>();
    if (const std::optional<QString> brew = findBrew()) {
        const QString b = shellQuoted(*brew);
        run->steps.append({QStringLiteral("brew upgrade"), b + QStringLiteral(" upgrade")});
        if (m_sources.casks)
            run->steps.append({QStringLiteral("brew upgrade --cask --greedy"),
                               b + QStringLiteral(" upgrade --cask --greedy")});
    }
    const std::optional<QString> mas = m_sources.appStore ? findMas() : std::nullopt;
    if (mas)
        run->steps.append(
            {QStringLiteral("mas upgrade"), shellQuoted(*mas) + QStringLiteral(" upgrade")});
    run->done.start();
    QFuture<void> finished = run->done.future();
    runStep(run);
    return finished;
}

void UpdatesModel::runStep(const std::shared_ptr<Run> &run)
{
    if (run->steps.isEmpty()) {
        Continuation::after(check(false)).then(this, [this, run] {
            setStatus(run->failed.isEmpty()
                          ? QStringLiteral("Update run finished.")
                          : QStringLiteral("Update run finished; these did not work: ") +
                                run->failed.join(QStringLiteral(", ")) + u'.');
            setBusy(false);
            run->done.finish();
        });
        return;
    }
    const std::pair<QString, QString> step = run->steps.takeFirst();
    const QString name = step.first;
    const QString command = step.second;
    // The log names the command that really runs.
    appendLog({QStringLiteral("$ ") + command});
    Continuation::after(runShellAsync(command + QStringLiteral(" 2>&1"), m_runControl))
        .then(this, [this, run, name](const ShellResult &result) {
            appendLog(lastLines(result.output, 10));
            if (result.status != 0)
                run->failed.append(name);
            runStep(run);
        });
}

void UpdatesModel::beginWork()
{
    // One control for the run's every command: a stop ends the one running, and no later one
    // starts.
    auto control = std::make_shared<ProcessControl>();
    m_runControl = control;
    m_work = RunningWork::begin({QStringLiteral("An update"), [this] { return m_status; },
                                 [control] { control->terminate(); }, nullptr});
}

QFuture<void> UpdatesModel::installMas()
{
    setBusy(true);
    setStatus(QStringLiteral("Installing the App Store updater (mas)…"));
    beginWork();
    const std::optional<QString> brew = findBrew();
    QFuture<ShellResult> install =
        brew ? runShellAsync(shellQuoted(*brew) + QStringLiteral(" install mas 2>&1"), m_runControl)
             : QtFuture::makeReadyFuture(ShellResult{});
    return Continuation::after(install)
        .then(this,
              [this](const ShellResult &) {
                  setMasInstalled(findMas().has_value());
                  return check(false);
              })
        .unwrap()
        .then(this, [this] { setBusy(false); });
}

void UpdatesModel::startCheck(bool includeSystem)
{
    (void)check(includeSystem);
}

void UpdatesModel::startUpdate(const UpdatesModelUpdate &entry)
{
    (void)update(entry);
}

void UpdatesModel::startUpdateAll()
{
    (void)updateAll();
}

void UpdatesModel::startInstallMas()
{
    (void)installMas();
}

bool UpdatesModel::openSoftwareUpdate() const
{
#ifdef Q_OS_MACOS
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preferences.softwareupdate")));
    return true;
#else
    return false;
#endif
}
