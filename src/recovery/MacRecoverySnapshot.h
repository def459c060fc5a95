#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One restore point: a snapshot the system keeps, with the time read from its name and the
// folder where this app mounted it, if it did.
struct MacRecoverySnapshot
{
    Q_GADGET
    QML_VALUE_TYPE(restorePoint)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool hasDate READ hasDate)
    Q_PROPERTY(QDateTime date READ dateOrNull)
    Q_PROPERTY(bool isMounted READ isMounted)
    Q_PROPERTY(QString mountPoint READ mountPointOrEmpty)

public:
    QString id;
    QString name;
    std::optional<QDateTime> date;
    std::optional<QString> mountPoint;

    [[nodiscard]] bool hasDate() const { return date.has_value(); }
    [[nodiscard]] QDateTime dateOrNull() const { return date.value_or(QDateTime()); }
    [[nodiscard]] bool isMounted() const { return mountPoint.has_value(); }
    [[nodiscard]] QString mountPointOrEmpty() const { return mountPoint.value_or(QString()); }

    friend bool operator==(const MacRecoverySnapshot &, const MacRecoverySnapshot &) = default;
};
