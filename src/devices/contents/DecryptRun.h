#pragma once

#include "BackupCrypto.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class ProcessControl;

// One call of the backup decryption: the backup, the password (in a buffer of its own, wiped
// when the run ends), the stop flag the key derivation looks at, and what the device tool
// printed last (masked). Shared by the GUI thread and the workers.
struct DecryptRun
{
    QString folder;
    QString password;
    BackupCrypto::CancelFlag cancel{false};
    std::shared_ptr<ProcessControl> process; // the device tool, once started
    QString staging; // the device tool's folder in the private one, while it is this run's

    QMutex lock;
    QStringList lastLines; // at most the last eight, masked
    QString latest;        // the newest masked line, not yet shown
    bool shownPending = false;
};
