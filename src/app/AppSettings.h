#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The one holder of the user's settings (QSettings, organization and application
// "Korvane"), kept in memory by SettingsStore and saved off the GUI thread. QML and C++ share
// the same instance, so a change made on one screen is seen at once by every other.
class AppSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString accent READ accent WRITE setAccent NOTIFY accentChanged)
    Q_PROPERTY(bool menuBarExtra READ menuBarExtra WRITE setMenuBarExtra NOTIFY menuBarExtraChanged)
    Q_PROPERTY(int textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
    Q_PROPERTY(int appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(QString onboardedVersion READ onboardedVersion WRITE setOnboardedVersion NOTIFY
                   onboardedVersionChanged)
    Q_PROPERTY(bool resumeAtPermissions READ resumeAtPermissions WRITE setResumeAtPermissions NOTIFY
                   resumeAtPermissionsChanged)
    Q_PROPERTY(bool allowAutomation READ allowAutomation WRITE setAllowAutomation NOTIFY
                   allowAutomationChanged)
    Q_PROPERTY(bool sentinelAtLaunch READ sentinelAtLaunch WRITE setSentinelAtLaunch NOTIFY
                   sentinelAtLaunchChanged)

public:
    [[nodiscard]] static AppSettings *instance();
    // The QML engine's way to the same instance; the engine never owns it.
    static AppSettings *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] QString accent() const;
    void setAccent(const QString &value);
    [[nodiscard]] bool menuBarExtra() const;
    void setMenuBarExtra(bool value);
    [[nodiscard]] int textScale() const;
    void setTextScale(int value);
    [[nodiscard]] int appearance() const;
    void setAppearance(int value);
    [[nodiscard]] QString onboardedVersion() const;
    void setOnboardedVersion(const QString &value);
    [[nodiscard]] bool resumeAtPermissions() const;
    void setResumeAtPermissions(bool value);
    [[nodiscard]] bool allowAutomation() const;
    void setAllowAutomation(bool value);
    [[nodiscard]] bool sentinelAtLaunch() const;
    void setSentinelAtLaunch(bool value);

    // Typed reads for any key; a missing value, or one of the wrong type, reads as the
    // default.
    [[nodiscard]] static bool boolValue(const QString &key, bool fallback);
    [[nodiscard]] static int intValue(const QString &key, int fallback);
    [[nodiscard]] static QString stringValue(const QString &key, const QString &fallback);
    [[nodiscard]] static QStringList stringListValue(const QString &key);
    // Writes a value; answers whether the stored value changed.
    static bool store(const QString &key, const QVariant &value);

signals:
    void accentChanged();
    void menuBarExtraChanged();
    void textScaleChanged();
    void appearanceChanged();
    void onboardedVersionChanged();
    void resumeAtPermissionsChanged();
    void allowAutomationChanged();
    void sentinelAtLaunchChanged();

private:
    explicit AppSettings(QObject *parent = nullptr);
};
