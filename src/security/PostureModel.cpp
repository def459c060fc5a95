#include "PostureModel.h"

#include "Continuation.h"
#include "PostureBatch.h"
#include "PostureCatalogue.h"
#include "PostureCommands.h"

#include "AppSettings.h"
#include "Counted.h"
#include "SystemWords.h"
#include "WorkPool.h"

#include <QDesktopServices>
#include <QFuture>
#include <QSet>
#include <QtConcurrent>

namespace {

const QString kAcknowledgedKey = QStringLiteral("postureAcknowledged");

QString titlesOf(const QList<PostureControl> &controls)
{
    QStringList titles;
    for (const PostureControl &control : controls)
        titles.append(control.title);
    return titles.join(QStringLiteral(", "));
}

bool desiredState(const PostureControl &control, bool on)
{
    return on ? control.status == PostureControl::Status::On
              : control.status == PostureControl::Status::Off;
}

} // namespace

PostureModel::PostureModel(std::shared_ptr<PostureExecutor> executor, QObject *parent)
    : QObject(parent), m_acknowledged(AppSettings::stringListValue(kAcknowledgedKey)),
      m_executor(std::move(executor)), m_builder([] { return buildPostureControls(); }),
      m_urlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    connect(this, &PostureModel::controlsChanged, this, &PostureModel::derivedChanged);
    connect(this, &PostureModel::selectedChanged, this, &PostureModel::derivedChanged);
    connect(this, &PostureModel::excludedChanged, this, &PostureModel::derivedChanged);
    connect(this, &PostureModel::acknowledgedChanged, this, &PostureModel::derivedChanged);
    connect(this, &PostureModel::confirmedExtremeChanged, this, &PostureModel::derivedChanged);
    m_recheckTimer.setSingleShot(true);
    m_recheckTimer.setInterval(3000);
    connect(&m_recheckTimer, &QTimer::timeout, this, &PostureModel::recheck);
    reloadHistory();
}

// ---- stored state

QVariantList PostureModel::toVariants(const QList<PostureControl> &controls)
{
    QVariantList list;
    list.reserve(controls.size());
    for (const PostureControl &control : controls)
        list.append(QVariant::fromValue(control));
    return list;
}

QVariantList PostureModel::controls() const
{
    return toVariants(m_controls);
}

void PostureModel::setControls(const QVariantList &value)
{
    QList<PostureControl> list;
    for (const QVariant &item : value) {
        if (item.canConvert<PostureControl>())
            list.append(item.value<PostureControl>());
    }
    setControlList(list);
}

void PostureModel::setControlList(const QList<PostureControl> &value)
{
    if (m_controls == value)
        return;
    m_controls = value;
    emit controlsChanged();
}

void PostureModel::setIsScanning(bool value)
{
    if (m_isScanning == value)
        return;
    m_isScanning = value;
    emit isScanningChanged();
}

void PostureModel::setHasScanned(bool value)
{
    if (m_hasScanned == value)
        return;
    m_hasScanned = value;
    emit hasScannedChanged();
}

void PostureModel::setIsApplying(bool value)
{
    if (m_isApplying == value)
        return;
    // Settings changed with administrator rights: a quit asks, then waits for the change.
    if (value)
        m_work = RunningWork::begin({QStringLiteral("A change of security level"),
                                     [this] { return m_progress; }, nullptr, nullptr});
    else
        m_work.end();
    m_isApplying = value;
    emit isApplyingChanged();
}

void PostureModel::setProgress(const QString &value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    emit progressChanged();
}

void PostureModel::setStatusMessage(const QString &value)
{
    if (m_statusMessage == value)
        return;
    m_statusMessage = value;
    emit statusMessageChanged();
}

void PostureModel::setSelected(PostureLevel value)
{
    if (m_selected == value)
        return;
    m_selected = value;
    emit selectedChanged();
}

void PostureModel::setExcluded(const QStringList &value)
{
    if (m_excluded == value)
        return;
    m_excluded = value;
    emit excludedChanged();
}

void PostureModel::setSheet(const QString &value)
{
    if (m_sheet == value)
        return;
    m_sheet = value;
    emit sheetChanged();
}

QVariant PostureModel::sheetControl() const
{
    if (!m_sheet.startsWith(u"explain-"))
        return {};
    return control(m_sheet.mid(8));
}

void PostureModel::setConfirmedExtreme(bool value)
{
    if (m_confirmedExtreme == value)
        return;
    m_confirmedExtreme = value;
    emit confirmedExtremeChanged();
}

void PostureModel::setAcknowledged(const QStringList &value)
{
    if (m_acknowledged == value)
        return;
    m_acknowledged = value;
    emit acknowledgedChanged();
}

QVariantList PostureModel::history() const
{
    QVariantList list;
    for (const PostureSnapshot &snapshot : m_history)
        list.append(QVariant::fromValue(snapshot));
    return list;
}

void PostureModel::setSnapshotsPath(const QString &path)
{
    m_snapshotsPath = path;
    reloadHistory();
}

QString PostureModel::snapshotsPath() const
{
    return m_snapshotsPath.isEmpty() ? PostureHistory::snapshotsPath() : m_snapshotsPath;
}

void PostureModel::reloadHistory()
{
    // Ids are made afresh on every read, so compare what the entries say.
    QList<PostureSnapshot> loaded = PostureHistory::load(snapshotsPath());
    const bool same = loaded.size() == m_history.size() &&
                      std::equal(loaded.cbegin(), loaded.cend(), m_history.cbegin(),
                                 [](const PostureSnapshot &a, const PostureSnapshot &b) {
                                     return a.taken == b.taken && a.fromLevel == b.fromLevel &&
                                            a.toLevel == b.toLevel && a.previous == b.previous;
                                 });
    if (same)
        return;
    m_history = std::move(loaded);
    emit historyChanged();
}

// ---- derived values

QList<PostureControl> PostureModel::controlsUpTo(PostureLevel level) const
{
    QList<PostureControl> result;
    for (const PostureControl &control : m_controls) {
        if (control.level > PostureLevel::Baseline && control.level <= level)
            result.append(control);
    }
    return result;
}

QList<PostureControl> PostureModel::controlsAt(PostureLevel level) const
{
    QList<PostureControl> result;
    if (level == PostureLevel::Baseline)
        return result;
    for (const PostureControl &control : m_controls) {
        if (control.level == level)
            result.append(control);
    }
    return result;
}

PostureLevel PostureModel::currentLevel() const
{
    // Controls whose state can't be read are left out of the climb, as the score leaves them
    // out: otherwise the always-unknown ones would hold every Mac at Baseline.
    PostureLevel reached = PostureLevel::Baseline;
    for (PostureLevel level : allPostureLevels()) {
        if (level == PostureLevel::Baseline)
            continue;
        int counted = 0;
        bool allOn = true;
        for (const PostureControl &control : controlsUpTo(level)) {
            if (control.optIn || control.status == PostureControl::Status::Unknown)
                continue;
            ++counted;
            allOn = allOn && control.isOn();
        }
        if (counted == 0 || !allOn)
            break;
        reached = level;
    }
    return reached;
}

int PostureModel::recommendedScore() const
{
    int known = 0;
    int on = 0;
    for (const PostureControl &control : controlsUpTo(PostureLevel::Safer)) {
        if (control.optIn || control.status == PostureControl::Status::Unknown)
            continue;
        ++known;
        on += control.isOn() ? 1 : 0;
    }
    return known == 0 ? 0 : on * 100 / known;
}

int PostureModel::recommendedOnCount() const
{
    int on = 0;
    for (const PostureControl &control : controlsUpTo(PostureLevel::Safer))
        on += !control.optIn && control.isOn() ? 1 : 0;
    return on;
}

int PostureModel::recommendedCount() const
{
    int count = 0;
    for (const PostureControl &control : controlsUpTo(PostureLevel::Safer))
        count += control.optIn ? 0 : 1;
    return std::max(count, 1);
}

int PostureModel::recommendedReadableCount() const
{
    int readable = 0;
    for (const PostureControl &control : controlsUpTo(PostureLevel::Safer))
        readable += !control.optIn && control.status != PostureControl::Status::Unknown ? 1 : 0;
    return readable;
}

int PostureModel::extraOnCount() const
{
    int on = 0;
    for (const PostureControl &control : m_controls) {
        if (control.level >= PostureLevel::Safest && !control.optIn && control.isOn())
            ++on;
    }
    return on;
}

int PostureModel::readableCount() const
{
    return int(std::count_if(m_controls.cbegin(), m_controls.cend(), [](const PostureControl &c) {
        return c.status != PostureControl::Status::Unknown;
    }));
}

bool PostureModel::levelKnown() const
{
    const QList<PostureControl> basic = controlsUpTo(PostureLevel::Safe);
    return std::any_of(basic.cbegin(), basic.cend(), [](const PostureControl &c) {
        return !c.optIn && c.status != PostureControl::Status::Unknown;
    });
}

QList<PostureControl> PostureModel::pendingChanges() const
{
    QList<PostureControl> result;
    for (const PostureControl &control : controlsUpTo(m_selected)) {
        if (!control.isOn() && !control.optIn)
            result.append(control);
    }
    return result;
}

bool PostureModel::isIncluded(const PostureControl &control) const
{
    return !m_excluded.contains(control.id) &&
           (!control.requiresUnderstanding || m_acknowledged.contains(control.id));
}

QList<PostureControl> PostureModel::automaticChanges() const
{
    QList<PostureControl> result;
    for (const PostureControl &control : pendingChanges()) {
        if (control.isAuto() && isIncluded(control))
            result.append(control);
    }
    return result;
}

QList<PostureControl> PostureModel::costlyChanges() const
{
    QList<PostureControl> result;
    for (const PostureControl &control : pendingChanges()) {
        if (isIncluded(control) && control.hasCost())
            result.append(control);
    }
    return result;
}

bool PostureModel::needsExtremeConfirmation() const
{
    return m_selected == PostureLevel::Extreme && !m_confirmedExtreme;
}

QVariantList PostureModel::pendingChangesList() const
{
    return toVariants(pendingChanges());
}

QVariantList PostureModel::automaticChangesList() const
{
    return toVariants(automaticChanges());
}

QVariantList PostureModel::costlyChangesList() const
{
    return toVariants(costlyChanges());
}

QVariantList PostureModel::controlsUpToLevel(int level) const
{
    const auto parsed = postureLevelFromRaw(level);
    return parsed ? toVariants(controlsUpTo(*parsed)) : QVariantList();
}

QVariantList PostureModel::controlsAtLevel(int level) const
{
    const auto parsed = postureLevelFromRaw(level);
    return parsed ? toVariants(controlsAt(*parsed)) : QVariantList();
}

bool PostureModel::isIncludedId(const QString &id) const
{
    const auto found = findControl(id);
    return found && isIncluded(*found);
}

std::optional<PostureControl> PostureModel::findControl(const QString &id) const
{
    for (const PostureControl &control : m_controls) {
        if (control.id == id)
            return control;
    }
    return std::nullopt;
}

QVariant PostureModel::control(const QString &id) const
{
    const auto found = findControl(id);
    return found ? QVariant::fromValue(*found) : QVariant();
}

QString PostureModel::levelTitle(int level)
{
    return postureLevelTitle(postureLevelFromRaw(level).value_or(PostureLevel::Baseline));
}

QString PostureModel::levelSymbol(int level)
{
    return postureLevelSymbol(postureLevelFromRaw(level).value_or(PostureLevel::Baseline));
}

// ---- choices

void PostureModel::choose(int level)
{
    const auto parsed = postureLevelFromRaw(level);
    if (!parsed)
        return;
    setSelected(*parsed);
    setExcluded({});
    setConfirmedExtreme(false);
}

void PostureModel::toggleExcluded(const QString &id)
{
    QStringList next = m_excluded;
    if (!next.removeAll(id))
        next.append(id);
    setExcluded(next);
}

void PostureModel::acknowledge(const QString &id)
{
    if (!m_acknowledged.contains(id))
        setAcknowledged(m_acknowledged + QStringList{id});
    AppSettings::store(kAcknowledgedKey, m_acknowledged);
    QStringList next = m_excluded;
    next.removeAll(id);
    setExcluded(next);
}

void PostureModel::unacknowledge(const QString &id)
{
    QStringList next = m_acknowledged;
    next.removeAll(id);
    setAcknowledged(next);
    AppSettings::store(kAcknowledgedKey, m_acknowledged);
    if (!m_excluded.contains(id))
        setExcluded(m_excluded + QStringList{id});
}

void PostureModel::explain(const QString &id)
{
    if (findControl(id))
        setSheet(QStringLiteral("explain-") + id);
}

// ---- probing and running

void PostureModel::scan()
{
    if (m_isScanning)
        return;
    setIsScanning(true);
    Continuation::after(QtConcurrent::run(workPool(), m_builder))
        .then(this, [this](const QList<PostureControl> &controls) {
            setControlList(controls);
            if (!m_hasScanned) {
                const PostureLevel level = currentLevel();
                setSelected(level >= PostureLevel::Safer ? level : PostureLevel::Safe);
                setHasScanned(true);
            }
            setIsScanning(false);
        });
}

void PostureModel::reprobe(std::function<void()> done)
{
    Continuation::after(QtConcurrent::run(workPool(), m_builder))
        .then(this, [this, done](const QList<PostureControl> &controls) {
            setControlList(controls);
            done();
        });
}

void PostureModel::runGrouped(const QList<PostureControl> &controls, bool on,
                              const QString &adminProgress, const QString &plainProgress,
                              std::function<void(bool, std::optional<QString>)> done)
{
    QStringList ids;
    for (const PostureControl &control : controls)
        ids.append(control.id);
    const PostureBatch batch = postureBatch(ids, on);
    runPostureBatch(
        m_executor, batch, this,
        [this, adminProgress, plainProgress, count = batch.admin.size()](bool admin) {
            if (!admin)
                setProgress(plainProgress);
            else
                setProgress(adminProgress.contains(QStringLiteral("%1")) ? adminProgress.arg(count)
                                                                         : adminProgress);
        },
        std::move(done));
}

void PostureModel::finishApplying(const QString &message)
{
    setStatusMessage(message);
    setProgress(QString());
    setIsApplying(false);
}

void PostureModel::applyLevel()
{
    const QList<PostureControl> changes = automaticChanges();
    // Extreme Lockdown's warning must have been passed, whichever screen asks.
    if (m_isApplying || changes.isEmpty() || needsExtremeConfirmation())
        return;
    setIsApplying(true);
    setStatusMessage(QString());

    PostureSnapshot snapshot;
    snapshot.fromLevel = currentLevel();
    snapshot.toLevel = m_selected;
    for (const PostureControl &control : std::as_const(m_controls))
        snapshot.previous.insert(control.id, control.status);

    runGrouped(
        changes, true, QStringLiteral("Applying %1 system settings…"),
        QStringLiteral("Applying your settings…"),
        [this, changes, snapshot](bool anyRan, std::optional<QString> failure) mutable {
            if (!anyRan) {
                finishApplying(failure.value_or(QString()));
                return;
            }
            // Recorded only once something ran: a cancelled prompt leaves no entry to undo.
            // Written on a worker: the save waits for the disk.
            snapshot.taken = QDateTime::currentDateTimeUtc();
            Continuation::after(QtConcurrent::run(workPool(), [path = snapshotsPath(), snapshot] {
                return PostureHistory::append(path, snapshot);
            })).then(this, [this, changes, failure](const QString &unrecorded) {
                afterLevelApplied(changes, failure, unrecorded);
            });
        });
}

void PostureModel::afterLevelApplied(const QList<PostureControl> &changes,
                                     const std::optional<QString> &failure,
                                     const QString &unrecorded)
{
    reloadHistory();
    setProgress(QStringLiteral("Checking what actually changed…"));
    reprobe([this, changes, failure, unrecorded] {
        // The run ends in "; true", so only the fresh probe says what took effect.
        QList<PostureControl> unchanged;
        for (const PostureControl &change : changes) {
            const auto now = findControl(change.id);
            if (!now || !now->isOn())
                unchanged.append(change);
        }
        const qsizetype made = changes.size() - unchanged.size();
        QString message = onThisSystem(QStringLiteral("Made %1 of %2. Your Mac is now at %3."),
                                       QStringLiteral("Made %1 of %2. Your computer is now at %3."))
                              .arg(made)
                              .arg(counted(changes.size(), QStringLiteral("change")))
                              .arg(postureLevelTitle(currentLevel()));
        if (!unchanged.isEmpty())
            message +=
                QStringLiteral(" Did not change: ") + titlesOf(unchanged) + QStringLiteral(".");
        if (failure)
            message = *failure + u' ' + message;
        if (!unrecorded.isEmpty())
            message += QStringLiteral(" The change was not recorded, so it can't "
                                      "be undone from the history: ") +
                       unrecorded + u'.';
        finishApplying(message);
    });
}

void PostureModel::undo(int level, const QString &snapshotId)
{
    const auto target = postureLevelFromRaw(level);
    if (!target || m_isApplying)
        return;

    // The entry of the change being undone; without one nothing is known about what the user
    // had on before, so nothing is switched off.
    const PostureSnapshot *snapshot = nullptr;
    for (const PostureSnapshot &entry : std::as_const(m_history)) {
        if (snapshotId.isEmpty() || entry.id == snapshotId)
            snapshot = &entry;
    }
    auto wasOnBefore = [snapshot](const PostureControl &control) {
        if (!snapshot)
            return true;
        const auto it = snapshot->previous.constFind(control.id);
        return it == snapshot->previous.constEnd() || *it == PostureControl::Status::On;
    };

    QList<PostureControl> toUndo;
    QList<PostureControl> oneWay;
    for (const PostureControl &control : std::as_const(m_controls)) {
        if (control.level <= *target || !control.isAuto() || !control.isOn() ||
            wasOnBefore(control))
            continue;
        if (control.reversible && postureApplyCommand(control.id, false))
            toUndo.append(control);
        else
            oneWay.append(control);
    }
    const QString keptSentence =
        oneWay.isEmpty()
            ? QString()
            : titlesOf(oneWay) +
                  onThisSystem(
                      QStringLiteral(
                          " left on because undoing them would make your Mac less safe."),
                      QStringLiteral(
                          " left on because undoing them would make your computer less safe."));

    if (toUndo.isEmpty()) {
        setSelected(*target);
        QString message = QStringLiteral("Nothing to undo at that level.");
        if (!keptSentence.isEmpty())
            message += u' ' + keptSentence;
        setStatusMessage(message);
        return;
    }

    setIsApplying(true);
    setStatusMessage(QString());
    const qsizetype count = toUndo.size();
    const QString progress = QStringLiteral("Undoing %1 change%2…")
                                 .arg(count)
                                 .arg(count == 1 ? QString() : QStringLiteral("s"));
    setProgress(progress);
    runGrouped(toUndo, false, progress, progress,
               [this, toUndo, keptSentence, target](bool anyRan, std::optional<QString> failure) {
                   if (!anyRan) {
                       finishApplying(failure.value_or(QString()));
                       return;
                   }
                   setProgress(QStringLiteral("Checking what actually changed…"));
                   reprobe([this, toUndo, keptSentence, target, failure] {
                       QList<PostureControl> stillOn;
                       for (const PostureControl &change : toUndo) {
                           const auto now = findControl(change.id);
                           if (now && now->isOn())
                               stillOn.append(change);
                       }
                       QString message = QStringLiteral("Undid %1 of %2.")
                                             .arg(toUndo.size() - stillOn.size())
                                             .arg(counted(toUndo.size(), QStringLiteral("change")));
                       if (!stillOn.isEmpty())
                           message += QStringLiteral(" Still on: ") + titlesOf(stillOn) +
                                      QStringLiteral(".");
                       if (!keptSentence.isEmpty())
                           message += u' ' + keptSentence;
                       if (failure)
                           message = *failure + u' ' + message;
                       if (stillOn.size() < toUndo.size())
                           setSelected(*target);
                       finishApplying(message);
                   });
               });
}

void PostureModel::set(const QString &id, bool on)
{
    const auto found = findControl(id);
    if (!found || m_isApplying)
        return;
    const PostureControl control = *found;
    const auto command = control.isAuto() ? postureApplyCommand(id, on) : std::nullopt;
    if (!command) {
        setStatusMessage(
            on ? QStringLiteral("Korvane cannot set that one. Use the Open button to change it in "
                                "System Settings.")
               : QStringLiteral("Korvane will not undo that one automatically. Open the explainer "
                                "to see how."));
        return;
    }
    setIsApplying(true);
    setStatusMessage(QString());
    setProgress(control.switchingText(on));
    PostureBatch batch;
    (command->admin ? batch.admin : batch.plain).append(command->command);
    runPostureBatch(
        m_executor, batch, this, [](bool) {},
        [this, control, on](bool, std::optional<QString> failure) {
            if (failure) {
                finishApplying(*failure);
                return;
            }
            reprobe([this, control, on] {
                const auto now = findControl(control.id);
                finishApplying(now && desiredState(*now, on)
                                   ? control.switchedText(on)
                                   : control.title +
                                         QStringLiteral(" did not change. You may need to "
                                                        "set it in System Settings."));
            });
        });
}

bool PostureModel::openSettings(const QString &id)
{
    const auto found = findControl(id);
    if (!found || found->isAuto() || !found->link)
        return false;
    const QUrl url(*found->link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
#ifndef Q_OS_MACOS
    // System Settings panes and the Mac's own apps exist only on macOS; web pages open anywhere.
    if (url.scheme() != u"https")
        return false;
#endif
    return m_urlOpener(url);
}

void PostureModel::recheckSoon()
{
    m_recheckTimer.start();
}

void PostureModel::recheck()
{
    if (m_rechecking) {
        m_recheckAgain = true;
        return;
    }
    m_rechecking = true;
    Continuation::after(QtConcurrent::run(workPool(), m_builder))
        .then(this, [this](const QList<PostureControl> &controls) {
            setControlList(controls);
            m_rechecking = false;
            if (m_recheckAgain) {
                m_recheckAgain = false;
                recheck();
            }
        });
}
