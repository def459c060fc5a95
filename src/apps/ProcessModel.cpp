#include "ProcessModel.h"

ProcessModel::ProcessModel(QObject *parent) : QObject(parent) {}

void ProcessModel::setApps(const QVariantList &value)
{
    if (m_apps == value)
        return;
    m_apps = value;
    emit appsChanged();
}

void ProcessModel::setIsScanning(bool value)
{
    if (m_isScanning == value)
        return;
    m_isScanning = value;
    emit isScanningChanged();
}

void ProcessModel::setHasScanned(bool value)
{
    if (m_hasScanned == value)
        return;
    m_hasScanned = value;
    emit hasScannedChanged();
}

void ProcessModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}
