#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Apple Watch data read from phone backups. Its state is completed by its own tool; for now only
// what the app shell needs.
class WatchRecoveryModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList backups READ backups WRITE setBackups NOTIFY backupsChanged)
    Q_PROPERTY(QVariant selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QVariantList watchItems READ watchItems WRITE setWatchItems NOTIFY watchItemsChanged)
    Q_PROPERTY(bool isScanning READ isScanning WRITE setIsScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool isReading READ isReading WRITE setIsReading NOTIFY isReadingChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString readNote READ readNote WRITE setReadNote NOTIFY readNoteChanged)

public:
    explicit WatchRecoveryModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantList backups() const { return m_backups; }
    void setBackups(const QVariantList &value);
    [[nodiscard]] QVariant selected() const { return m_selected; }
    void setSelected(const QVariant &value);
    [[nodiscard]] QVariantList watchItems() const { return m_watchItems; }
    void setWatchItems(const QVariantList &value);
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    void setIsScanning(bool value);
    [[nodiscard]] bool isReading() const { return m_isReading; }
    void setIsReading(bool value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] QString readNote() const { return m_readNote; }
    void setReadNote(const QString &value);

signals:
    void backupsChanged();
    void selectedChanged();
    void watchItemsChanged();
    void isScanningChanged();
    void isReadingChanged();
    void statusChanged();
    void readNoteChanged();

private:
    QVariantList m_backups;
    QVariant m_selected;
    QVariantList m_watchItems;
    bool m_isScanning = false;
    bool m_isReading = false;
    QString m_status;
    QString m_readNote;
};
