#include "AppDataExtraction.h"

#include "BackupFiles.h"
#include "BackupPath.h"
#include "ConfinedFolder.h"
#include "Counted.h"
#include "VisibleText.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace AppDataExtraction {

namespace {

// Counts what became of one file. A write that failed is named with the folder's reason; one
// cut short by a stop is no failure: the run says it stopped.
void countOutcome(Tally &tally, ConfinedFolder::Outcome outcome, const QString &path,
                  const QString &why, const StopFlag *stop)
{
    switch (outcome) {
    case ConfinedFolder::Outcome::Written:
        ++tally.copied;
        break;
    case ConfinedFolder::Outcome::Exists:
        ++tally.existing;
        break;
    case ConfinedFolder::Outcome::Unsafe:
        ++tally.unsafe;
        break;
    case ConfinedFolder::Outcome::Failed:
        if (stop && stop->load()) {
            tally.stopped = true;
            break;
        }
        ++tally.failed;
        if (tally.failedNames.size() < kNamedFailures) {
            const QString shown = shownLabel(path, kShownInSentence);
            tally.failedNames.append(why.isEmpty() ? shown : shown + QStringLiteral(": ") + why);
        }
        break;
    case ConfinedFolder::Outcome::NoSource:
        // The backup lacks the stored copy: nothing to extract, as if the row were absent.
        break;
    }
}

// Where a listed file goes: its relative path, or its id when the path is empty.
std::optional<QStringList> extractionTarget(const QString &relativePath, const QString &fileID)
{
    return ConfinedFolder::components(relativePath.isEmpty() ? fileID : relativePath);
}

bool stopped(const StopFlag *stop, Tally &tally)
{
    if (stop && stop->load())
        tally.stopped = true;
    return tally.stopped;
}

void noteNotDecrypted(Tally &tally, const QString &path, const QString &why)
{
    ++tally.notDecrypted;
    // A path from the backup, inside a sentence: a label's worth, marked.
    const QString shown = shownLabel(path, kShownInSentence);
    if (tally.notDecryptedNames.size() < kNamedFailures)
        tally.notDecryptedNames.append(why.isEmpty() ? shown : shown + QStringLiteral(": ") + why);
}

bool openDestination(const ConfinedFolder &out, Tally &tally)
{
    tally.destinationMade = out.ok();
    if (!out.ok())
        tally.destinationError = out.error();
    return out.ok();
}

} // namespace

QString destinationFor(const QString &folder, const QString &appName)
{
    QString name = appName;
    name.replace(u' ', u'-');
    name.replace(u'/', u'-');
    name.replace(QChar(0), u'-');
    bool dotsOnly = true;
    for (const QChar c : std::as_const(name))
        dotsOnly = dotsOnly && c == u'.';
    if (dotsOnly)
        name = QStringLiteral("App-data");
    QString base = folder;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return base == QStringLiteral("/") ? base + name : base + u'/' + name;
}

bool usableDestination(const QString &destination)
{
    return !destination.isEmpty() && !destination.contains(QChar(0)) &&
           !destination.split(u'/').contains(QStringLiteral(".."));
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    namespace fs = std::filesystem;
    const auto resolved = [](const QString &text) {
        const fs::path given(QFile::encodeName(text).toStdString());
        std::error_code error;
        fs::path out = fs::weakly_canonical(given, error);
        if (error)
            out = fs::absolute(given, error).lexically_normal();
        // "/a/b/" ends in an empty part, which "/a/b" has not.
        while (out.has_parent_path() && out.filename().empty() && out != out.root_path())
            out = out.parent_path();
        return out;
    };
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const fs::path inner = resolved(path);
    const fs::path outer = resolved(folder);
    auto innerPart = inner.begin();
    for (const fs::path &part : outer) {
        if (innerPart == inner.end() || *innerPart != part)
            return false;
        ++innerPart;
    }
    return true;
}

bool usableDomain(const QString &domain)
{
    return !domain.isEmpty() && !domain.contains(u'/') && !domain.contains(QChar(0)) &&
           domain != QStringLiteral(".") && domain != QStringLiteral("..");
}

Tally fromNative(const QString &manifestDB, const QString &backupFolder,
                 const BackupCrypto::Keybag &keybag, const QString &domain,
                 const QString &destination, const StopFlag *stop)
{
    Tally tally;
    ConfinedFolder out(destination);
    if (!openDestination(out, tally))
        return tally;
    for (const BackupCrypto::ManifestFile &file :
         BackupCrypto::listFiles(manifestDB, domain, kNativeLimit)) {
        if (stopped(stop, tally))
            break;
        const auto target = extractionTarget(file.relativePath, file.fileID);
        if (!target) {
            ++tally.unsafe;
            continue;
        }
        const QString shown = file.relativePath.isEmpty() ? file.fileID : file.relativePath;
        // A row whose stored file the backup lacks (or holds only behind a link) is as if it
        // were absent, as on the plain road; one that is there and would not decrypt is left
        // out, and said.
        const auto stored = BackupFiles::storedRelative(file.fileID);
        const BackupPath::Fd in =
            stored ? BackupPath::openRegular(backupFolder, *stored) : BackupPath::Fd();
        if (!in.ok()) {
            if (stored && BackupPath::entry(backupFolder, *stored) == BackupPath::Entry::Regular)
                noteNotDecrypted(tally, shown, QStringLiteral("its stored file can't be opened"));
            continue;
        }
        const auto info = BackupCrypto::fileInfo(file.blob);
        QString why;
        if (!info || !BackupCrypto::contentLength(in.get(), *info, keybag, &why)) {
            noteNotDecrypted(tally, shown,
                             info ? why
                                  : QStringLiteral("its record in the file list can't be "
                                                   "read"));
            continue;
        }
        // Decrypted piece by piece into the new file: memory stays at one piece, whatever the
        // file's size.
        QString failure;
        const auto outcome = out.writeWith(*target, [&](int fd) {
            int writeError = 0;
            if (BackupCrypto::decryptFileTo(in.get(), fd, *info, keybag, &failure, &writeError,
                                            stop))
                return ConfinedFolder::Outcome::Written;
            errno = writeError;
            return ConfinedFolder::Outcome::Failed;
        });
        // The folder's reason when the file could not be made or written there, else the
        // decryption's own.
        countOutcome(tally, outcome, shown,
                     failure.isEmpty() || !out.error().isEmpty() ? out.error() : failure, stop);
    }
    return tally;
}

Tally fromUnpacked(const QString &unpackedFolder, const QString &domain, const QString &destination,
                   const StopFlag *stop)
{
    Tally tally;
    if (!usableDomain(domain))
        return tally;
    namespace fs = std::filesystem;
    const fs::path source = fs::path(QFile::encodeName(unpackedFolder).toStdString()) /
                            QFile::encodeName(domain).toStdString();
    std::error_code error;
    // A link in place of the domain's folder is not entered.
    if (!fs::is_directory(fs::symlink_status(source, error)))
        return tally;
    ConfinedFolder out(destination);
    if (!openDestination(out, tally))
        return tally;
    // The walk enters no linked folder; linked files are skipped below.
    fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (stopped(stop, tally))
            break;
        const fs::file_status status = it->symlink_status(error);
        if (error || !fs::is_regular_file(status)) {
            error.clear();
            continue;
        }
        const QString relative = QFile::decodeName(
            QByteArray::fromStdString(it->path().lexically_relative(source).string()));
        const auto target = ConfinedFolder::components(relative);
        if (!target) {
            ++tally.unsafe;
            continue;
        }
        // Read beneath the unpacked folder: a folder swapped for a link meanwhile is refused.
        const BackupPath::Fd file =
            BackupPath::openRegular(unpackedFolder, domain + u'/' + relative);
        countOutcome(tally,
                     file.ok() ? out.copyFrom(*target, file.get(), stop)
                               : ConfinedFolder::Outcome::NoSource,
                     relative, out.error(), stop);
    }
    return tally;
}

Tally fromManifest(const std::shared_ptr<const BackupFileList> &list, const QString &backupFolder,
                   const QString &domain, const QString &destination, const StopFlag *stop)
{
    Tally tally;
    if (!list)
        return tally;
    ConfinedFolder out(destination);
    if (!openDestination(out, tally))
        return tally;
    for (const qsizetype index : list->entriesOf(domain, kManifestLimit)) {
        if (stopped(stop, tally))
            break;
        const QString fileID = list->fileID(index);
        // An id of another shape ("../x") names no stored file.
        const auto stored = BackupFiles::storedRelative(fileID);
        if (!stored)
            continue;
        const auto target = extractionTarget(list->relativePath(index), fileID);
        if (!target) {
            if (BackupPath::entry(backupFolder, *stored) != BackupPath::Entry::Missing)
                ++tally.unsafe;
            continue;
        }
        // Read beneath the backup folder: a stored file behind a linked folder is no source.
        const BackupPath::Fd file = BackupPath::openRegular(backupFolder, *stored);
        countOutcome(tally,
                     file.ok() ? out.copyFrom(*target, file.get(), stop)
                               : ConfinedFolder::Outcome::NoSource,
                     list->relativePath(index).isEmpty() ? fileID : list->relativePath(index),
                     out.error(), stop);
    }
    return tally;
}

QString statusText(const Tally &tally, const QString &domain, const QString &destination)
{
    if (!tally.destinationError.isEmpty())
        return QStringLiteral("Nothing was extracted from ") + domain +
               QStringLiteral(": the folder ") + destination +
               QStringLiteral(" could not be created (") + tally.destinationError +
               QStringLiteral(").");
    QString text = (tally.stopped ? QStringLiteral("Stopped after extracting ")
                                  : QStringLiteral("Extracted ")) +
                   counted(tally.copied, QStringLiteral("file")) + QStringLiteral(" from ") +
                   domain + QStringLiteral(" to ") + destination;
    if (tally.existing > 0)
        text +=
            tally.existing == 1
                ? QStringLiteral(" · kept 1 file that was already there")
                : QStringLiteral(" · kept %1 files that were already there").arg(tally.existing);
    if (tally.unsafe > 0)
        text += QStringLiteral(" · left out ") + counted(tally.unsafe, QStringLiteral("file")) +
                QStringLiteral(" whose path leads outside the folder");
    if (tally.failed > 0) {
        QStringList named = tally.failedNames;
        if (tally.failed > named.size())
            named.append(QStringLiteral("…"));
        text += QStringLiteral(" · ") + counted(tally.failed, QStringLiteral("file")) +
                QStringLiteral(" could not be written");
        if (!named.isEmpty())
            text += QStringLiteral(" (") + named.join(QStringLiteral("; ")) + u')';
    }
    if (tally.notDecrypted > 0) {
        QStringList named = tally.notDecryptedNames;
        if (tally.notDecrypted > named.size())
            named.append(QStringLiteral("…"));
        text += QStringLiteral(" · ") + counted(tally.notDecrypted, QStringLiteral("file")) +
                QStringLiteral(" could not be decrypted (") + named.join(QStringLiteral("; ")) +
                u')';
    }
    return text;
}

} // namespace AppDataExtraction
