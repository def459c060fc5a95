#include "FuzzInput.h"
#include "PermissionGrants.h"

// The consent database (the apps' privacy permissions) of any bytes, with a write-ahead log
// after a 0xFF byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    QByteArray database = rest.left(100);
    rest = rest.mid(100);
    database += FuzzInput::nextField(rest);
    const QString path = FuzzInput::scratch().filePath(QStringLiteral("TCC.db"));
    if (!FuzzInput::writeFile(path, database) ||
        !FuzzInput::writeFile(path + QStringLiteral("-wal"), rest))
        return 0;
    for (const PermissionGrant &grant : PermissionGrants::read(path)) {
        (void)PermissionGrants::label(grant.service);
        (void)PermissionGrants::clientDisplayName(grant.client);
    }
    return 0;
}
