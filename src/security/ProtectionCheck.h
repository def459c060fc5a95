#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One protection check: a security setting read from the system, judged good, in need of
// attention, or not readable here.
struct ProtectionCheck
{
    Q_GADGET
    QML_VALUE_TYPE(protectionCheck)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool advanced MEMBER advanced)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(State state MEMBER state)
    Q_PROPERTY(QString stateRaw READ stateRaw)
    Q_PROPERTY(QString settingsURL READ settingsText)
    Q_PROPERTY(bool hasSettingsURL READ hasSettingsURL)

public:
    enum class State { Good, Warn, Unknown };
    Q_ENUM(State)

    QString id;
    QString title;
    bool advanced = false;
    QString detail;
    State state = State::Unknown;
    std::optional<QString> settingsURL;

    [[nodiscard]] QString stateRaw() const
    {
        return state == State::Good   ? QStringLiteral("good")
               : state == State::Warn ? QStringLiteral("warn")
                                      : QStringLiteral("unknown");
    }
    [[nodiscard]] QString settingsText() const { return settingsURL.value_or(QString()); }
    [[nodiscard]] bool hasSettingsURL() const { return settingsURL.has_value(); }

    friend bool operator==(const ProtectionCheck &, const ProtectionCheck &) = default;
};

// One security switch of the protection screen.
struct ProtectionSwitch
{
    Q_GADGET
    QML_VALUE_TYPE(protectionSwitch)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool isOn MEMBER isOn)
    Q_PROPERTY(bool busy MEMBER busy)
    Q_PROPERTY(bool needsAdmin MEMBER needsAdmin)

public:
    QString id;
    QString title;
    QString detail;
    bool isOn = false;
    bool busy = false;
    bool needsAdmin = false;

    friend bool operator==(const ProtectionSwitch &, const ProtectionSwitch &) = default;
};
