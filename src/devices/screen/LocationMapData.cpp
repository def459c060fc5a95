#include "LocationMapData.h"

#include "LocationPins.h"
#include "VisibleText.h"

void LocationMapData::setResult(const QueryResult &result)
{
    if (result == m_result && !m_region.isEmpty())
        return;
    m_result = result;
    const QList<LocationPins::Pin> all = LocationPins::pins(result.table());
    m_count = int(all.size());
    m_pins.clear();
    for (qsizetype i = 0; i < std::min<qsizetype>(all.size(), LocationPins::kShownPins); ++i)
        m_pins.append(QVariantMap{{QStringLiteral("id"), all[i].id},
                                  {QStringLiteral("latitude"), all[i].latitude},
                                  {QStringLiteral("longitude"), all[i].longitude},
                                  {QStringLiteral("label"), all[i].label},
                                  {QStringLiteral("shownLabel"), shownPart(all[i].label)}});
    const auto region = LocationPins::initialRegion(all);
    m_region = {{QStringLiteral("latitude"), region.latitude},
                {QStringLiteral("longitude"), region.longitude},
                {QStringLiteral("latitudeSpan"), region.latitudeSpan},
                {QStringLiteral("longitudeSpan"), region.longitudeSpan}};
    emit changed();
}
