#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Erasing an external drive. Its state is completed by its own tool; for now only what the app
// shell needs.
class DriveEraseModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList volumes READ volumes WRITE setVolumes NOTIFY volumesChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString confirmName READ confirmName WRITE setConfirmName NOTIFY confirmNameChanged)

public:
    explicit DriveEraseModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantList volumes() const { return m_volumes; }
    void setVolumes(const QVariantList &value);
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] QString confirmName() const { return m_confirmName; }
    void setConfirmName(const QString &value);

signals:
    void volumesChanged();
    void isBusyChanged();
    void statusChanged();
    void confirmNameChanged();

private:
    QVariantList m_volumes;
    bool m_isBusy = false;
    QString m_status;
    QString m_confirmName;
};
