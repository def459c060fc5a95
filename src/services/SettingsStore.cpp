#include "SettingsStore.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QSettings>
#include <QThreadPool>
#include <QVariantMap>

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
    // Changes not yet handed to a save: a value, or none for a key removed.
    QMap<QString, std::optional<QVariant>> pending;
    bool saveQueued = false;
};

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

// Runs on the save thread until nothing is pending.
void saveAll()
{
    Store &s = store();
    for (;;) {
        QMap<QString, std::optional<QVariant>> changes;
        QString fileName;
        {
            QMutexLocker lock(&s.lock);
            if (s.pending.isEmpty()) {
                s.saveQueued = false;
                return;
            }
            changes.swap(s.pending);
            fileName = s.fileName;
        }
        QSettings settings(fileName, QSettings::NativeFormat);
        for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
            if (change.value())
                settings.setValue(change.key(), *change.value());
            else
                settings.remove(change.key());
        }
        settings.sync();
        if (settings.status() != QSettings::NoError)
            qCWarning(lcSettings) << "could not save the settings to" << fileName;
    }
}

void queueLocked(Store &s, const QString &key, std::optional<QVariant> value)
{
    s.pending.insert(key, std::move(value));
    if (s.saveQueued)
        return;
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
    savePool()->waitForDone();
}

void reload()
{
    flush();
    QMutexLocker lock(&store().lock);
    loadLocked(store());
}

} // namespace SettingsStore
