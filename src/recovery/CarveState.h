#pragma once

#include "Carver.h"

#include <QList>
#include <QMap>
#include <QMutex>

// What a running carve and the GUI share: progress, the files so far, the stop request and
// the end. Every field but the lock is read and written only while the lock is held.
struct CarveState
{
    QMutex lock;
    qint64 s = 0; // bytes read so far
    qint64 t = 0; // bytes in all
    QList<Carver::Recovered> f;
    QMap<int, int> unwritten; // files found but not written, by the errno that stopped them
    int pastLimit = 0;        // files found and not written past the run's limits
    int pastFileLimit = 0;    // of those, once the scan returned: past the most files written
    int pastByteLimit = 0;    // and past as many bytes as the source holds
    QList<Carver::PastSizeLimit> pastSizeLimit; // and files too long to write unproven
    int cutAtSizeLimit = 0;   // databases written up to the size written unproven
    qint64 leftPastSizeLimit = 0; // and the bytes of them left out
    bool cancelledFlag = false;
    bool doneFlag = false;
    Carver::ScanEnd end = Carver::ScanEnd::Finished;
};
