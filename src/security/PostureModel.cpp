#include "PostureModel.h"

#include "AppSettings.h"

PostureModel::PostureModel(std::shared_ptr<PostureExecutor> executor, QObject *parent)
    : QObject(parent),
      m_acknowledged(AppSettings::stringListValue(QStringLiteral("postureAcknowledged"))),
      m_executor(std::move(executor))
{
}

void PostureModel::setControls(const QVariantList &value)
{
    if (m_controls == value)
        return;
    m_controls = value;
    emit controlsChanged();
}

void PostureModel::setIsScanning(bool value)
{
    if (m_isScanning == value)
        return;
    m_isScanning = value;
    emit isScanningChanged();
}

void PostureModel::setHasScanned(bool value)
{
    if (m_hasScanned == value)
        return;
    m_hasScanned = value;
    emit hasScannedChanged();
}

void PostureModel::setIsApplying(bool value)
{
    if (m_isApplying == value)
        return;
    m_isApplying = value;
    emit isApplyingChanged();
}

void PostureModel::setProgress(const QString &value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    emit progressChanged();
}

void PostureModel::setStatusMessage(const QString &value)
{
    if (m_statusMessage == value)
        return;
    m_statusMessage = value;
    emit statusMessageChanged();
}

void PostureModel::setSelected(PostureLevel value)
{
    if (m_selected == value)
        return;
    m_selected = value;
    emit selectedChanged();
}

void PostureModel::setExcluded(const QStringList &value)
{
    if (m_excluded == value)
        return;
    m_excluded = value;
    emit excludedChanged();
}

void PostureModel::setSheet(const QVariant &value)
{
    if (m_sheet == value)
        return;
    m_sheet = value;
    emit sheetChanged();
}

void PostureModel::setConfirmedExtreme(bool value)
{
    if (m_confirmedExtreme == value)
        return;
    m_confirmedExtreme = value;
    emit confirmedExtremeChanged();
}

void PostureModel::setAcknowledged(const QStringList &value)
{
    if (m_acknowledged == value)
        return;
    m_acknowledged = value;
    emit acknowledgedChanged();
}
