#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One pending update: a Homebrew package or app, a store app, or a macOS update. macOS
// updates carry no command: System Settings installs them.
struct UpdatesModelUpdate
{
    Q_GADGET
    QML_VALUE_TYPE(pendingUpdate)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString group MEMBER group)
    Q_PROPERTY(bool hasCommand READ hasCommand)
    Q_PROPERTY(QString command READ commandText)

public:
    QString id;
    QString name;
    QString detail;
    QString group;
    std::optional<QString> command;

    [[nodiscard]] bool hasCommand() const { return command.has_value(); }
    [[nodiscard]] QString commandText() const { return command.value_or(QString()); }

    friend bool operator==(const UpdatesModelUpdate &, const UpdatesModelUpdate &) = default;
};
