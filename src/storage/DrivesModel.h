#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "DriveEraseModel.h"

// The mounted volumes, with eject and erase. Its state is completed by its own tool; for
// now only what the app shell needs.
class DrivesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList volumes READ volumes WRITE setVolumes NOTIFY volumesChanged)
    Q_PROPERTY(DriveEraseModel *eraser READ eraser CONSTANT)

public:
    explicit DrivesModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantList volumes() const { return m_volumes; }
    void setVolumes(const QVariantList &value);
    [[nodiscard]] DriveEraseModel *eraser() const { return m_eraser; }

signals:
    void volumesChanged();

private:
    QVariantList m_volumes;
    DriveEraseModel *m_eraser = nullptr;
};
