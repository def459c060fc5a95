#pragma once

#include "GeoModelPlace.h"
#include "RunningSearches.h"

#include "HomeFolder.h"
#include "ImageMeta.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

struct sqlite3;

// The photo map's model: where the user's photos were taken, read from the image files of the
// personal folders and from the Photos libraries in the Pictures folder, grouped into places.
// Reads only; nothing leaves the computer.
class GeoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    // Every located photo of the last scan as {latitude, longitude}: files first, then libraries
    Q_PROPERTY(QVariantList points READ points NOTIFY pointsChanged)
    // The points grouped into places (geoPlace), most photos first
    Q_PROPERTY(QVariantList places READ places NOTIFY placesChanged)
    Q_PROPERTY(int placeCount READ placeCount NOTIFY placesChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)
    // Image files examined by the last scan (library rows not counted)
    Q_PROPERTY(int scanned READ scanned NOTIFY scannedChanged)
    Q_PROPERTY(int withGPS READ withGPS NOTIFY withGPSChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    using Coordinate = ImageMeta::Coordinate;
    using Place = GeoModelPlace;

    // What one scan's background work hands back.
    struct Located
    {
        QList<Coordinate> points; // files first, in the order found, then the libraries
        int files = 0;
        int libraryCount = 0;
        // Files whose name is not text: the metadata reader takes paths as text, which would
        // name another file, so they are not read.
        int leftOut = 0;
        // The folders not searched, and why (PictureSearch::rootRefusal).
        QStringList refused;
    };

    // Files examined per folder at most.
    static constexpr int fileCap = 6000;

    explicit GeoModel(QObject *parent = nullptr);
    // A scan still running is stopped: its file search ends at once.
    ~GeoModel() override;

    // Reads every location again. Never fails; the status line tells what was found.
    Q_INVOKABLE void scan();

    // Whether a table of an open database has a column of that exact name (case matters). The
    // table name reaches SQL only as a bound parameter; a missing table answers false. The
    // handle stays open.
    [[nodiscard]] static bool tableHasColumn(sqlite3 *db, const QString &table,
                                             const QString &column);

    // The blocking steps of a scan; they touch no model and run on any thread.
    // Image files under the personal folders of home, read in parallel, then the libraries.
    // Once control is stopped nothing more is searched or read.
    [[nodiscard]] static Located locateFiles(const QString &home = homeFolder(),
                                             const std::shared_ptr<ProcessControl> &control = {});
    // Every library directly inside home's Pictures folder, in listing order.
    [[nodiscard]] static QList<Coordinate> libraryCoordinates(const QString &home = homeFolder());
    // One library database.
    [[nodiscard]] static QList<Coordinate> libraryDatabaseCoordinates(const QString &database);
    // Points sharing their coordinate to two decimals form one place at the first of them.
    [[nodiscard]] static QList<Place> groupPlaces(const QList<Coordinate> &points);
    // A coordinate that can be drawn: finite, latitude within ±90, longitude within ±180.
    [[nodiscard]] static bool isOnEarth(const Coordinate &point);

    // Takes a finished scan's result: points, counts, places and the summary line.
    void apply(const Located &result);

    [[nodiscard]] const QList<Coordinate> &pointList() const { return m_points; }
    [[nodiscard]] const QList<Place> &placeList() const { return m_places; }
    [[nodiscard]] QVariantList points() const;
    [[nodiscard]] QVariantList places() const;
    [[nodiscard]] int placeCount() const { return int(m_places.size()); }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    [[nodiscard]] int scanned() const { return m_scanned; }
    [[nodiscard]] int withGPS() const { return m_withGPS; }
    [[nodiscard]] QString status() const { return m_status; }

signals:
    void pointsChanged();
    void placesChanged();
    void isBusyChanged();
    void hasScannedChanged();
    void scannedChanged();
    void withGPSChanged();
    void statusChanged();

private:
    void setPoints(const QList<Coordinate> &value);
    void setPlaces(const QList<Place> &value);
    void setIsBusy(bool value);
    void setHasScanned(bool value);
    void setScanned(int value);
    void setWithGPS(int value);
    void setStatus(const QString &value);

    QList<Coordinate> m_points;
    QList<Place> m_places;
    bool m_isBusy = false;
    bool m_hasScanned = false;
    int m_scanned = 0;
    int m_withGPS = 0;
    QString m_status = QStringLiteral("Find the places your photos were taken and map them.");
    RunningSearches m_searches;
};
