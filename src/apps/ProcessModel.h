#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The running applications, with frozen-app detection. Its state is completed by its own tool; for
// now only what the app shell needs.
class ProcessModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList apps READ apps WRITE setApps NOTIFY appsChanged)
    Q_PROPERTY(bool isScanning READ isScanning WRITE setIsScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned WRITE setHasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)

public:
    explicit ProcessModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantList apps() const { return m_apps; }
    void setApps(const QVariantList &value);
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    void setIsScanning(bool value);
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    void setHasScanned(bool value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);

signals:
    void appsChanged();
    void isScanningChanged();
    void hasScannedChanged();
    void statusChanged();

private:
    QVariantList m_apps;
    bool m_isScanning = false;
    bool m_hasScanned = false;
    QString m_status;
};
