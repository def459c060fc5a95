#include "StorageModel.h"

StorageModel::StorageModel(QObject *parent) : QObject(parent) {}

void StorageModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}
