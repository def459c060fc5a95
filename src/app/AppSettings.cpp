#include "AppSettings.h"

#include "StoredList.h"

#include "SettingsStore.h"

#include <QJSEngine>

namespace {

const QString kAccent = QStringLiteral("accent");
const QString kMenuBarExtra = QStringLiteral("menuBarExtra");
const QString kTextScale = QStringLiteral("textScale");
const QString kAppearance = QStringLiteral("appearance");
const QString kOnboardedVersion = QStringLiteral("onboardedVersion");
const QString kResumeAtPermissions = QStringLiteral("resumeAtPermissions");
const QString kAllowAutomation = QStringLiteral("allowAutomation");
const QString kSentinelAtLaunch = QStringLiteral("sentinelAtLaunch");

} // namespace

AppSettings::AppSettings(QObject *parent) : QObject(parent) {}

AppSettings *AppSettings::instance()
{
    static AppSettings *const settings = new AppSettings;
    return settings;
}

AppSettings *AppSettings::create(QQmlEngine *, QJSEngine *)
{
    AppSettings *settings = instance();
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
}

bool AppSettings::boolValue(const QString &key, bool fallback)
{
    const QVariant value = SettingsStore::value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The text store writes booleans as "true" / "false"; anything else is malformed.
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return fallback;
}

int AppSettings::intValue(const QString &key, int fallback)
{
    const QVariant value = SettingsStore::value(key);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : fallback;
}

QString AppSettings::stringValue(const QString &key, const QString &fallback)
{
    const QVariant value = SettingsStore::value(key);
    if (!value.isValid() || !value.canConvert<QString>())
        return fallback;
    return value.toString();
}

QStringList AppSettings::stringListValue(const QString &key)
{
    return storedTextList(SettingsStore::value(key)).value_or(QStringList());
}

bool AppSettings::store(const QString &key, const QVariant &value)
{
    return SettingsStore::setValue(key, value);
}

QString AppSettings::accent() const
{
    return stringValue(kAccent, QStringLiteral("signal"));
}

void AppSettings::setAccent(const QString &value)
{
    if (value == accent())
        return;
    store(kAccent, value);
    emit accentChanged();
}

bool AppSettings::menuBarExtra() const
{
    return boolValue(kMenuBarExtra, true);
}

void AppSettings::setMenuBarExtra(bool value)
{
    if (value == menuBarExtra())
        return;
    store(kMenuBarExtra, value);
    emit menuBarExtraChanged();
}

int AppSettings::textScale() const
{
    return intValue(kTextScale, 0);
}

void AppSettings::setTextScale(int value)
{
    if (value == textScale())
        return;
    store(kTextScale, value);
    emit textScaleChanged();
}

int AppSettings::appearance() const
{
    return intValue(kAppearance, 0);
}

void AppSettings::setAppearance(int value)
{
    if (value == appearance())
        return;
    store(kAppearance, value);
    emit appearanceChanged();
}

QString AppSettings::onboardedVersion() const
{
    return stringValue(kOnboardedVersion, QString());
}

void AppSettings::setOnboardedVersion(const QString &value)
{
    if (value == onboardedVersion())
        return;
    store(kOnboardedVersion, value);
    emit onboardedVersionChanged();
}

bool AppSettings::resumeAtPermissions() const
{
    return boolValue(kResumeAtPermissions, false);
}

void AppSettings::setResumeAtPermissions(bool value)
{
    if (value == resumeAtPermissions())
        return;
    store(kResumeAtPermissions, value);
    emit resumeAtPermissionsChanged();
}

bool AppSettings::allowAutomation() const
{
    return boolValue(kAllowAutomation, false);
}

void AppSettings::setAllowAutomation(bool value)
{
    if (value == allowAutomation())
        return;
    store(kAllowAutomation, value);
    emit allowAutomationChanged();
}

bool AppSettings::sentinelAtLaunch() const
{
    return boolValue(kSentinelAtLaunch, false);
}

void AppSettings::setSentinelAtLaunch(bool value)
{
    if (value == sentinelAtLaunch())
        return;
    store(kSentinelAtLaunch, value);
    emit sentinelAtLaunchChanged();
}
