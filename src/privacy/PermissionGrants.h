#pragma once

#include "PermissionGrant.h"

#include <QList>
#include <QString>
#include <QStringList>

// The apps' privacy permissions as the system's consent databases ("TCC.db") record them,
// read-only, with the permissions' names for people.
namespace PermissionGrants {

using Grant = PermissionGrant;

// The user's database, then the system's.
[[nodiscard]] QStringList databases(const QString &home, const QString &systemRoot = QString());

// Every grant of the databases that exist, in their row order, the first database winning
// when two list the same service and client. Blocks.
[[nodiscard]] QList<Grant> load(const QStringList &databases);
[[nodiscard]] QList<Grant> load();

// The grants of one database; empty when it cannot be opened or has no access table.
[[nodiscard]] QList<Grant> read(const QString &database);

// Whether a stored value means granted. Newer databases keep an authorisation value (0
// denied, 1 unknown, 2 allowed, 3 limited: 2 and above grant); older ones a flag "allowed"
// where 1 grants.
enum class Column { AuthValue, Allowed };
[[nodiscard]] bool isGranted(const QString &value, Column column);

// The display name of a raw identifier: its table entry, else the identifier without
// "kTCCService".
[[nodiscard]] QString label(const QString &service);

// The client as shown and sorted: a path's last component, anything else unchanged.
[[nodiscard]] QString clientDisplayName(const QString &client);

} // namespace PermissionGrants
