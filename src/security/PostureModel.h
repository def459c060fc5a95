#pragma once

#include "PostureExecutor.h"
#include "PostureLevel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The security levels: preview, apply and undo as a whole. Its state is completed by its
// own tool; for now only what the app shell needs.
class PostureModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList controls READ controls WRITE setControls NOTIFY controlsChanged)
    Q_PROPERTY(bool isScanning READ isScanning WRITE setIsScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned WRITE setHasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(bool isApplying READ isApplying WRITE setIsApplying NOTIFY isApplyingChanged)
    Q_PROPERTY(QString progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(
        QString statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(PostureLevel selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QStringList excluded READ excluded WRITE setExcluded NOTIFY excludedChanged)
    // undefined while no sheet is shown
    Q_PROPERTY(QVariant sheet READ sheet WRITE setSheet NOTIFY sheetChanged)
    Q_PROPERTY(bool confirmedExtreme READ confirmedExtreme WRITE setConfirmedExtreme NOTIFY
                   confirmedExtremeChanged)
    Q_PROPERTY(
        QStringList acknowledged READ acknowledged WRITE setAcknowledged NOTIFY acknowledgedChanged)

public:
    // Reads the acknowledged controls from the "postureAcknowledged" setting.
    explicit PostureModel(std::shared_ptr<PostureExecutor> executor, QObject *parent = nullptr);

    [[nodiscard]] QVariantList controls() const { return m_controls; }
    void setControls(const QVariantList &value);
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    void setIsScanning(bool value);
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    void setHasScanned(bool value);
    [[nodiscard]] bool isApplying() const { return m_isApplying; }
    void setIsApplying(bool value);
    [[nodiscard]] QString progress() const { return m_progress; }
    void setProgress(const QString &value);
    [[nodiscard]] QString statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const QString &value);
    [[nodiscard]] PostureLevel selected() const { return m_selected; }
    void setSelected(PostureLevel value);
    [[nodiscard]] QStringList excluded() const { return m_excluded; }
    void setExcluded(const QStringList &value);
    [[nodiscard]] QVariant sheet() const { return m_sheet; }
    void setSheet(const QVariant &value);
    [[nodiscard]] bool confirmedExtreme() const { return m_confirmedExtreme; }
    void setConfirmedExtreme(bool value);
    [[nodiscard]] QStringList acknowledged() const { return m_acknowledged; }
    void setAcknowledged(const QStringList &value);

    [[nodiscard]] PostureExecutor *executor() const { return m_executor.get(); }

signals:
    void controlsChanged();
    void isScanningChanged();
    void hasScannedChanged();
    void isApplyingChanged();
    void progressChanged();
    void statusMessageChanged();
    void selectedChanged();
    void excludedChanged();
    void sheetChanged();
    void confirmedExtremeChanged();
    void acknowledgedChanged();

private:
    QVariantList m_controls;
    bool m_isScanning = false;
    bool m_hasScanned = false;
    bool m_isApplying = false;
    QString m_progress;
    QString m_statusMessage;
    PostureLevel m_selected = PostureLevel::Safe;
    QStringList m_excluded;
    QVariant m_sheet;
    bool m_confirmedExtreme = false;
    QStringList m_acknowledged;
    const std::shared_ptr<PostureExecutor> m_executor;
};
