#include "RsyncTempFolder.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRsyncTemp, "korvane.backup.unfinished")

namespace {

constexpr int kNameTries = 16;

QByteArray randomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray part(12, '\0');
    for (char &c : part)
        c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return part;
}

} // namespace

RsyncTempFolder::RsyncTempFolder(const MirrorPaths::Folder &backupFolder, dev_t device)
{
    m_parent = MirrorPaths::Folder(::fcntl(backupFolder.fd(), F_DUPFD_CLOEXEC, 0));
    if (!m_parent.isOpen()) {
        m_problem = MirrorPaths::errorText(errno);
        return;
    }
    // A name nothing has: made here, by this copy, so whatever it comes to hold is rsync's.
    for (int tries = 0; tries < kNameTries; ++tries) {
        const QByteArray name = QByteArray(kNamePrefix) + randomPart();
        if (::mkdirat(m_parent.fd(), name.constData(), 0700) == 0) {
            m_name = name;
            break;
        }
        if (errno != EEXIST) {
            m_problem = MirrorPaths::errorText(errno);
            return;
        }
    }
    if (m_name.isEmpty()) {
        m_problem = MirrorPaths::errorText(EEXIST);
        return;
    }
    MirrorPaths::Opened opened = MirrorPaths::openChild(m_parent, device, m_name, false);
    if (!opened.problem.isEmpty()) {
        m_problem = opened.problem;
        // Not the folder made (something took its place): only an empty folder goes.
        ::unlinkat(m_parent.fd(), m_name.constData(), AT_REMOVEDIR);
        m_name.clear();
        return;
    }
    m_folder = std::move(opened.folder);
}

RsyncTempFolder::~RsyncTempFolder()
{
    remove();
}

int RsyncTempFolder::remove()
{
    int removed = 0;
    if (m_folder.isOpen()) {
        // Read through a descriptor of its own: closedir() closes it.
        const int listing = ::openat(m_folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr) {
            while (const dirent *entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name == "." || name == "..")
                    continue;
                // Files and links rsync made; a folder is none of rsync's and stays, with this
                // one around it.
                if (::unlinkat(m_folder.fd(), name.constData(), 0) == 0)
                    ++removed;
                else
                    qCWarning(lcRsyncTemp) << "an unfinished file was not removed:" << name
                                           << MirrorPaths::errorText(errno);
            }
            ::closedir(dir);
        } else if (listing >= 0) {
            ::close(listing);
        }
        m_folder = MirrorPaths::Folder();
    }
    if (!m_name.isEmpty()) {
        // Only once empty: a folder is removed this way and nothing it would hold.
        if (::unlinkat(m_parent.fd(), m_name.constData(), AT_REMOVEDIR) != 0)
            qCWarning(lcRsyncTemp) << "the folder of unfinished files stays:" << m_name
                                   << MirrorPaths::errorText(errno);
        m_name.clear();
    }
    if (removed > 0)
        qCInfo(lcRsyncTemp) << "removed" << removed << "unfinished file(s) rsync left";
    return removed;
}
