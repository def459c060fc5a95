#include "WatchRecords.h"

namespace {

template<typename T> QVariantList watchRecordList(const QList<T> &records)
{
    QVariantList list;
    list.reserve(records.size());
    for (const T &record : records)
        list.append(QVariant::fromValue(record));
    return list;
}

} // namespace

QVariantList HealthSummary::byTypeValue() const
{
    return watchRecordList(byType);
}

QVariantList HealthSummary::monthlyValue() const
{
    return watchRecordList(monthly);
}

QVariantList MetricSeries::pointsValue() const
{
    return watchRecordList(points);
}
