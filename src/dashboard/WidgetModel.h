#pragma once

#include "DashboardRules.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppModel;

// What the menu bar widget reads beyond the live figures: its alarms, the frozen apps, and
// the operations its quick actions start. Recomputed whenever a model it reads changes.
class WidgetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppModel *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QVariantList alarms READ alarms NOTIFY changed)
    Q_PROPERTY(QStringList frozenApps READ frozenApps NOTIFY changed)
    Q_PROPERTY(bool processesScanning READ processesScanning NOTIFY changed)
    Q_PROPERTY(bool processesScanned READ processesScanned NOTIFY changed)
    Q_PROPERTY(bool protectionChecked READ protectionChecked NOTIFY changed)
    Q_PROPERTY(QString protectionLine READ protectionLine NOTIFY changed)
    Q_PROPERTY(bool protectionAllGood READ protectionAllGood NOTIFY changed)
    // Checked, nothing to fix, but not every check could run: neither good nor a warning.
    Q_PROPERTY(bool protectionUnchecked READ protectionUnchecked NOTIFY changed)
    // The alarm card's status line and, with no alarm standing, its sentence.
    Q_PROPERTY(QString alarmStatus READ alarmStatus NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool allClear READ allClear NOTIFY changed)
    Q_PROPERTY(QString hostName READ hostName CONSTANT)

public:
    explicit WidgetModel(QObject *parent = nullptr);

    [[nodiscard]] AppModel *app() const { return m_app; }
    void setApp(AppModel *app);
    [[nodiscard]] QVariantList alarms() const;
    [[nodiscard]] QStringList frozenApps() const;
    [[nodiscard]] bool processesScanning() const;
    [[nodiscard]] bool processesScanned() const;
    [[nodiscard]] bool protectionChecked() const;
    [[nodiscard]] bool protectionAllGood() const;
    [[nodiscard]] bool protectionUnchecked() const;
    [[nodiscard]] DashboardRules::WidgetCoverage coverage() const;
    [[nodiscard]] QString alarmStatus() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] bool allClear() const;
    // "Checking your security…", "All macOS protections are on." or the first warning.
    [[nodiscard]] QString protectionLine() const;
    [[nodiscard]] QString hostName() const;

    // Runs the security checks once (without the software-update check) when none ran yet.
    Q_INVOKABLE void checkProtection();
    Q_INVOKABLE void scanProcesses();
    Q_INVOKABLE void forceQuitFrozen();
    // Activates the app and brings its main window to the front when there is one.
    Q_INVOKABLE void bringMainWindowForward();

signals:
    void appChanged();
    void changed();

private slots:
    void onSourceChanged();

private:
    QPointer<AppModel> m_app;
};
