#include "WatchRecoveryModel.h"

WatchRecoveryModel::WatchRecoveryModel(QObject *parent) : QObject(parent) {}

void WatchRecoveryModel::setBackups(const QVariantList &value)
{
    if (m_backups == value)
        return;
    m_backups = value;
    emit backupsChanged();
}

void WatchRecoveryModel::setSelected(const QVariant &value)
{
    if (m_selected == value)
        return;
    m_selected = value;
    emit selectedChanged();
}

void WatchRecoveryModel::setWatchItems(const QVariantList &value)
{
    if (m_watchItems == value)
        return;
    m_watchItems = value;
    emit watchItemsChanged();
}

void WatchRecoveryModel::setIsScanning(bool value)
{
    if (m_isScanning == value)
        return;
    m_isScanning = value;
    emit isScanningChanged();
}

void WatchRecoveryModel::setIsReading(bool value)
{
    if (m_isReading == value)
        return;
    m_isReading = value;
    emit isReadingChanged();
}

void WatchRecoveryModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

void WatchRecoveryModel::setReadNote(const QString &value)
{
    if (m_readNote == value)
        return;
    m_readNote = value;
    emit readNoteChanged();
}
