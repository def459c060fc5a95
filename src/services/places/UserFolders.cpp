#include "UserFolders.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// user-dirs.dirs is a dozen lines; far more is not that file.
constexpr qsizetype kMostBytes = 64 * 1024;

struct Kind
{
    UserFolder kind;
    const char *mac;
    const char *key;         // as in XDG_<key>_DIR
    const char *freedesktop; // the folder's name in the home when the file names none
};

constexpr Kind kKinds[] = {
    {UserFolder::Desktop, "Desktop", "DESKTOP", "Desktop"},
    {UserFolder::Documents, "Documents", "DOCUMENTS", "Documents"},
    {UserFolder::Downloads, "Downloads", "DOWNLOAD", "Downloads"},
    {UserFolder::Music, "Music", "MUSIC", "Music"},
    {UserFolder::Pictures, "Pictures", "PICTURES", "Pictures"},
    {UserFolder::Videos, "Movies", "VIDEOS", "Videos"},
    {UserFolder::Public, "Public", "PUBLICSHARE", "Public"},
};

const Kind &kindOf(UserFolder kind)
{
    for (const Kind &known : kKinds) {
        if (known.kind == kind)
            return known;
    }
    return kKinds[0];
}

const Kind *kindOfKey(QByteArrayView key)
{
    for (const Kind &kind : kKinds) {
        if (key == kind.key)
            return &kind;
    }
    return nullptr;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The value of one line's XDG_<KEY>_DIR="..." with its backslashes taken away, as bytes;
// false when the line is no such assignment.
bool assignment(QByteArrayView line, QByteArrayView *key, QByteArray *value)
{
    qsizetype at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    line = line.sliced(at);
    if (!line.startsWith("XDG_"))
        return false;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return false;
    QByteArrayView name = line.first(equals);
    while (!name.isEmpty() && isBlank(name.back()))
        name.chop(1);
    if (!name.endsWith("_DIR") || name.size() <= 8)
        return false;
    *key = name.sliced(4, name.size() - 8);
    at = equals + 1;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (at >= line.size() || line[at] != '"')
        return false;
    value->clear();
    for (++at; at < line.size(); ++at) {
        if (line[at] == '"')
            return true;
        if (line[at] == '\\' && at + 1 < line.size())
            ++at;
        value->append(line[at]);
    }
    return false; // no closing quote
}

// The folder a value names for home, cleaned; empty when it names none.
QString folderOf(const QByteArray &value, const QString &home)
{
    QByteArray bytes;
    if (value.startsWith("$HOME")) {
        const QByteArrayView rest = QByteArrayView(value).sliced(5);
        if (!rest.isEmpty() && rest.front() != '/')
            return {}; // "$HOMEWORK" is no folder below the home folder
        bytes = QFile::encodeName(home) + rest.toByteArray();
    } else if (value.startsWith('/')) {
        bytes = value;
    } else {
        return {};
    }
    const QString path = QFile::decodeName(bytes);
    if (QFile::encodeName(path) != bytes)
        return {};
    return QDir::cleanPath(path);
}

// Whether folder is home or holds it.
bool holdsHome(const QString &folder, const QString &home)
{
    const QString cleanHome = QDir::cleanPath(home);
    return folder == cleanHome || folder == QStringLiteral("/") ||
           cleanHome.startsWith(folder + u'/');
}

QByteArray readUserDirs(const QString &path)
{
    // Opened without waiting, so a FIFO in the file's place holds nobody, and read only when it
    // is a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info = {};
    QFile file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return file.read(kMostBytes);
}

} // namespace

namespace UserFolders {

QString macName(UserFolder kind)
{
    return QString::fromLatin1(kindOf(kind).mac);
}

QList<Place> parseUserDirs(const QByteArray &text, const QString &home, QList<UserFolder> *named)
{
    QList<Place> found;
    for (const QByteArray &line : text.split('\n')) {
        QByteArrayView key;
        QByteArray value;
        if (!assignment(line, &key, &value))
            continue;
        const Kind *kind = kindOfKey(key);
        if (!kind)
            continue;
        found.removeIf([kind](const Place &place) { return place.kind == kind->kind; });
        if (named && !named->contains(kind->kind))
            named->append(kind->kind);
        const QString folder = folderOf(value, home);
        if (folder.isEmpty() || holdsHome(folder, home))
            continue;
        found.append({kind->kind, folder.section(u'/', -1), folder});
    }
    return found;
}

QString userDirsFile(const QString &home)
{
    // $XDG_CONFIG_HOME is the configuration of the user whose home this process has.
    const QString config =
        home == homeFolder() ? qEnvironmentVariable("XDG_CONFIG_HOME") : QString();
    const QString folder = config.startsWith(u'/') ? config : home + QStringLiteral("/.config");
    return folder + QStringLiteral("/user-dirs.dirs");
}

QList<Place> places(const QList<UserFolder> &kinds, const QString &home)
{
    QList<UserFolder> named;
#ifdef Q_OS_MACOS
    const QList<Place> given;
#else
    const QList<Place> given = parseUserDirs(readUserDirs(userDirsFile(home)), home, &named);
#endif
    QList<Place> list;
    QSet<QString> listed;
    const auto add = [&](const Place &place) {
        if (!listed.contains(place.path)) {
            listed.insert(place.path);
            list.append(place);
        }
    };
    for (const UserFolder kind : kinds) {
        const QString mac = macName(kind);
        add({kind, mac, QDir::cleanPath(home + u'/' + mac)});
        for (const Place &place : given) {
            if (place.kind == kind)
                add(place);
        }
#ifndef Q_OS_MACOS
        if (!named.contains(kind)) {
            const QString fallback = QString::fromLatin1(kindOf(kind).freedesktop);
            add({kind, fallback, QDir::cleanPath(home + u'/' + fallback)});
        }
#endif
    }
    return list;
}

QStringList paths(const QList<UserFolder> &kinds, const QString &home)
{
    QStringList list;
    for (const Place &place : places(kinds, home))
        list.append(place.path);
    return list;
}

} // namespace UserFolders
