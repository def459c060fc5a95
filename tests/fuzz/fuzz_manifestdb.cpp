#include "BackupCrypto.h"
#include "BackupFileList.h"
#include "FuzzInput.h"
#include "WatchBackups.h"

// A backup's file list (Manifest.db) holding any schema and values: the list the backup
// screens read, its lookups and summaries, the Watch tool's counts per domain, and the
// lookups of a decrypted list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInput::scratch().filePath(QStringLiteral("Manifest.db"));
    if (!FuzzInput::writeDatabase(path, FuzzInput::bytes(data, size)))
        return 0;

    if (const auto list = BackupFileList::fromManifest(path, 5000)) {
        FUZZ_CHECK(list->size() <= 5000);
        qsizetype counted = 0;
        for (const auto &summary : list->domainCounts())
            counted += summary.files;
        FUZZ_CHECK(counted == list->size());
        for (qsizetype i = 0; i < std::min<qsizetype>(list->size(), 50); ++i) {
            const QString domain = list->domain(i);
            const QString relative = list->relativePath(i);
            (void)list->fileID(i);
            const QString name = list->fileName(i);
            (void)list->findByName(name, QString(), QStringLiteral("/root"));
            // What is listed is found again, under the first entry of that name (texts that
            // were not UTF-8 in the database read with U+FFFD, and name nothing).
            if (domain.contains(QChar::ReplacementCharacter) ||
                relative.contains(QChar::ReplacementCharacter))
                continue;
            const auto again = list->find(domain, relative);
            FUZZ_CHECK(again && *again <= i);
            FUZZ_CHECK(list->domain(*again) == domain && list->relativePath(*again) == relative);
            FUZZ_CHECK(list->entriesOf(domain).contains(*again));
        }
    }

    if (const auto counts = WatchBackups::domainCounts(FuzzInput::scratch().path())) {
        for (auto it = counts->cbegin(); it != counts->cend(); ++it)
            FUZZ_CHECK(it.value() >= 0);
    }

    for (const QString &domain : {QStringLiteral("HomeDomain"), QStringLiteral("CameraRollDomain")})
        (void)BackupCrypto::listFiles(path, domain, 50);
    (void)BackupCrypto::lookupFile(path, QStringLiteral("HomeDomain"),
                                   QStringLiteral("Library/SMS/sms.db"));
    (void)BackupCrypto::findFile(path, QStringLiteral("sms.db"));
    return 0;
}
