#pragma once

#include "PlainBackup.h"

#include <QList>
#include <QString>

// A small phone's worth of backup files for screen tests: messages (with deleted text left
// in the database's free pages), calls, contacts, calendar, geotagged photos, a Wi-Fi
// property list and a few app domains. Written as a plain backup or, from the same files, as
// an encrypted one that opens with the given password.
namespace PhoneBackupFixture {

[[nodiscard]] QList<PlainBackup::File> files();

// Info.plist's device name of each form.
inline constexpr auto kPlainName = u"Plain Phone";
inline constexpr auto kEncryptedName = u"Locked Phone";

bool writePlain(const QString &folder);
bool writeEncrypted(const QString &folder, const QString &password);

} // namespace PhoneBackupFixture
