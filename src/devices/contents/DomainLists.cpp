#include "DomainLists.h"

#include "AppDomains.h"
#include "VisibleText.h"

#include <QVariant>

DomainLists DomainLists::of(const QList<DeviceModelDomainSummary> &domains,
                            const QMap<QString, qint64> &appBytes)
{
    DomainLists lists;
    lists.domains = domains;
    lists.appEntries = AppDomains::entries(domains);
    lists.appCacheRows = AppDomains::cacheRows(domains, appBytes);
    lists.appBytes = appBytes;
    lists.domainsValue = shown(lists.domains);
    lists.appEntriesValue = shown(lists.appEntries);
    lists.appCacheRowsValue = shown(lists.appCacheRows);
    return lists;
}

QVariantList DomainLists::shown(const QList<DeviceModelDomainSummary> &domains)
{
    QVariantList out;
    out.reserve(domains.size());
    for (DeviceModelDomainSummary domain : domains) {
        domain.domain = shownPart(domain.domain);
        out.append(QVariant::fromValue(domain));
    }
    return out;
}

QVariantList DomainLists::shown(const QList<DeviceModelAppEntry> &entries)
{
    QVariantList out;
    out.reserve(entries.size());
    for (DeviceModelAppEntry entry : entries) {
        entry.id = shownPart(entry.id);
        entry.domain = shownPart(entry.domain);
        entry.name = shownPart(entry.name);
        out.append(QVariant::fromValue(entry));
    }
    return out;
}

QVariantList DomainLists::shown(const QList<DeviceModelAppCacheRow> &rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (DeviceModelAppCacheRow row : rows) {
        row.id = shownPart(row.id);
        row.name = shownPart(row.name);
        row.bundleId = shownPart(row.bundleId);
        out.append(QVariant::fromValue(row));
    }
    return out;
}
