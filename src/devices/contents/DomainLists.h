#pragma once

#include "DeviceModelAppCacheRow.h"
#include "DeviceModelAppEntry.h"
#include "DeviceModelDomainSummary.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>

// What the phone screen reads of an open backup's domains, made in one go off the GUI thread:
// a phone's backup holds well over a thousand domains, and the app entries and space rows
// derived from them (each domain searched for the known apps' names) were the longest step of
// opening one there. Each list also comes as QML is given it, where the domains and app names,
// which come from the backup, are cut to what a label shows, as table cells are; the lists
// kept here stay whole for the work they start.
struct DomainLists
{
    QList<DeviceModelDomainSummary> domains;
    QList<DeviceModelAppEntry> appEntries;
    QList<DeviceModelAppCacheRow> appCacheRows;
    QMap<QString, qint64> appBytes; // what appCacheRows were measured with
    QVariantList domainsValue;
    QVariantList appEntriesValue;
    QVariantList appCacheRowsValue;

    // Any thread.
    [[nodiscard]] static DomainLists of(const QList<DeviceModelDomainSummary> &domains,
                                        const QMap<QString, qint64> &appBytes);

    // The lists as QML is given them.
    [[nodiscard]] static QVariantList shown(const QList<DeviceModelDomainSummary> &domains);
    [[nodiscard]] static QVariantList shown(const QList<DeviceModelAppEntry> &entries);
    [[nodiscard]] static QVariantList shown(const QList<DeviceModelAppCacheRow> &rows);
};
