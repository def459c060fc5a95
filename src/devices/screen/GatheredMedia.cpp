#include "GatheredMedia.h"

#include "AppDataExtraction.h"
#include "BackupMediaKind.h"
#include "BackupFiles.h"
#include "BackupMediaScan.h"
#include "BackupPath.h"
#include "Continuation.h"
#include "DeviceModel.h"
#include "Files.h"
#include "PrivateTemp.h"
#include "ReportText.h"
#include "RunningWork.h"
#include "WorkPool.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

GatheredMedia::UrlOpener &gatheredUrlOpener()
{
    static GatheredMedia::UrlOpener opener;
    return opener;
}

std::function<void()> &beforeWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

bool openGatheredUrl(const QUrl &url)
{
    const GatheredMedia::UrlOpener &opener = gatheredUrlOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

QString quotedMediaName(const QString &name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

// The extensions a copy of each kind may keep, and the one it gets otherwise: the kind rules
// name a file by these extensions or by a head that only these formats have.
const QSet<QString> &openableExtensions(const QString &kind)
{
    static const QSet<QString> none;
    static const QSet<QString> videos =
        BackupMediaKind::videoExtensions() | BackupMediaKind::scanVideoExtensions();
    static const QSet<QString> documents =
        BackupMediaKind::documentExtensions() | QSet<QString>{QStringLiteral("xml")};
    if (kind == BackupMediaKind::kAudio)
        return BackupMediaKind::audioExtensions();
    if (kind == BackupMediaKind::kVideo)
        return videos;
    if (kind == BackupMediaKind::kDocument)
        return documents;
    return none;
}

QString defaultExtension(const QString &kind)
{
    // A file is audio without an audio extension only by an ID3 head (MP3), a video only by
    // an MPEG-4 box, a document only by a PDF head.
    if (kind == BackupMediaKind::kAudio)
        return QStringLiteral("mp3");
    if (kind == BackupMediaKind::kVideo)
        return QStringLiteral("mp4");
    if (kind == BackupMediaKind::kDocument)
        return QStringLiteral("pdf");
    return {};
}

} // namespace

void GatheredMedia::setVm(DeviceModel *vm)
{
    if (m_vm == vm)
        return;
    m_vm = vm;
    emit vmChanged();
}

int GatheredMedia::listLimit()
{
    return int(std::min({BackupMediaScan::mediaSearchLimits().cap,
                         BackupMediaScan::appScanLimits().otherCap,
                         BackupMediaScan::allAppsScanLimits().otherCap}));
}

bool GatheredMedia::canOpen(const QString &kind)
{
    return !openableExtensions(kind).isEmpty();
}

QString GatheredMedia::copyName(const QString &name)
{
    // Room beside the file system's 255 bytes for the ending openName may add.
    return ReportText::proposedName(name, QStringLiteral("file"), 200);
}

QString GatheredMedia::openName(const QString &name, const QString &kind)
{
    const QSet<QString> &allowed = openableExtensions(kind);
    if (allowed.isEmpty())
        return {};
    const QString base = copyName(name);
    if (allowed.contains(BackupMediaKind::lowerExtension(base)))
        return base;
    return base + u'.' + defaultExtension(kind);
}

QString GatheredMedia::writeNewFile(const QString &path, const QByteArray &bytes)
{
    return writeNewFileWith(path, [&bytes](int fd, QString *why) {
        if (writeWholly(fd, bytes.constData(), bytes.size()))
            return true;
        *why = qt_error_string(errno);
        return false;
    });
}

QString GatheredMedia::writeNewFileWith(const QString &path,
                                        const std::function<bool(int fd, QString *why)> &fill)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const auto failed = [&name](const QString &why) {
        return QStringLiteral("Couldn't save %1: %2.").arg(quotedMediaName(name), why);
    };
    if (path.isEmpty() || name.isEmpty())
        return QStringLiteral("Couldn't save: no file was chosen.");
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.korvane-save-XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(qt_error_string(errno));
    QString why;
    bool ok = fill(fd, &why);
    if (ok && (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0)) {
        ok = false;
        why = qt_error_string(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = qt_error_string(errno);
    }
    if (!ok) {
        ::unlink(temp.constData());
        return failed(why);
    }
    int error = 0;
    // Moved into place only when the name is free: a file the user has there is never
    // replaced, and nobody ever sees a half-written one.
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return {};
    error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // A file system without that kind of move: a link never replaces a file either.
        if (::link(temp.constData(), target.constData()) == 0) {
            ::unlink(temp.constData());
            return {};
        }
        error = errno;
    }
    ::unlink(temp.constData());
    if (error == EEXIST)
        return failed(QStringLiteral("a file of that name is already there, and it was left as "
                                     "it is"));
    return failed(qt_error_string(error));
}

void GatheredMedia::setUrlOpenerForTesting(UrlOpener opener)
{
    gatheredUrlOpener() = std::move(opener);
}

void GatheredMedia::setBeforeWriteForTesting(std::function<void()> hook)
{
    beforeWriteHook() = std::move(hook);
}

void GatheredMedia::begin()
{
    if (m_running++ == 0)
        emit busyChanged();
}

void GatheredMedia::end()
{
    if (--m_running == 0)
        emit busyChanged();
}

void GatheredMedia::open(const DeviceModelMediaFile &file)
{
    const QString name = openName(file.name, file.kind);
    if (!m_vm)
        return;
    if (name.isEmpty()) {
        emit failed(false, quotedMediaName(file.name) +
                               QStringLiteral(" is a file of its app's own. Save a copy to "
                                              "look at it."));
        return;
    }
    begin();
    // One private copy per stored file, streamed and reused by every later "Open" of it.
    Continuation::after(m_vm->mediaCopy(file, name))
        .then(this, [this, file](const std::optional<QString> &path) {
            end();
            if (!path) {
                emit failed(false, quotedMediaName(file.name) +
                                       QStringLiteral(" couldn't be read from the backup."));
                return;
            }
            if (!openGatheredUrl(QUrl::fromLocalFile(*path))) {
                // Nothing reads the copy: it goes at once (on a worker: a removal waits on the
                // disk).
                (void)QtConcurrent::run(workPool(), [folder = QFileInfo(*path).absolutePath()] {
                    removePrivateTempItem(folder);
                });
                emit failed(false, QStringLiteral("No app on this computer opens ") +
                                       quotedMediaName(file.name) + u'.');
                return;
            }
            emit opened(*path);
        });
}

void GatheredMedia::save(const DeviceModelMediaFile &file, const QUrl &target)
{
    if (!m_vm)
        return;
    const QString path = target.isLocalFile() ? target.toLocalFile() : QString();
    if (path.isEmpty()) {
        emit failed(true, QStringLiteral("Couldn't save: no file was chosen."));
        return;
    }
    // The backup is never written, not even by a copy of its own file saved into it. Where
    // the chosen file leads is looked at on a worker (it reads the disk).
    const QList<std::optional<QString>> read{m_vm->backupPath(), m_vm->nativeFolder(),
                                             m_vm->decryptedPath()};
    auto refused = std::make_shared<bool>(false);
    // In the record of running work from the press to the end: a video of gigabytes takes a
    // while, so a quit asks about it and its stop is heard between the pieces of the file; a
    // stopped save leaves nothing of the file behind.
    auto stop = std::make_shared<BackupCrypto::CancelFlag>(false);
    auto work = std::make_shared<RunningWork::Registration>();
    const QString shownName = quotedMediaName(QFileInfo(path).fileName());
    *work = RunningWork::begin(
        {QStringLiteral("A save of a file from the backup"), [shownName] { return shownName; },
         [stop] { stop->store(true); },
         [self = QPointer(this), weak = std::weak_ptr(work), shownName](const QString &why) {
             const auto registration = weak.lock();
             if (!registration || !registration->isActive())
                 return;
             registration->end();
             if (!self)
                 return;
             self->end();
             emit self->failed(true,
                               QStringLiteral("The save of %1 stopped: %2.").arg(shownName, why));
         }});
    begin();
    Continuation::after(
        QtConcurrent::run(
            workPool(),
            [path, read] {
                return std::any_of(
                    read.cbegin(), read.cend(), [&path](const std::optional<QString> &folder) {
                        return folder && AppDataExtraction::isInsideFolder(path, *folder);
                    });
            }))
        .then(this,
              [this, file, path, refused, stop](bool insideTheBackup) -> QFuture<QString> {
                  *refused = insideTheBackup;
                  if (insideTheBackup)
                      return QtFuture::makeReadyFuture(QString());
                  // Copied (or decrypted) piece by piece into the new file: a video of
                  // gigabytes never sits in memory.
                  return QtConcurrent::run(
                      workPool(), [sources = m_vm->backupForms(), file, path, stop]() -> QString {
                          const auto source = BackupFiles::sourceOf(sources, file);
                          const BackupPath::Fd in =
                              source ? BackupPath::openRegular(source->root, source->relative)
                                     : BackupPath::Fd();
                          if (!in.ok())
                              return QStringLiteral("Couldn't save %1: the file couldn't be read "
                                                    "from the backup.")
                                  .arg(quotedMediaName(file.name));
                          if (beforeWriteHook())
                              beforeWriteHook()();
                          return writeNewFileWith(path, [&](int out, QString *why) {
                              return BackupFiles::writeSource(in.get(), out, *source,
                                                              sources.keybag, why, stop.get());
                          });
                      });
              })
        .unwrap()
        .then(this, [this, path, refused, stop, work, shownName](const QString &error) {
            // Ended already when the record failed it.
            if (!work->isActive())
                return;
            work->end();
            end();
            if (*refused) {
                emit failed(true, QStringLiteral("Couldn't save %1: that folder is inside the "
                                                 "backup, and a backup is never written to.")
                                      .arg(quotedMediaName(QFileInfo(path).fileName())));
                return;
            }
            if (error.isEmpty())
                emit saved(path);
            else if (stop->load())
                emit failed(true, QStringLiteral("The save of %1 was stopped; nothing of it was "
                                                 "kept.")
                                      .arg(shownName));
            else
                emit failed(true, error);
        });
}
