#include "ProtectionModel.h"

ProtectionModel::ProtectionModel(QObject *parent) : QObject(parent) {}

void ProtectionModel::setChecks(const QVariantList &value)
{
    if (m_checks == value)
        return;
    m_checks = value;
    emit checksChanged();
}

void ProtectionModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    emit isBusyChanged();
}

void ProtectionModel::setHasChecked(bool value)
{
    if (m_hasChecked == value)
        return;
    m_hasChecked = value;
    emit hasCheckedChanged();
}

void ProtectionModel::setCheckedUpdates(bool value)
{
    if (m_checkedUpdates == value)
        return;
    m_checkedUpdates = value;
    emit checkedUpdatesChanged();
}

void ProtectionModel::setScore(int value)
{
    if (m_score == value)
        return;
    m_score = value;
    emit scoreChanged();
}

void ProtectionModel::setControls(const QVariantList &value)
{
    if (m_controls == value)
        return;
    m_controls = value;
    emit controlsChanged();
}

void ProtectionModel::setIsLockingDown(bool value)
{
    if (m_isLockingDown == value)
        return;
    m_isLockingDown = value;
    emit isLockingDownChanged();
}

void ProtectionModel::setLockdownStatus(const QString &value)
{
    if (m_lockdownStatus == value)
        return;
    m_lockdownStatus = value;
    emit lockdownStatusChanged();
}
