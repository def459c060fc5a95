#include "NativePath.h"

#include "VisibleText.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The length of the valid UTF-8 sequence starting at bytes[at], or 0 when none starts there
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
qsizetype sequenceAt(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : 0; };
    const auto within = [](quint8 b, quint8 low, quint8 high) { return b >= low && b <= high; };
    const quint8 lead = byte(at);
    if (lead < 0x80)
        return 1;
    if (within(lead, 0xC2, 0xDF))
        return within(byte(at + 1), 0x80, 0xBF) ? 2 : 0;
    if (within(lead, 0xE0, 0xEF)) {
        const quint8 low = lead == 0xE0 ? 0xA0 : 0x80;
        const quint8 high = lead == 0xED ? 0x9F : 0xBF;
        return within(byte(at + 1), low, high) && within(byte(at + 2), 0x80, 0xBF) ? 3 : 0;
    }
    if (within(lead, 0xF0, 0xF4)) {
        const quint8 low = lead == 0xF0 ? 0x90 : 0x80;
        const quint8 high = lead == 0xF4 ? 0x8F : 0xBF;
        return within(byte(at + 1), low, high) && within(byte(at + 2), 0x80, 0xBF) &&
                       within(byte(at + 3), 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

void appendEscaped(QString &out, quint8 byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QStringLiteral("\\x");
    out += QLatin1Char(digits[byte >> 4]);
    out += QLatin1Char(digits[byte & 0xF]);
}

} // namespace

namespace NativePath {

bool isText(const QByteArray &native)
{
    return QFile::encodeName(QFile::decodeName(native)) == native;
}

QString shown(const QByteArray &native)
{
    if (isText(native))
        return QFile::decodeName(native);
    QString out;
    out.reserve(native.size() + 8);
    bool escaped = false;
    for (qsizetype at = 0; at < native.size();) {
        const qsizetype length = sequenceAt(native, at);
        if (length == 0) {
            appendEscaped(out, quint8(native[at]));
            escaped = true;
            ++at;
        } else if (native[at] == '\\') {
            out += QStringLiteral("\\\\");
            ++at;
        } else {
            out += QString::fromUtf8(native.constData() + at, length);
            at += length;
        }
    }
    if (escaped)
        return out;
    // Bytes this reading takes for valid UTF-8 but the system's decoder does not: every
    // byte beyond ASCII is written out, so the name still reads as no text name can.
    out.clear();
    for (const char c : native) {
        if (quint8(c) >= 0x80)
            appendEscaped(out, quint8(c));
        else if (c == '\\')
            out += QStringLiteral("\\\\");
        else
            out += QLatin1Char(c);
    }
    return out;
}

QString key(const QByteArray &native)
{
    return isText(native) ? QFile::decodeName(native)
                          : QStringLiteral("bytes:") + QString::fromLatin1(native.toHex());
}

QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    // O_NONBLOCK and O_DIRECTORY: a name swapped for a pipe is refused, never waited on.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names.append(QByteArray(name));
    }
    ::closedir(dir);
    return names;
}

QString visible(const QByteArray &native)
{
    return visibleText(shown(native));
}

QByteArray fromUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QUrl toUrl(const QByteArray &native)
{
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(native.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

QString pastable(const QByteArray &native)
{
    if (isText(native))
        return QFile::decodeName(native);
    QString word = QStringLiteral("$'");
    for (const char c : native) {
        if (c == '\\' || c == '\'')
            word += u'\\';
        if (c >= 0x20 && c < 0x7F)
            word += QLatin1Char(c);
        else
            appendEscaped(word, quint8(c));
    }
    return word + u'\'';
}

QString leftOutText(qsizetype count)
{
    return count == 1
               ? QStringLiteral("1 file with a name that can't be shown was left out")
               : QStringLiteral("%1 files with names that can't be shown were left out").arg(count);
}

} // namespace NativePath
