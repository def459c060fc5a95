#pragma once

#include "PostureCatalogue.h"
#include "PostureExecutor.h"
#include "ProtectionCheck.h"
#include "RunningWork.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The protection checks over the Mac's security settings, their score, and the one-tap
// security switches with "Lock down everything".
class ProtectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList checks READ checks WRITE setChecks NOTIFY checksChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasChecked READ hasChecked WRITE setHasChecked NOTIFY hasCheckedChanged)
    Q_PROPERTY(bool checkedUpdates READ checkedUpdates WRITE setCheckedUpdates NOTIFY
                   checkedUpdatesChanged)
    Q_PROPERTY(int score READ score WRITE setScore NOTIFY scoreChanged)
    Q_PROPERTY(QVariantList controls READ controls WRITE setControls NOTIFY controlsChanged)
    Q_PROPERTY(
        bool isLockingDown READ isLockingDown WRITE setIsLockingDown NOTIFY isLockingDownChanged)
    Q_PROPERTY(QString lockdownStatus READ lockdownStatus WRITE setLockdownStatus NOTIFY
                   lockdownStatusChanged)
    Q_PROPERTY(QVariantList needsAttention READ needsAttentionList NOTIFY checksChanged)

public:
    explicit ProtectionModel(QObject *parent = nullptr);
    ProtectionModel(std::shared_ptr<PostureExecutor> executor, QObject *parent = nullptr);

    [[nodiscard]] QVariantList checks() const;
    void setChecks(const QVariantList &value);
    [[nodiscard]] const QList<ProtectionCheck> &checkList() const { return m_checks; }
    void setCheckList(const QList<ProtectionCheck> &value);
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool value);
    [[nodiscard]] bool hasChecked() const { return m_hasChecked; }
    void setHasChecked(bool value);
    [[nodiscard]] bool checkedUpdates() const { return m_checkedUpdates; }
    void setCheckedUpdates(bool value);
    [[nodiscard]] int score() const { return m_score; }
    void setScore(int value);
    [[nodiscard]] QVariantList controls() const;
    void setControls(const QVariantList &value);
    [[nodiscard]] const QList<ProtectionSwitch> &switchList() const { return m_controls; }
    void setSwitchList(const QList<ProtectionSwitch> &value);
    [[nodiscard]] bool isLockingDown() const { return m_isLockingDown; }
    void setIsLockingDown(bool value);
    [[nodiscard]] QString lockdownStatus() const { return m_lockdownStatus; }
    void setLockdownStatus(const QString &value);

    // The checks in state warn, in check order.
    [[nodiscard]] QList<ProtectionCheck> needsAttention() const;
    [[nodiscard]] QVariantList needsAttentionList() const;

    // Runs the checks off the GUI thread (with the software-update check when asked), stores
    // them with the score, then reads the switches. A refresh asked for while one runs joins
    // it. The future finishes once everything is stored.
    QFuture<void> refresh(bool includeUpdates);
    Q_INVOKABLE void check(bool includeUpdates) { (void)refresh(includeUpdates); }
    // Moves one switch to the other state, then checks again.
    Q_INVOKABLE void toggle(const QString &id);
    // Switches on every switch that is off: administrator ones in one run, then the others.
    Q_INVOKABLE void lockDown();

    // Opens a System Settings link; false where there is no System Settings (off macOS).
    Q_INVOKABLE bool openSettings(const QString &link) const;

    // Test seam: how the system is read.
    void setProbes(PostureProbes probes) { m_probes = std::move(probes); }

signals:
    void checksChanged();
    void isBusyChanged();
    void hasCheckedChanged();
    void checkedUpdatesChanged();
    void scoreChanged();
    void controlsChanged();
    void isLockingDownChanged();
    void lockdownStatusChanged();

private:
    void setSwitchBusy(const QString &id, bool busy);

    QList<ProtectionCheck> m_checks;
    bool m_isBusy = false;
    bool m_hasChecked = false;
    bool m_checkedUpdates = false;
    int m_score = 0;
    QList<ProtectionSwitch> m_controls;
    bool m_isLockingDown = false;
    RunningWork::Registration m_work; // the lockdown under way
    QString m_lockdownStatus;
    std::shared_ptr<PostureExecutor> m_executor;
    PostureProbes m_probes;
    QFuture<void> m_running;
};
