#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The storage map of what fills the disk. Its state is completed by its own tool; for now only
// what the app shell needs.
class StorageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)

public:
    explicit StorageModel(QObject *parent = nullptr);

    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);

signals:
    void statusChanged();

private:
    QString m_status = QStringLiteral("See where your space goes.");
};
