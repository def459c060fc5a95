#include "SettingsStore.h"

#include "WriteProbe.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QThreadPool>
#include <QVariantMap>
#include <QWaitCondition>

#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcSettings, "korvane.settings")

namespace {

const QString kOrganization = QStringLiteral("Korvane");
const QString kApplication = QStringLiteral("Korvane");

struct Store
{
    QMutex lock;
    bool loaded = false;
    // Where the values were read from, and so where they are saved.
    QString fileName;
    QVariantMap values;
    // Changes not yet on disk: a value, or none for a key removed. A save that failed puts
    // its changes back here (under any made since), so nothing the user set is dropped.
    QMap<QString, std::optional<QVariant>> pending;
    bool saveQueued = false;
    // Wakes the save thread waiting to try again: a new change, or a flush.
    QWaitCondition wake;
    // Callers of flush() waiting: the save thread then tries once more and no longer waits.
    int flushing = 0;
    // Changes made so far, to tell whether one came while a save was at work.
    quint64 changes = 0;
    // Why the saves failed since the last one that worked, each said once.
    QSet<QString> said;
    int failedSaves = 0;
};

// After a failed save the save thread tries again after these many seconds, doubled each time
// (up to the last), at most kRetries times; a new change or a flush tries at once. After that
// the changes stay in memory until the next change or the flush at quitting.
constexpr int kFirstRetrySeconds = 1;
constexpr int kLongestRetrySeconds = 60;
constexpr int kRetries = 10;

Store &store()
{
    static Store *const instance = new Store;
    return *instance;
}

// One thread saves, so saves land in the order the changes were made.
QThreadPool *savePool()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(10000);
        // Changes made in the last moments before the application object goes are saved too.
        qAddPostRoutine(&SettingsStore::flush);
        return p;
    }();
    return pool;
}

void loadLocked(Store &s)
{
    const QSettings settings(kOrganization, kApplication);
    s.fileName = settings.fileName();
    s.values.clear();
    for (const QString &key : settings.allKeys())
        s.values.insert(key, settings.value(key));
    s.loaded = true;
}

Store &loadedStore(QMutexLocker<QMutex> &)
{
    Store &s = store();
    if (!s.loaded)
        loadLocked(s);
    return s;
}

// Why a save to fileName failed: QSettings says only that it did, so the steps of a save are
// tried again to find the system's reason.
QString whySettingsNotSaved(const QString &fileName, QSettings::Status status)
{
    if (status == QSettings::FormatError)
        return QStringLiteral("the file there is not a settings file this app can read");
    const qint64 bytes = std::max<qint64>(QFileInfo(fileName).size(), 0) + 4096;
    if (const auto refusal = WriteProbe::whyNotSaved(fileName, bytes))
        return refusal->text();
    return QStringLiteral("the system gave no reason (a new file can be written there now)");
}

// Writes the changes; empty when they are on disk, or why they are not.
QString writeChanges(const QString &fileName, const QMap<QString, std::optional<QVariant>> &changes)
{
    QSettings settings(fileName, QSettings::NativeFormat);
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        if (change.value())
            settings.setValue(change.key(), *change.value());
        else
            settings.remove(change.key());
    }
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return {};
    return whySettingsNotSaved(fileName, settings.status());
}

// Runs on the save thread until nothing is pending, or until the changes that could not be
// saved have been tried as often as they are: they stay pending then, for the next change.
void saveAll()
{
    Store &s = store();
    int retries = 0;
    for (;;) {
        QMap<QString, std::optional<QVariant>> changes;
        QString fileName;
        quint64 changesSeen = 0;
        {
            QMutexLocker lock(&s.lock);
            if (s.pending.isEmpty()) {
                s.saveQueued = false;
                return;
            }
            changes.swap(s.pending);
            fileName = s.fileName;
            changesSeen = s.changes;
        }
        const QString why = writeChanges(fileName, changes);
        QMutexLocker lock(&s.lock);
        if (why.isEmpty()) {
            if (s.failedSaves > 0)
                qCInfo(lcSettings).noquote()
                    << QStringLiteral("saved the settings to %1 after %2 failed tries")
                           .arg(fileName)
                           .arg(s.failedSaves);
            s.failedSaves = 0;
            s.said.clear();
            retries = 0;
            continue;
        }
        // The store was read anew from another file meanwhile: these were the old one's.
        if (fileName != s.fileName)
            continue;
        // Kept: what was changed since wins over what failed.
        for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
            if (!s.pending.contains(change.key()))
                s.pending.insert(change.key(), change.value());
        }
        ++s.failedSaves;
        if (!s.said.contains(why)) {
            s.said.insert(why);
            qCWarning(lcSettings).noquote()
                << QStringLiteral("could not save the settings to %1: %2; the changes are kept "
                                  "and saved once they can be")
                       .arg(fileName, why);
        }
        if (s.flushing > 0 || retries >= kRetries) {
            s.saveQueued = false;
            return;
        }
        const int seconds = std::min(kLongestRetrySeconds, kFirstRetrySeconds << retries);
        ++retries;
        // A change made while this save was at work is tried at once, as one made now.
        if (s.changes == changesSeen)
            s.wake.wait(&s.lock, QDeadlineTimer(qint64(seconds) * 1000));
    }
}

void queueLocked(Store &s, const QString &key, std::optional<QVariant> value)
{
    s.pending.insert(key, std::move(value));
    ++s.changes;
    if (s.saveQueued) {
        // A save thread waiting to try again tries now, with this change too.
        s.wake.wakeAll();
        return;
    }
    s.saveQueued = true;
    savePool()->start(&saveAll);
}

} // namespace

namespace SettingsStore {

QVariant value(const QString &key, const QVariant &fallback)
{
    QMutexLocker lock(&store().lock);
    const Store &s = loadedStore(lock);
    const auto found = s.values.constFind(key);
    return found != s.values.cend() ? found.value() : fallback;
}

bool contains(const QString &key)
{
    QMutexLocker lock(&store().lock);
    return loadedStore(lock).values.contains(key);
}

bool setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&store().lock);
    Store &s = loadedStore(lock);
    const auto found = s.values.constFind(key);
    if (found != s.values.cend() && found.value() == value)
        return false;
    s.values.insert(key, value);
    queueLocked(s, key, value);
    return true;
}

bool remove(const QString &key)
{
    QMutexLocker lock(&store().lock);
    Store &s = loadedStore(lock);
    if (!s.values.remove(key))
        return false;
    queueLocked(s, key, std::nullopt);
    return true;
}

void flush()
{
    Store &s = store();
    {
        QMutexLocker lock(&s.lock);
        ++s.flushing;
        // Changes an earlier save could not write are tried once more.
        if (!s.pending.isEmpty() && !s.saveQueued) {
            s.saveQueued = true;
            savePool()->start(&saveAll);
        }
        s.wake.wakeAll();
    }
    savePool()->waitForDone();
    QMutexLocker lock(&s.lock);
    --s.flushing;
}

void reload()
{
    flush();
    QMutexLocker lock(&store().lock);
    Store &s = store();
    // Changes that could not be saved belong to the store read before; the one read now is
    // another file (tests move the store into a throwaway home).
    s.pending.clear();
    s.said.clear();
    s.failedSaves = 0;
    loadLocked(s);
}

} // namespace SettingsStore
