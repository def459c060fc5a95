#pragma once

#include <QObject>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One app's grant of one privacy permission, as a consent database records it.
struct PermissionGrant
{
    Q_GADGET
    QML_VALUE_TYPE(permissionGrant)

    Q_PROPERTY(QString service MEMBER service)
    Q_PROPERTY(QString client MEMBER client)
    Q_PROPERTY(bool allowed MEMBER allowed)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString clientName READ clientName)

public:
    QString service; // the raw identifier, e.g. "kTCCServiceCamera"
    QString client;  // a bundle id, or the absolute path of a tool
    bool allowed = false;

    [[nodiscard]] QString id() const { return service + client; }
    // A tool given by its path is shown by its file name.
    [[nodiscard]] QString clientName() const;

    friend bool operator==(const PermissionGrant &, const PermissionGrant &) = default;
};

inline size_t qHash(const PermissionGrant &grant, size_t seed = 0) noexcept
{
    return qHashMulti(seed, grant.service, grant.client, grant.allowed);
}
