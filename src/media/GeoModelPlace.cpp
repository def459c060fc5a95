#include "GeoModelPlace.h"

QString GeoModelPlace::id() const
{
    return QString::asprintf("%.4f,%.4f", latitude, longitude);
}
