#include "GeoModel.h"

#include <sqlite3.h>

GeoModel::GeoModel(QObject *parent) : QObject(parent) {}

void GeoModel::setPoints(const QVariantList &value)
{
    if (m_points == value)
        return;
    m_points = value;
    emit pointsChanged();
}

void GeoModel::setPlaces(const QVariantList &value)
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
