#include "LipoModel.h"

LipoModel::LipoModel(QObject *parent) : QObject(parent) {}

void LipoModel::setFatApps(const QVariantList &value)
{
    if (m_fatApps == value)
        return;
    m_fatApps = value;
    emit fatAppsChanged();
}

void LipoModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    emit isBusyChanged();
}

void LipoModel::setHasScanned(bool value)
{
    if (m_hasScanned == value)
        return;
    m_hasScanned = value;
    emit hasScannedChanged();
}

void LipoModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

void LipoModel::setLog(const QStringList &value)
{
    if (m_log == value)
        return;
    m_log = value;
    emit logChanged();
}

void LipoModel::setSelected(const QStringList &value)
{
    if (m_selected == value)
        return;
    m_selected = value;
    emit selectedChanged();
}

void LipoModel::setPruneLanguages(bool value)
{
    if (m_pruneLanguages == value)
        return;
    m_pruneLanguages = value;
    emit pruneLanguagesChanged();
}
