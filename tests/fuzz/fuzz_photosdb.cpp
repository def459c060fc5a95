#include "BackupPhotoListing.h"
#include "BackupQueries.h"
#include "FuzzInput.h"
#include "GeoModel.h"

// A Photos library database holding any schema and values: the places map's coordinates
// (only points on the earth) and their places, the backup gallery's asset paths under each
// filter, and the backup screens' photo location statement over each asset table.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInput::scratch().filePath(QStringLiteral("Photos.sqlite"));
    if (!FuzzInput::writeDatabase(path, FuzzInput::bytes(data, size)))
        return 0;

    const QList<GeoModel::Coordinate> points = GeoModel::libraryDatabaseCoordinates(path);
    for (const GeoModel::Coordinate &point : points)
        FUZZ_CHECK(GeoModel::isOnEarth(point));
    FUZZ_CHECK(GeoModel::groupPlaces(points).size() <= points.size());

    const BackupQueries::Database library{path, std::nullopt};
    for (const QString &filter : {QStringLiteral("ZHIDDEN = 1"), QStringLiteral("ZTRASHEDSTATE = 1")}) {
        for (const QString &asset : BackupPhotoListing::libraryPaths(library, filter))
            FUZZ_CHECK(asset == asset.toLower());
    }
    for (const QString &table : BackupQueries::kPhotoTables) {
        const SQLResult result =
            BackupQueries::run(library, BackupQueries::photoLocationsSql(table, 100));
        FUZZ_CHECK(result.rows.size() <= 100);
    }
    return 0;
}
