#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Thinning of universal binaries to this Mac's own architecture. Its state is completed by its own
// tool; for now only what the app shell needs.
class LipoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList fatApps READ fatApps WRITE setFatApps NOTIFY fatAppsChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned WRITE setHasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QStringList log READ log WRITE setLog NOTIFY logChanged)
    Q_PROPERTY(QStringList selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool pruneLanguages READ pruneLanguages WRITE setPruneLanguages NOTIFY
                   pruneLanguagesChanged)

public:
    explicit LipoModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantList fatApps() const { return m_fatApps; }
    void setFatApps(const QVariantList &value);
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool value);
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    void setHasScanned(bool value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] QStringList log() const { return m_log; }
    void setLog(const QStringList &value);
    [[nodiscard]] QStringList selected() const { return m_selected; }
    void setSelected(const QStringList &value);
    [[nodiscard]] bool pruneLanguages() const { return m_pruneLanguages; }
    void setPruneLanguages(bool value);

signals:
    void fatAppsChanged();
    void isBusyChanged();
    void hasScannedChanged();
    void statusChanged();
    void logChanged();
    void selectedChanged();
    void pruneLanguagesChanged();

private:
    QVariantList m_fatApps;
    bool m_isBusy = false;
    bool m_hasScanned = false;
    QString m_status;
    QStringList m_log;
    QStringList m_selected;
    bool m_pruneLanguages = false;
};
