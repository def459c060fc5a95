#include "ProtectionModel.h"

#include "AdminShellExecutor.h"
#include "Continuation.h"
#include "PostureBatch.h"
#include "ProtectionChecks.h"
#include "WorkPool.h"

#include <QDesktopServices>
#include <QUrl>
#include <QtConcurrent>

namespace {

template<typename T> QVariantList toVariants(const QList<T> &items)
{
    QVariantList list;
    for (const T &item : items)
        list.append(QVariant::fromValue(item));
    return list;
}

template<typename T> QList<T> fromVariants(const QVariantList &items)
{
    QList<T> list;
    for (const QVariant &item : items) {
        if (item.canConvert<T>())
            list.append(item.value<T>());
    }
    return list;
}

struct Reading
{
    QList<ProtectionCheck> checks;
    QList<ProtectionSwitch> switches;
};

} // namespace

ProtectionModel::ProtectionModel(QObject *parent)
    : ProtectionModel(std::make_shared<AdminShellExecutor>(), parent)
{
}

ProtectionModel::ProtectionModel(std::shared_ptr<PostureExecutor> executor, QObject *parent)
    : QObject(parent), m_executor(std::move(executor)), m_probes(PostureProbes::system())
{
}

QVariantList ProtectionModel::checks() const
{
    return toVariants(m_checks);
}

void ProtectionModel::setChecks(const QVariantList &value)
{
    setCheckList(fromVariants<ProtectionCheck>(value));
}

void ProtectionModel::setCheckList(const QList<ProtectionCheck> &value)
{
    if (m_checks == value)
        return;
    m_checks = value;
    emit checksChanged();
}

void ProtectionModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    emit isBusyChanged();
}

void ProtectionModel::setHasChecked(bool value)
{
    if (m_hasChecked == value)
        return;
    m_hasChecked = value;
    emit hasCheckedChanged();
}

void ProtectionModel::setCheckedUpdates(bool value)
{
    if (m_checkedUpdates == value)
        return;
    m_checkedUpdates = value;
    emit checkedUpdatesChanged();
}

void ProtectionModel::setScore(int value)
{
    if (m_score == value)
        return;
    m_score = value;
    emit scoreChanged();
}

QVariantList ProtectionModel::controls() const
{
    return toVariants(m_controls);
}

void ProtectionModel::setControls(const QVariantList &value)
{
    setSwitchList(fromVariants<ProtectionSwitch>(value));
}

void ProtectionModel::setSwitchList(const QList<ProtectionSwitch> &value)
{
    if (m_controls == value)
        return;
    m_controls = value;
    emit controlsChanged();
}

void ProtectionModel::setIsLockingDown(bool value)
{
    if (m_isLockingDown == value)
        return;
    // Settings changed with administrator rights: a quit asks, then waits for the change.
    if (value)
        m_work = RunningWork::begin(
            {QStringLiteral("A lockdown"), [this] { return m_lockdownStatus; }, nullptr, nullptr});
    else
        m_work.end();
    m_isLockingDown = value;
    emit isLockingDownChanged();
}

void ProtectionModel::setLockdownStatus(const QString &value)
{
    if (m_lockdownStatus == value)
        return;
    m_lockdownStatus = value;
    emit lockdownStatusChanged();
}

QList<ProtectionCheck> ProtectionModel::needsAttention() const
{
    QList<ProtectionCheck> result;
    for (const ProtectionCheck &check : m_checks) {
        if (check.state == ProtectionCheck::State::Warn)
            result.append(check);
    }
    return result;
}

QVariantList ProtectionModel::needsAttentionList() const
{
    return toVariants(needsAttention());
}

QFuture<void> ProtectionModel::refresh(bool includeUpdates)
{
    if (m_isBusy && !m_running.isFinished())
        return m_running;
    setIsBusy(true);
    const PostureProbes probes = m_probes;
    m_running = Continuation::after(QtConcurrent::run(workPool(), [probes, includeUpdates] {
                    Reading reading;
                    reading.checks = ProtectionChecks::run(probes, includeUpdates);
                    reading.switches = ProtectionChecks::switches(buildPostureControls(probes));
                    return reading;
                })).then(this, [this, includeUpdates](const Reading &reading) {
        setCheckList(reading.checks);
        setScore(ProtectionChecks::score(reading.checks));
        if (includeUpdates)
            setCheckedUpdates(true);
        setHasChecked(true);
        // A switch that is being changed keeps its busy mark until its own run ends.
        QList<ProtectionSwitch> switches = reading.switches;
        for (ProtectionSwitch &item : switches) {
            for (const ProtectionSwitch &old : std::as_const(m_controls)) {
                if (old.id == item.id)
                    item.busy = old.busy;
            }
        }
        setSwitchList(switches);
        setIsBusy(false);
    });
    return m_running;
}

void ProtectionModel::setSwitchBusy(const QString &id, bool busy)
{
    QList<ProtectionSwitch> switches = m_controls;
    for (ProtectionSwitch &item : switches) {
        if (item.id == id)
            item.busy = busy;
    }
    setSwitchList(switches);
}

void ProtectionModel::toggle(const QString &id)
{
    const auto found = std::find_if(m_controls.cbegin(), m_controls.cend(),
                                    [&id](const ProtectionSwitch &item) { return item.id == id; });
    if (found == m_controls.cend() || found->busy || m_isLockingDown)
        return;
    const bool turnOn = !found->isOn;
    const PostureBatch batch = postureBatch({id}, turnOn);
    if (batch.isEmpty())
        return;
    setSwitchBusy(id, true);
    runPostureBatch(
        m_executor, batch, this, [](bool) {},
        [this, id](bool, std::optional<QString> failure) {
            setLockdownStatus(failure.value_or(QString()));
            Continuation::after(refresh(false)).then(this, [this, id] {
                setSwitchBusy(id, false);
            });
        });
}

void ProtectionModel::lockDown()
{
    if (m_isLockingDown)
        return;
    QStringList off;
    for (const ProtectionSwitch &item : std::as_const(m_controls)) {
        if (!item.isOn)
            off.append(item.id);
    }
    if (off.isEmpty()) {
        setLockdownStatus(QStringLiteral("Everything is already locked down."));
        return;
    }
    setIsLockingDown(true);
    setLockdownStatus(QStringLiteral("Locking down…"));
    runPostureBatch(
        m_executor, postureBatch(off, true), this, [](bool) {},
        [this, off](bool anyRan, std::optional<QString> failure) {
            if (!anyRan) {
                setLockdownStatus(failure.value_or(QString()));
                setIsLockingDown(false);
                return;
            }
            Continuation::after(refresh(false)).then(this, [this, off, failure] {
                // The run ends in "; true": only the fresh reading says what took effect.
                QStringList unchanged;
                for (const ProtectionSwitch &item : std::as_const(m_controls)) {
                    if (off.contains(item.id) && !item.isOn)
                        unchanged.append(item.title);
                }
                QString status = unchanged.isEmpty() ? QStringLiteral("Everything is locked down.")
                                                     : QStringLiteral("Did not change: ") +
                                                           unchanged.join(QStringLiteral(", ")) +
                                                           QStringLiteral(".");
                if (failure)
                    status = *failure + u' ' + status;
                setLockdownStatus(status);
                setIsLockingDown(false);
            });
        });
}

bool ProtectionModel::openSettings(const QString &link) const
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
#ifdef Q_OS_MACOS
    return QDesktopServices::openUrl(url);
#else
    return false;
#endif
}
