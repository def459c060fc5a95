#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Pending updates of apps, Homebrew packages and macOS. Its state is completed by its own tool;
// for now only what the app shell needs.
class UpdatesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList updates READ updates WRITE setUpdates NOTIFY updatesChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasChecked READ hasChecked WRITE setHasChecked NOTIFY hasCheckedChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QStringList log READ log WRITE setLog NOTIFY logChanged)
    Q_PROPERTY(
        bool brewInstalled READ brewInstalled WRITE setBrewInstalled NOTIFY brewInstalledChanged)
    Q_PROPERTY(bool masInstalled READ masInstalled WRITE setMasInstalled NOTIFY masInstalledChanged)

public:
    explicit UpdatesModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantList updates() const { return m_updates; }
    void setUpdates(const QVariantList &value);
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool value);
    [[nodiscard]] bool hasChecked() const { return m_hasChecked; }
    void setHasChecked(bool value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] QStringList log() const { return m_log; }
    void setLog(const QStringList &value);
    [[nodiscard]] bool brewInstalled() const { return m_brewInstalled; }
    void setBrewInstalled(bool value);
    [[nodiscard]] bool masInstalled() const { return m_masInstalled; }
    void setMasInstalled(bool value);

signals:
    void updatesChanged();
    void isBusyChanged();
    void hasCheckedChanged();
    void statusChanged();
    void logChanged();
    void brewInstalledChanged();
    void masInstalledChanged();

private:
    QVariantList m_updates;
    bool m_isBusy = false;
    bool m_hasChecked = false;
    QString m_status =
        QStringLiteral("Check for updates to your apps, Homebrew packages and macOS.");
    QStringList m_log;
    bool m_brewInstalled = false;
    bool m_masInstalled = false;
};
