#include "DriveEraseModel.h"

DriveEraseModel::DriveEraseModel(QObject *parent) : QObject(parent) {}

void DriveEraseModel::setVolumes(const QVariantList &value)
{
    if (m_volumes == value)
        return;
    m_volumes = value;
    emit volumesChanged();
}

void DriveEraseModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    emit isBusyChanged();
}

void DriveEraseModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

void DriveEraseModel::setConfirmName(const QString &value)
{
    if (m_confirmName == value)
        return;
    m_confirmName = value;
    emit confirmNameChanged();
}
