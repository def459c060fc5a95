#include "DrivesModel.h"

#include "DriveEraseModel.h"

DrivesModel::DrivesModel(QObject *parent) : QObject(parent), m_eraser(new DriveEraseModel(this)) {}

void DrivesModel::setVolumes(const QVariantList &value)
{
    if (m_volumes == value)
        return;
    m_volumes = value;
    emit volumesChanged();
}
