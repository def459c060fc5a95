#pragma once

#include "RunningApp.h"
#include "RunningApps.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The running applications with what they cost and whether they still answer, and quitting
// or force-quitting them. Lives on the GUI thread; sampling and the responsiveness questions
// run on a worker.
class ProcessModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList apps READ appsVariant WRITE setAppsVariant NOTIFY appsChanged)
    // The apps whose responding is false, in the order of apps.
    Q_PROPERTY(QVariantList frozenApps READ frozenAppsVariant NOTIFY appsChanged)
    // The apps that are not frozen, largest memory first.
    Q_PROPERTY(QVariantList openApps READ openAppsVariant NOTIFY appsChanged)
    Q_PROPERTY(qint64 totalMemory READ totalMemory NOTIFY appsChanged)
    Q_PROPERTY(bool isScanning READ isScanning WRITE setIsScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned WRITE setHasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    // Whether apps can be asked if they respond (Accessibility on macOS; never here).
    Q_PROPERTY(bool canCheckResponding READ canCheckResponding NOTIFY canCheckRespondingChanged)
    // Whether a permission exists that the user could grant for it.
    Q_PROPERTY(bool canRequestAccess READ canRequestAccess NOTIFY canCheckRespondingChanged)

public:
    explicit ProcessModel(QObject *parent = nullptr);
    // Tests give a stand-in system.
    void setPlatform(RunningApps::Platform platform);

    [[nodiscard]] const QList<RunningApp> &apps() const { return m_apps; }
    void setApps(const QList<RunningApp> &apps);
    [[nodiscard]] QVariantList appsVariant() const;
    void setAppsVariant(const QVariantList &apps);
    [[nodiscard]] QList<RunningApp> frozenApps() const;
    [[nodiscard]] QVariantList frozenAppsVariant() const;
    [[nodiscard]] QVariantList openAppsVariant() const;
    [[nodiscard]] qint64 totalMemory() const;
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    void setIsScanning(bool value);
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    void setHasScanned(bool value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] bool canCheckResponding() const;
    [[nodiscard]] bool canRequestAccess() const { return bool(m_platform.requestAccess); }

    // One sample: the platform's apps joined to ps's figures, not yet asked whether they
    // respond, sorted by name. Blocks.
    [[nodiscard]] static QList<RunningApp> refresh(const RunningApps::Platform &platform);

    QFuture<void> scan();
    Q_INVOKABLE void startScan();
    // Asks the app to quit; false when it no longer runs (status unchanged then).
    Q_INVOKABLE bool quit(int pid);
    // Ends the app at once; false when it no longer runs (status unchanged then).
    Q_INVOKABLE bool forceQuit(int pid);
    // Ends every frozen app, waits a second and scans again. The summary counts the apps
    // that are gone, not those that were tried.
    QFuture<void> forceQuitAllFrozen();
    Q_INVOKABLE void startForceQuitAllFrozen();
    // What the Accessibility button does: the system's own request to grant it.
    Q_INVOKABLE void requestAccess();
    // Asked again after the user may have granted the permission.
    Q_INVOKABLE void recheckAccess();

signals:
    void appsChanged();
    void isScanningChanged();
    void hasScannedChanged();
    void statusChanged();
    void canCheckRespondingChanged();

private:
    [[nodiscard]] std::optional<RunningApp> appWithPid(int pid) const;

    RunningApps::Platform m_platform;
    QList<RunningApp> m_apps;
    bool m_isScanning = false;
    bool m_hasScanned = false;
    QString m_status;
};
