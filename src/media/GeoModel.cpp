#include "GeoModel.h"

#include "PictureSearch.h"

#include "Continuation.h"
#include "Counted.h"
#include "DecodeCancel.h"
#include "NativePath.h"
#include "OutsideDecode.h"
#include "SQLite.h"
#include "Shell.h"
#include "WorkPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <QtConcurrent>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kReading = QStringLiteral("Reading photo locations…");

// The asset table that holds coordinates; it was renamed between system versions.
std::optional<QString> assetTable(sqlite3 *db)
{
    for (const QString &table : {QStringLiteral("ZASSET"), QStringLiteral("ZGENERICASSET")}) {
        if (GeoModel::tableHasColumn(db, table, QStringLiteral("ZLATITUDE")))
            return table;
    }
    return std::nullopt;
}

} // namespace

GeoModel::GeoModel(QObject *parent) : QObject(parent)
{
    // The app waits for its background work when it ends: a search still running would keep
    // it alive, window closed, until the search had run its course.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_searches.stopAll(); });
}

GeoModel::~GeoModel() = default;

void GeoModel::scan()
{
    setIsBusy(true);
    setStatus(kReading);
    setPoints({});
    setPlaces({});
    const QString home = homeFolder();
    const std::shared_ptr<ProcessControl> control = m_searches.start();
    Continuation::after(QtConcurrent::run(workPool(), [home, control] {
        return locateFiles(home, control);
    })).then(this, [this, control](const Located &result) {
        m_searches.finished(control);
        apply(result);
    });
}

void GeoModel::apply(const Located &result)
{
    setPoints(result.points);
    setScanned(result.files);
    setWithGPS(int(result.points.size()));
    setPlaces(groupPlaces(result.points));
    setHasScanned(true);
    const QString scanned = counted(m_scanned, QStringLiteral("file")) + QStringLiteral(" scanned");
    QString status;
    if (m_withGPS < 1) {
        status = QStringLiteral("No photo locations found (") + scanned + QStringLiteral(").");
    } else {
        status = counted(m_withGPS, QStringLiteral("located photo")) + QStringLiteral(" across ") +
                 counted(m_places.size(), QStringLiteral("place")) +
                 QStringLiteral(" (%1 from your Photos library, ").arg(result.libraryCount) +
                 scanned + QStringLiteral(").");
    }
    if (result.leftOut > 0)
        status += u' ' + NativePath::leftOutText(result.leftOut) + u'.';
    for (const QString &why : result.refused)
        status += u' ' + why + u'.';
    setStatus(status);
    setIsBusy(false);
}

GeoModel::Located GeoModel::locateFiles(const QString &home,
                                        const std::shared_ptr<ProcessControl> &control)
{
    const auto stopped = [&control] { return control && control->stopRequested(); };
    QStringList paths;
    int leftOut = 0;
    QStringList refused;
    for (const PicturesModelRoot &root :
         PictureSearch::searchable(PictureSearch::roots(false, home), home, &refused)) {
        for (const QByteArray &path :
             findFiles(root.path, PictureSearch::pictureExtensions(), fileCap, control, &refused)) {
            if (NativePath::isText(path))
                paths.append(QFile::decodeName(path));
            else
                ++leftOut;
        }
    }

    // One metadata read per file by the decoding processes, several at once; the results
    // keep the order found. A stop ends the reads under way too.
    const QList<std::optional<Coordinate>> read = QtConcurrent::blockingMapped(
        OutsideDecode::callers(), paths,
        [&stopped](const QString &path) -> std::optional<Coordinate> {
            if (stopped())
                return std::nullopt;
            const auto cancel = std::make_shared<DecodeCancel>(stopped);
            const ImageMeta meta = OutsideDecode::metadata(path, false, cancel).meta;
            if (!meta.latitude || !meta.longitude)
                return std::nullopt;
            const Coordinate where{*meta.latitude, *meta.longitude};
            // A tag that is no place on Earth (NaN, 200°) can't be grouped or drawn.
            return isOnEarth(where) ? std::optional(where) : std::nullopt;
        });
    Located result;
    result.files = int(paths.size());
    result.leftOut = leftOut;
    result.refused = refused;
    for (const std::optional<Coordinate> &where : read) {
        if (where)
            result.points.append(*where);
    }
    if (stopped())
        return result;
    const QList<Coordinate> library = libraryCoordinates(home);
    result.points += library;
    result.libraryCount = int(library.size());
    return result;
}

QList<GeoModel::Coordinate> GeoModel::libraryCoordinates(const QString &home)
{
    const QString pictures = home + QStringLiteral("/Pictures");
    const QStringList names = QDir(pictures).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    QList<Coordinate> points;
    for (const QString &name : names) {
        if (!name.endsWith(QStringLiteral(".photoslibrary")))
            continue;
        const QString database = pictures + u'/' + name + QStringLiteral("/database/Photos.sqlite");
        if (QFileInfo::exists(database))
            points += libraryDatabaseCoordinates(database);
    }
    return points;
}

QList<GeoModel::Coordinate> GeoModel::libraryDatabaseCoordinates(const QString &database)
{
    // The shared reader opens other programs' databases read-only, through the immutable URI
    // with the path escaped, and only when the path is a regular file.
    sqlite3 *db = SQLite::open(database);
    if (!db)
        return {};
    QList<Coordinate> points;
    if (const auto table = assetTable(db)) {
        const QByteArray sql = "SELECT ZLATITUDE, ZLONGITUDE FROM " + table->toLatin1() +
                               " WHERE ZLATITUDE IS NOT NULL AND ZLATITUDE != -180.0 AND "
                               "ZLONGITUDE IS NOT NULL AND ZLONGITUDE != -180.0;";
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const Coordinate point{sqlite3_column_double(statement, 0),
                                       sqlite3_column_double(statement, 1)};
                // 0,0 is what an unlocated photo reads as in a library.
                if (isOnEarth(point) && !(point.latitude == 0 && point.longitude == 0))
                    points.append(point);
            }
        }
        sqlite3_finalize(statement);
    }
    SQLite::close(db);
    return points;
}

QList<GeoModel::Place> GeoModel::groupPlaces(const QList<Coordinate> &points)
{
    QList<Place> places;
    QHash<QString, qsizetype> index;
    for (const Coordinate &point : points) {
        if (!isOnEarth(point))
            continue;
        const QString key = QString::asprintf("%.2f,%.2f", point.latitude, point.longitude);
        const auto found = index.constFind(key);
        if (found != index.cend()) {
            ++places[*found].count;
            continue;
        }
        index.insert(key, places.size());
        places.append({point.latitude, point.longitude, 1});
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const Place &a, const Place &b) { return a.count > b.count; });
    return places;
}

bool GeoModel::isOnEarth(const Coordinate &point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) &&
           std::abs(point.latitude) <= 90.0 && std::abs(point.longitude) <= 180.0;
}

QVariantList GeoModel::points() const
{
    QVariantList list;
    list.reserve(m_points.size());
    for (const Coordinate &point : m_points)
        list.append(QVariantMap{{QStringLiteral("latitude"), point.latitude},
                                {QStringLiteral("longitude"), point.longitude}});
    return list;
}

QVariantList GeoModel::places() const
{
    QVariantList list;
    list.reserve(m_places.size());
    for (const Place &place : m_places)
        list.append(QVariant::fromValue(place));
    return list;
}

void GeoModel::setPoints(const QList<Coordinate> &value)
{
    if (m_points == value)
        return;
    m_points = value;
    emit pointsChanged();
}

void GeoModel::setPlaces(const QList<Place> &value)
{
    if (m_places == value)
        return;
    m_places = value;
    emit placesChanged();
}

void GeoModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    emit isBusyChanged();
}

void GeoModel::setHasScanned(bool value)
{
    if (m_hasScanned == value)
        return;
    m_hasScanned = value;
    emit hasScannedChanged();
}

void GeoModel::setScanned(int value)
{
    if (m_scanned == value)
        return;
    m_scanned = value;
    emit scannedChanged();
}

void GeoModel::setWithGPS(int value)
{
    if (m_withGPS == value)
        return;
    m_withGPS = value;
    emit withGPSChanged();
}

void GeoModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

bool GeoModel::tableHasColumn(sqlite3 *db, const QString &table, const QString &column)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?);", -1, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    bool found = false;
    while (!found && sqlite3_step(statement) == SQLITE_ROW) {
        if (sqlite3_column_type(statement, 0) != SQLITE_TEXT)
            continue;
        const QString value =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                              sqlite3_column_bytes(statement, 0));
        found = value == column;
    }
    sqlite3_finalize(statement);
    return found;
}
