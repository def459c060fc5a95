#include "MapBasemap.h"

#include "MapProjection.h"
#include "WorkPool.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <cstring>

namespace MapBasemap {

namespace {

QList<Ring> load(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

} // namespace

QList<Ring> parse(const QByteArray &bytes)
{
    constexpr qsizetype kHeader = 12;
    if (bytes.size() < kHeader || !bytes.startsWith("KVCOAST1"))
        return {};
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint32 count = qFromLittleEndian<quint32>(data + 8);
    QList<Ring> rings;
    // Room for every ring at once: growing a list of thousands of rings step by step moved
    // them all again at each step.
    if (quint64(bytes.size() - kHeader) / 8 >= count)
        rings.reserve(count);
    qsizetype at = kHeader;
    for (quint32 r = 0; r < count; ++r) {
        if (bytes.size() - at < 8)
            return {};
        const int level = data[at];
        const quint32 points = qFromLittleEndian<quint32>(data + at + 4);
        at += 8;
        if (quint64(bytes.size() - at) / 8 < points)
            return {};
        Ring ring;
        ring.level = level;
        ring.points.reserve(points);
        for (quint32 i = 0; i < points; ++i, at += 8) {
            float lon = 0;
            float lat = 0;
            const quint32 lonBits = qFromLittleEndian<quint32>(data + at);
            const quint32 latBits = qFromLittleEndian<quint32>(data + at + 4);
            std::memcpy(&lon, &lonBits, 4);
            std::memcpy(&lat, &latBits, 4);
            ring.points.append(MapProjection::project(lat, lon));
        }
        if (ring.points.size() < 3)
            continue;
        ring.bounds = ring.points.boundingRect();
        // The data runs from 0 to 360 degrees east; the map from -180 to 180.
        if (ring.bounds.left() >= 1) {
            ring.points.translate(-1, 0);
            ring.bounds.translate(-1, 0);
        }
        rings.append(std::move(ring));
    }
    return rings;
}

const QList<Ring> &rings(Detail detail)
{
    if (detail == Detail::Coarse) {
        static const QList<Ring> coarse = load(QStringLiteral(":/Korvane/map/coastline_c.bin"));
        return coarse;
    }
    if (detail == Detail::Low) {
        static const QList<Ring> low = load(QStringLiteral(":/Korvane/map/coastline_l.bin"));
        return low;
    }
    static const QList<Ring> intermediate = load(QStringLiteral(":/Korvane/map/coastline_i.bin"));
    return intermediate;
}

void warmUp()
{
    // Only the first call reads; a map that needs a detail meanwhile waits for this read.
    static const bool started = [] {
        (void)QtConcurrent::run(workPool(), [] {
            (void)rings(Detail::Coarse);
            (void)rings(Detail::Low);
        });
        return true;
    }();
    (void)started;
}

} // namespace MapBasemap
