#include "DeviceSorting.h"

#include <algorithm>

namespace DeviceSorting {

void sortDomainSummaries(QList<DeviceModelDomainSummary> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return a.files > b.files; });
}

void sortThreatFindings(QList<DeviceModelThreatFinding> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return a.severity < b.severity; });
}

void sortAppEntries(QList<DeviceModelAppEntry> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        if (a.known != b.known)
            return a.known;
        return a.files > b.files;
    });
}

void sortAppCacheRows(QList<DeviceModelAppCacheRow> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        return a.files > b.files;
    });
}

} // namespace DeviceSorting
