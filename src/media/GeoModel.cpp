#include "GeoModel.h"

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
