#include "GeoModel.h"
#include "GeoTaggedPhoto.h"
#include "PictureSearch.h"
#include "SaidRecord.h"
#include "SqlFixture.h"
#include "TempHome.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>

using Coordinate = GeoModel::Coordinate;
using Points = QList<Coordinate>;

namespace {

const double kNaN = std::nan("");

// Places as "id ×count", in the model's order.
QStringList placeTexts(const QList<GeoModel::Place> &places)
{
    QStringList texts;
    for (const GeoModel::Place &place : places)
        texts.append(place.id() + " ×" + QString::number(place.count));
    return texts;
}

// Degrees go through minutes and hundredths of seconds in a file: equal to a millionth.
bool sameWithin(const Points &a, const Points &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].latitude - b[i].latitude) > 1e-6 ||
            std::abs(a[i].longitude - b[i].longitude) > 1e-6)
            return false;
    }
    return true;
}

QByteArray assetTable(const char *name, bool withLatitude = true)
{
    return QByteArray("CREATE TABLE ") + name + "(Z_PK INTEGER PRIMARY KEY" +
           (withLatitude ? ", ZLATITUDE REAL, ZLONGITUDE REAL" : "") + ");";
}

} // namespace

class TestGeoModel : public QObject
{
    Q_OBJECT

private slots:
    void groupPlaces_data();
    void groupPlaces();
    void libraryDatabase_data();
    void libraryDatabase();
    void librariesInThePicturesFolder();
    void scanOfFilesAndLibrary();
    void scanOfNothing();
};

void TestGeoModel::groupPlaces_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<QStringList>("places");

    QTest::newRow("either side of the equator")
        << Points{{0.001, 10}, {-0.001, 10}}
        << QStringList{"0.0010,10.0000 ×1", "-0.0010,10.0000 ×1"};
    QTest::newRow("same two decimals: one place at the first point")
        << Points{{48.8566, 2.3522}, {48.8571, 2.3519}} << QStringList{"48.8566,2.3522 ×2"};
    QTest::newRow("most photos first")
        << Points{{1, 1}, {2, 2}, {3, 3}, {2, 2}, {3, 3}, {3, 3}}
        << QStringList{"3.0000,3.0000 ×3", "2.0000,2.0000 ×2", "1.0000,1.0000 ×1"};
    QTest::newRow("south and west stay negative")
        << Points{{-33.8688, -70.5}} << QStringList{"-33.8688,-70.5000 ×1"};
    QTest::newRow("no place off the Earth; 0,0 is one")
        << Points{{kNaN, 1}, {1, kNaN}, {91, 0}, {0, -181}, {INFINITY, 0}, {0, 0}}
        << QStringList{"0.0000,0.0000 ×1"};
}

void TestGeoModel::groupPlaces()
{
    QFETCH(Points, points);
    QFETCH(QStringList, places);
    QCOMPARE(placeTexts(GeoModel::groupPlaces(points)), places);
}

void TestGeoModel::libraryDatabase_data()
{
    QTest::addColumn<QByteArray>("schema");
    QTest::addColumn<Points>("points");

    const QByteArray rows =
        " VALUES (1, 10, 20), (2, 0, 0), (3, 91, 5), (4, NULL, 5), (5, 5, -180.0),"
        " (6, -33.5, -70.5), (7, 5, NULL), (8, -180.0, 3), (9, 0, 7);";
    QTest::newRow("ZASSET: rows that are no place are left out")
        << assetTable("ZASSET") + "INSERT INTO ZASSET" + rows
        << Points{{10, 20}, {-33.5, -70.5}, {0, 7}};
    QTest::newRow("ZGENERICASSET of older libraries")
        << assetTable("ZGENERICASSET") + "INSERT INTO ZGENERICASSET VALUES (1, 1.5, 2.5);"
        << Points{{1.5, 2.5}};
    QTest::newRow("both tables: ZASSET only")
        << assetTable("ZASSET") + assetTable("ZGENERICASSET") +
               "INSERT INTO ZASSET VALUES (1, 1, 1); INSERT INTO ZGENERICASSET VALUES (1, 2, 2);"
        << Points{{1, 1}};
    QTest::newRow("ZASSET without coordinates")
        << assetTable("ZASSET", false) + assetTable("ZGENERICASSET") +
               "INSERT INTO ZGENERICASSET VALUES (1, 2, 2);"
        << Points{{2, 2}};
    QTest::newRow("no asset table")
        << QByteArray("CREATE TABLE ZOTHER(ZLATITUDE REAL);") << Points{};
}

void TestGeoModel::libraryDatabase()
{
    QFETCH(QByteArray, schema);
    QFETCH(Points, points);
    TempHome home;
    const QString database = home.file("Lib.photoslibrary/database/Photos.sqlite");
    QVERIFY(execSql(database, schema));
    QCOMPARE(GeoModel::libraryDatabaseCoordinates(database), points);
}

void TestGeoModel::librariesInThePicturesFolder()
{
    TempHome home;
    const QByteArray one = assetTable("ZASSET") + "INSERT INTO ZASSET VALUES (1, 1, 1);";
    QVERIFY(execSql(home.file("Pictures/Main.photoslibrary/database/Photos.sqlite"), one));
    // A name with URI characters still names its own file.
    QVERIFY(execSql(home.file("Pictures/What?#%20.photoslibrary/database/Photos.sqlite"),
                    assetTable("ZASSET") + "INSERT INTO ZASSET VALUES (1, 2, 2);"));
    QVERIFY(execSql(home.file("Pictures/Upper.PHOTOSLIBRARY/database/Photos.sqlite"), one));
    QVERIFY(execSql(home.file("Pictures/old/Nested.photoslibrary/database/Photos.sqlite"), one));
    home.mkdir("Pictures/Empty.photoslibrary/database");
    home.write("Pictures/Broken.photoslibrary/database/Photos.sqlite", "not a database");

    Points found = GeoModel::libraryCoordinates(home.path());
    std::sort(found.begin(), found.end(),
              [](const Coordinate &a, const Coordinate &b) { return a.latitude < b.latitude; });
    QCOMPARE(found, (Points{{1, 1}, {2, 2}}));
    QVERIFY(GeoModel::libraryCoordinates(home.file("nowhere")).isEmpty());
}

void TestGeoModel::scanOfFilesAndLibrary()
{
    TempHome home;
    QHash<QString, Coordinate> tagged; // path -> the point it must give
    const auto photo = [&](const QString &relative, std::optional<PhotoPosition> position,
                           bool located) {
        const QString path = home.file(relative);
        QVERIFY(writeGeoTaggedJpeg(path, position));
        if (located)
            tagged.insert(path, {position->latitude, position->longitude});
    };
    photo("Pictures/north-east.jpg", PhotoPosition{48.8566, 2.3522, 35.0}, true);
    photo("Pictures/south-west.JPG", PhotoPosition{-33.8688, -70.5, -12.0}, true);
    photo("Pictures/zero.jpeg", PhotoPosition{0, 0, {}}, true);
    photo("Pictures/nan.jpg", PhotoPosition{kNaN, 10, {}}, false);
    photo("Pictures/far.jpg", PhotoPosition{120, 10, {}}, false);
    photo("Pictures/untagged.jpg", std::nullopt, false);
    photo("Desktop/near.jpg", PhotoPosition{48.8571, 2.3519, {}}, true);
    photo("Documents/two\nlines.jpg", PhotoPosition{10.25, 20.5, {}}, true);
    // Enough files that the parallel reads could finish out of order.
    for (int i = 0; i < 40; ++i)
        photo(QStringLiteral("Pictures/trip/%1.jpg").arg(i), PhotoPosition{40 + i * 0.1, 9, {}},
              true);
    home.write("Pictures/notes.txt", "not a picture");
    QVERIFY(execSql(home.file("Pictures/Main.photoslibrary/database/Photos.sqlite"),
                    assetTable("ZASSET") + "INSERT INTO ZASSET VALUES (1, 5, 5), (2, 5.001, 5);"));

    // The file points come in the order the search printed the files, then the library's.
    Points expected;
    for (const PicturesModelRoot &root : PictureSearch::roots(false, home.path())) {
        for (const QByteArray &path :
             findFiles(root.path, PictureSearch::pictureExtensions(), 6000))
            if (tagged.contains(QFile::decodeName(path)))
                expected.append(tagged.value(QFile::decodeName(path)));
    }
    QCOMPARE(expected.size(), tagged.size());
    expected += Points{{5, 5}, {5.001, 5}};

    GeoModel model;
    const BusyRecord busy(model);
    const StatusRecord status(model);
    model.scan();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 60000);
    QVERIFY(busy.wentBusy());
    QCOMPARE(status.values().value(0), QStringLiteral("Reading photo locations…"));

    QVERIFY(sameWithin(model.pointList(), expected));
    QCOMPARE(model.scanned(), 48);
    QCOMPARE(model.withGPS(), 47);
    QVERIFY(model.hasScanned());
    // Paris twice, the two library rows in one place, the rest alone.
    const QStringList places = placeTexts(model.placeList());
    QStringList first = places.mid(0, 2);
    first.sort();
    QCOMPARE(first, (QStringList{"48.8566,2.3522 ×2", "5.0000,5.0000 ×2"}));
    QCOMPARE(places.size(), 45);
    QVERIFY(places.contains("-33.8688,-70.5000 ×1"));
    QVERIFY(places.contains("0.0000,0.0000 ×1"));
    QCOMPARE(model.status(),
             QStringLiteral("47 located photos across 45 places (2 from your Photos library, 48 "
                            "files scanned)."));
    QCOMPARE(model.points().size(), 47);
    QCOMPARE(model.places().first().value<GeoModel::Place>().count, 2);

    // A second scan starts empty again and ends the same.
    model.scan();
    QVERIFY(model.placeList().isEmpty() && model.pointList().isEmpty());
    QCOMPARE(model.scanned(), 48);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 60000);
    QVERIFY(sameWithin(model.pointList(), expected));
}

void TestGeoModel::scanOfNothing()
{
    TempHome home;
    GeoModel model;
    QCOMPARE(model.status(),
             QStringLiteral("Find the places your photos were taken and map them."));
    model.scan();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 60000);
    QVERIFY(model.hasScanned());
    QCOMPARE(model.scanned(), 0);
    QCOMPARE(model.withGPS(), 0);
    QCOMPARE(model.status(), QStringLiteral("No photo locations found (0 files scanned)."));

    // A searched folder that leads to the home folder is not walked, and the status says so.
    QVERIFY(QFile::link(home.path(), home.file("Desktop")));
    home.write("Pictures/no-place.jpg", "x");
    model.scan();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 60000);
    QCOMPARE(model.scanned(), 1);
    QCOMPARE(model.status(),
             QStringLiteral("No photo locations found (1 file scanned). Desktop was not searched: "
                            "it leads to ") +
                 QFileInfo(home.path()).canonicalFilePath() +
                 QStringLiteral(", your home folder itself."));
}

QTEST_GUILESS_MAIN(TestGeoModel)
#include "tst_GeoModel.moc"
