#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when a volume is mounted or unmounted. The kernel flags the mount table
// (/proc/self/mountinfo) with an exceptional condition on every change, so this costs nothing
// while nothing happens. Where there is no such table, it never fires.
class MountWatcher : public QObject
{
    Q_OBJECT

public:
    explicit MountWatcher(QObject *parent = nullptr);
    ~MountWatcher() override;

    // Whether changes can be watched here at all.
    [[nodiscard]] bool isActive() const { return m_notifier != nullptr; }

signals:
    void mountsChanged();

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
