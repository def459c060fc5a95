#include "FlaggedWork.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSet>

FlaggedWork::FlaggedWork(QObject *root) : QObject(root)
{
    const QMetaMethod changed = metaObject()->method(metaObject()->indexOfSlot("flagChanged()"));
    for (QObject *object : root->findChildren<QObject *>()) {
        const QMetaObject *meta = object->metaObject();
        bool watched = false;
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.metaType().id() != QMetaType::Bool || !isWorkFlag(property.name()) ||
                !property.hasNotifySignal())
                continue;
            connect(object, property.notifySignal(), this, changed);
            watched = true;
        }
        if (watched) {
            connect(object, &QObject::destroyed, this,
                    [this, object] { m_recorded.erase(object); });
            update(object);
        }
    }
}

bool FlaggedWork::isWorkFlag(const char *name)
{
    static const QSet<QByteArray> flags = {
        "isBusy",      "isScanning",   "isApplying", "isReading",   "isLockingDown",
        "isRunning",   "isCleaning",   "isWiping",   "isErasing",   "isSyncing",
        "isBackingUp", "isDecrypting", "isCarving",  "isExtracting"};
    return flags.contains(QByteArray(name));
}

bool FlaggedWork::hasWorkRunning(const QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.metaType().id() == QMetaType::Bool && isWorkFlag(property.name()) &&
            property.read(object).toBool())
            return true;
    }
    return false;
}

void FlaggedWork::flagChanged()
{
    if (QObject *object = sender())
        update(object);
}

void FlaggedWork::update(QObject *object)
{
    const bool running = hasWorkRunning(object);
    const auto it = m_recorded.find(object);
    if (running && it == m_recorded.end()) {
        RunningWork::Entry entry;
        entry.what = QString::fromLatin1(object->metaObject()->className());
        entry.asksBeforeQuit = false;
        m_recorded.emplace(object, RunningWork::begin(std::move(entry)));
    } else if (!running && it != m_recorded.end()) {
        m_recorded.erase(it);
    }
}
