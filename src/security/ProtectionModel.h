#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The protection checks over the Mac's security settings. Its state is completed by its own tool;
// for now only what the app shell needs.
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

public:
    explicit ProtectionModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantList checks() const { return m_checks; }
    void setChecks(const QVariantList &value);
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool value);
    [[nodiscard]] bool hasChecked() const { return m_hasChecked; }
    void setHasChecked(bool value);
    [[nodiscard]] bool checkedUpdates() const { return m_checkedUpdates; }
    void setCheckedUpdates(bool value);
    [[nodiscard]] int score() const { return m_score; }
    void setScore(int value);
    [[nodiscard]] QVariantList controls() const { return m_controls; }
    void setControls(const QVariantList &value);
    [[nodiscard]] bool isLockingDown() const { return m_isLockingDown; }
    void setIsLockingDown(bool value);
    [[nodiscard]] QString lockdownStatus() const { return m_lockdownStatus; }
    void setLockdownStatus(const QString &value);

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
    QVariantList m_checks;
    bool m_isBusy = false;
    bool m_hasChecked = false;
    bool m_checkedUpdates = false;
    int m_score = 0;
    QVariantList m_controls;
    bool m_isLockingDown = false;
    QString m_lockdownStatus;
};
