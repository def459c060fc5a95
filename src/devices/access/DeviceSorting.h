#pragma once

#include "DeviceModelAppCacheRow.h"
#include "DeviceModelAppEntry.h"
#include "DeviceModelDomainSummary.h"
#include "DeviceModelThreatFinding.h"

#include <QList>

// The orders the device model keeps its lists in. All are stable: rows equal in every key
// keep the order in which they were built.
namespace DeviceSorting {

// By files, largest first.
void sortDomainSummaries(QList<DeviceModelDomainSummary> &list);
// By severity, smallest (most serious) first.
void sortThreatFindings(QList<DeviceModelThreatFinding> &list);
// Known apps first; within each group by files, largest first.
void sortAppEntries(QList<DeviceModelAppEntry> &list);
// By bytes, largest first; equal bytes by files, largest first.
void sortAppCacheRows(QList<DeviceModelAppCacheRow> &list);

} // namespace DeviceSorting
