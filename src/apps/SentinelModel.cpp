#include "SentinelModel.h"

SentinelModel::SentinelModel(QObject *parent) : QObject(parent) {}

void SentinelModel::setIsEnabled(bool value)
{
    if (m_isEnabled == value)
        return;
    m_isEnabled = value;
    emit isEnabledChanged();
}

void SentinelModel::setTrashedApps(const QVariantList &value)
{
    if (m_trashedApps == value)
        return;
    m_trashedApps = value;
    emit trashedAppsChanged();
}

void SentinelModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}
