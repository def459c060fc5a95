#pragma once

#include "PlainBackup.h"

#include <QList>
#include <QString>

// A small phone's worth of backup files for screen tests: messages (with deleted text left
// in the database's free pages), calls, contacts, calendar, photos (some geotagged), a Wi-Fi
// property list and a few app domains. Written as a plain backup or, from the same files, as
// an encrypted one that opens with the given password.
namespace PhoneBackupFixture {

[[nodiscard]] QList<PlainBackup::File> files();
// The pictures among them: camera-roll photos (two geotagged, a screenshot, a hidden and a
// recently deleted one the Photos database marks, and a video where this machine can write
// one) and a photo received in Messages.
[[nodiscard]] QList<PlainBackup::File> photoFiles();
// A WhatsApp photo, for a backup that has the app (not among files()).
[[nodiscard]] QList<PlainBackup::File> whatsAppFiles();

// Info.plist's device name of each form.
inline constexpr auto kPlainName = u"Plain Phone";
inline constexpr auto kEncryptedName = u"Locked Phone";

// extra: more files written beside the fixture's own.
bool writePlain(const QString &folder, const QList<PlainBackup::File> &extra = {});
bool writeEncrypted(const QString &folder, const QString &password,
                    const QList<PlainBackup::File> &extra = {});

} // namespace PhoneBackupFixture
