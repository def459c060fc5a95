#pragma once

#include "RunningWork.h"

#include <QObject>

#include <map>

// Keeps the record of running work told of every tool that says it is mid-task by one of its
// work flags (isBusy, isScanning, ...): while a flag is up, the tool is recorded without asking
// before a quit (a scan or a read loses nothing when cut off; runs that do register on their
// own, with their name and a stop). So the relaunch link, which is refused while anything is
// recorded, waits for a scan as well.
class FlaggedWork : public QObject
{
    Q_OBJECT

public:
    // Watches every object below root, as it is now.
    explicit FlaggedWork(QObject *root);

    // Whether a property of this name is a work flag.
    [[nodiscard]] static bool isWorkFlag(const char *name);
    // Whether any work flag of object is up.
    [[nodiscard]] static bool hasWorkRunning(const QObject *object);

private slots:
    void flagChanged();

private:
    void update(QObject *object);

    std::map<QObject *, RunningWork::Registration> m_recorded;
};
