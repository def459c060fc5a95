#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

struct sqlite3;

// The map of where the user's photos were taken. Its state is completed by its own tool; for now
// only what the app shell needs.
class GeoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(QVariantList places READ places WRITE setPlaces NOTIFY placesChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned WRITE setHasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(int scanned READ scanned WRITE setScanned NOTIFY scannedChanged)
    Q_PROPERTY(int withGPS READ withGPS WRITE setWithGPS NOTIFY withGPSChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)

public:
    explicit GeoModel(QObject *parent = nullptr);

    // Whether a table of an open database has a column of that exact name (case matters). The
    // table name reaches SQL only as a bound parameter; a missing table answers false. The
    // handle stays open.
    [[nodiscard]] static bool tableHasColumn(sqlite3 *db, const QString &table,
                                             const QString &column);

    [[nodiscard]] QVariantList points() const { return m_points; }
    void setPoints(const QVariantList &value);
    [[nodiscard]] QVariantList places() const { return m_places; }
    void setPlaces(const QVariantList &value);
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool value);
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    void setHasScanned(bool value);
    [[nodiscard]] int scanned() const { return m_scanned; }
    void setScanned(int value);
    [[nodiscard]] int withGPS() const { return m_withGPS; }
    void setWithGPS(int value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);

signals:
    void pointsChanged();
    void placesChanged();
    void isBusyChanged();
    void hasScannedChanged();
    void scannedChanged();
    void withGPSChanged();
    void statusChanged();

private:
    QVariantList m_points;
    QVariantList m_places;
    bool m_isBusy = false;
    bool m_hasScanned = false;
    int m_scanned = 0;
    int m_withGPS = 0;
    QString m_status = QStringLiteral("Find the places your photos were taken and map them.");
};
