#include "BackupCrypto.h"
#include "BackupDiscovery.h"
#include "FuzzInput.h"
#include "Plist.h"
#include "WatchBackups.h"

#include <QFile>

// A phone backup's own property lists of any bytes (Info.plist, then Manifest.plist, then
// Status.plist, apart by FuzzInput::nextPart): the backup list's record, the Watch tool's
// record, and opening it as an encrypted backup up to the password's derivation, which is
// stopped at once (its cost is the rounds the keybag asks for, which the keybag reader
// bounds).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    const QString folder = FuzzInput::scratch().filePath(QStringLiteral("backup"));
    const QByteArray parts[] = {FuzzInput::nextPart(rest), FuzzInput::nextPart(rest),
                                FuzzInput::nextPart(rest)};
    const char *names[] = {"/Info.plist", "/Manifest.plist", "/Status.plist"};
    for (int i = 0; i < 3; ++i) {
        const QString path = folder + QLatin1String(names[i]);
        // An empty part stands for a missing file.
        if (parts[i].isEmpty())
            QFile::remove(path);
        else if (!FuzzInput::writeFile(path, parts[i]))
            return 0;
    }
    FuzzInput::writeFile(folder + QStringLiteral("/Manifest.db"), {});

    const BackupDiscovery::Found found = BackupDiscovery::read(folder);
    FUZZ_CHECK(found.ref.folder == folder);
    (void)found.ref.subtitle();

    if (const auto watch = WatchBackups::record(folder))
        FUZZ_CHECK(watch->path == folder);

    const BackupCrypto::CancelFlag stopped{true};
    BackupCrypto::OpenFailure why = BackupCrypto::OpenFailure::Unusable;
    // Nothing can unlock without the derivation, so nothing is ever opened.
    FUZZ_CHECK(!BackupCrypto::openEncryptedBackup(folder, QStringLiteral("pw"), &stopped, &why));

    (void)Plist::parse(parts[2]);
    return 0;
}
