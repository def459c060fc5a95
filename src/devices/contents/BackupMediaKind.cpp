#include "BackupMediaKind.h"

#include "BackupCrypto.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BackupMediaKind {
namespace {

QSet<QString> mediaKindSet(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

bool headStartsWith(const QByteArray &head, QByteArrayView magic)
{
    return head.startsWith(magic);
}

bool isFtypBox(const QByteArray &head)
{
    return head.size() >= 12 && QByteArrayView(head).sliced(4, 4) == QByteArrayView("ftyp");
}

// Bytes 8 to 11 as lower-case text; none when one of them is not ASCII.
std::optional<QString> boxBrand(const QByteArray &head)
{
    if (head.size() < 12)
        return std::nullopt;
    const QByteArrayView bytes = QByteArrayView(head).sliced(8, 4);
    for (const char c : bytes)
        if (quint8(c) > 127)
            return std::nullopt;
    return QString::fromLatin1(bytes).toLower();
}

bool mentionsCache(const QString &text)
{
    return text.contains(QLatin1String("cache"), Qt::CaseInsensitive);
}

} // namespace

const QStringList &imageExtensions()
{
    static const QStringList list = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
        QStringLiteral("tiff"), QStringLiteral("bmp"),  QStringLiteral("webp")};
    return list;
}

const QSet<QString> &videoExtensions()
{
    static const QSet<QString> set =
        mediaKindSet({"mov", "mp4", "m4v", "3gp", "3g2", "avi", "mkv", "webm", "hevc"});
    return set;
}

const QSet<QString> &scanVideoExtensions()
{
    static const QSet<QString> set =
        mediaKindSet({"mp4", "mov", "m4v", "3gp", "webm", "avi", "mkv"});
    return set;
}

const QSet<QString> &audioExtensions()
{
    static const QSet<QString> set =
        mediaKindSet({"mp3", "m4a", "aac", "wav", "caf", "amr", "flac", "ogg"});
    return set;
}

const QSet<QString> &documentExtensions()
{
    static const QSet<QString> set = mediaKindSet({"pdf"});
    return set;
}

const QSet<QString> &databaseExtensions()
{
    static const QSet<QString> set = mediaKindSet({"sqlite", "sqlitedb", "db"});
    return set;
}

const QSet<QString> &imageBrands()
{
    static const QSet<QString> set = mediaKindSet({"heic", "heix", "mif1", "heif", "avif", "hevc"});
    return set;
}

static const QSet<QString> &imageExtensionSet()
{
    static const QSet<QString> set(imageExtensions().cbegin(), imageExtensions().cend());
    return set;
}

QString lowerExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return {};
    return path.sliced(dot + 1).toLower();
}

bool photoPathMatches(const QString &path, const QSet<QString> &extensions,
                      const std::optional<QString> &pathText)
{
    if (!extensions.contains(lowerExtension(path)))
        return false;
    const QString lower = path.toLower();
    if (lower.contains(QLatin1String("/thumbnails/")) ||
        lower.contains(QLatin1String("/mutations/")))
        return false;
    return !pathText || lower.contains(*pathText);
}

std::optional<QByteArray> readHead(const QString &path, int count)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray head(std::max(count, 0), Qt::Uninitialized);
    qsizetype done = 0;
    bool failed = false;
    while (done < head.size()) {
        const ssize_t got = ::read(fd, head.data() + done, size_t(head.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        done += got;
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    head.truncate(done);
    return head;
}

std::optional<QString> mediaKind(const QString &extension, const QString &text,
                                 const HeadProvider &head)
{
    if (imageExtensionSet().contains(extension))
        return kImage;
    if (scanVideoExtensions().contains(extension))
        return kVideo;
    if (audioExtensions().contains(extension))
        return kAudio;
    if (documentExtensions().contains(extension))
        return kDocument;
    if (databaseExtensions().contains(extension))
        return kDatabase;
    if (extension == QLatin1String("plist"))
        return kPlist;
    if (const std::optional<QByteArray> bytes = head ? head() : std::nullopt) {
        if (BackupCrypto::isImage(*bytes))
            return kImage;
        if (headStartsWith(*bytes, "SQLite format 3"))
            return kDatabase;
        if (headStartsWith(*bytes, "bplist00"))
            return kPlist;
        if (isFtypBox(*bytes))
            return kVideo;
        if (headStartsWith(*bytes, "%PDF"))
            return kDocument;
        if (headStartsWith(*bytes, "ID3"))
            return kAudio;
    }
    if (extension == QLatin1String("xml"))
        return kDocument;
    if (mentionsCache(text))
        return kCache;
    return std::nullopt;
}

std::optional<QString> mediaKindAt(const QString &extension, const QString &text,
                                   const QString &path)
{
    return mediaKind(extension, text, [&path] { return readHead(path); });
}

std::optional<QString> otherMediaKind(const QString &extension, const QString &text,
                                      const HeadProvider &head)
{
    if (scanVideoExtensions().contains(extension))
        return kVideo;
    if (audioExtensions().contains(extension))
        return kAudio;
    if (documentExtensions().contains(extension))
        return kDocument;
    if (imageExtensionSet().contains(extension))
        return std::nullopt;
    if (const std::optional<QByteArray> bytes = head ? head() : std::nullopt) {
        if (isFtypBox(*bytes)) {
            if (const auto brand = boxBrand(*bytes))
                return imageBrands().contains(*brand) ? std::nullopt
                                                      : std::optional<QString>(kVideo);
        }
        if (headStartsWith(*bytes, "ID3"))
            return kAudio;
        if (headStartsWith(*bytes, "%PDF"))
            return kDocument;
        if (BackupCrypto::isImage(*bytes))
            return std::nullopt;
    }
    if (mentionsCache(text))
        return kCache;
    return std::nullopt;
}

QString viewabilityNote(const QString &app)
{
    struct Note
    {
        const char *fragments[3];
        const char *text;
    };
    static const Note notes[] = {
        {{"picaboo"},
         "Snaps disappear and Memories live in Snapchat's cloud, so there's nothing viewable "
         "stored on the device."},
        {{"whispersystems", ".signal"},
         "Signal is end-to-end encrypted, so its media stays encrypted and can't be viewed from "
         "a backup."},
        {{"telegra"},
         "Secret chats and most of Telegram's media are encrypted or kept in the cloud, so little "
         "of it is viewable from a backup."},
        {{"com.tencent.xin"},
         "WeChat encrypts its data with a key tied to the device, so it isn't viewable from a "
         "backup."},
        {{"com.google.photos", "com.dropbox", "com.google.drive"},
         "This app streams from the cloud, so only thumbnails and caches are stored on the "
         "device."},
    };
    const QString lower = app.toLower();
    for (const Note &note : notes) {
        for (const char *fragment : note.fragments) {
            if (fragment && lower.contains(QLatin1String(fragment)))
                return QString::fromUtf8(note.text);
        }
    }
    return {};
}

} // namespace BackupMediaKind
