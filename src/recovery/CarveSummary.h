#pragma once

#include "Carver.h"

#include <QList>
#include <QMap>
#include <QString>

// What the recovery screen says when a carving run has ended: files found, written and not
// written (with why), and how the run ended. A failure to write is never "nothing found".
namespace CarveSummary {

struct Outcome
{
    Carver::ScanEnd end = Carver::ScanEnd::Finished;
    int written = 0;
    QMap<int, int> unwritten; // errno value: files
    QString output;           // the recovery folder
    QString name;             // the source's name
    qint64 scanned = 0;       // bytes read before a read failed
    int pastFileLimit = 0;    // found and not written: the most files one scan writes were
    int pastByteLimit = 0;    // found and not written: they would have come to more than the
                              // source holds
    // found and not written: files past their family's size written unproven
    QList<Carver::PastSizeLimit> pastSizeLimit = {};
    int cutAtSizeLimit = 0;       // databases written up to the size written unproven
    qint64 leftPastSizeLimit = 0; // and the bytes of them left out
    qint64 largestUnprovenDatabase = Carver::kLargestUnprovenDatabase;
};

// Why a file could not be written into the recovery folder, from the errno value of the
// write or of making the file: "the recovery drive is full".
[[nodiscard]] QString reason(int error);

[[nodiscard]] QString sentence(const Outcome &outcome);

} // namespace CarveSummary
