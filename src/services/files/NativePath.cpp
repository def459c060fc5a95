#include "NativePath.h"

#include "VisibleText.h"

#include <QFile>

#include <algorithm>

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

// A byte written out as the replacement character and its two upper-case hexadecimal digits:
// "\uFFFDE9".
void appendEscaped(QString &out, quint8 byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QChar::ReplacementCharacter;
    out += QLatin1Char(digits[byte >> 4]);
    out += QLatin1Char(digits[byte & 0xF]);
}

// The bytes of U+FFFD in UTF-8: a name holding them is written out too, so an escape never
// reads as a name.
constexpr QByteArrayView kReplacement("\xEF\xBF\xBD");

} // namespace

namespace NativePath {

bool isText(const QByteArray &native)
{
    return QFile::encodeName(QFile::decodeName(native)) == native;
}

bool readsAsItself(const QByteArray &native)
{
    return isText(native) && !native.contains(kReplacement);
}

QString shown(const QByteArray &native)
{
    if (readsAsItself(native))
        return QFile::decodeName(native);
    QString out;
    out.reserve(native.size() + 8);
    bool escaped = false;
    for (qsizetype at = 0; at < native.size();) {
        const qsizetype length = sequenceAt(native, at);
        const bool replacement =
            length == 3 && QByteArrayView(native).sliced(at, 3) == kReplacement;
        if (length == 0 || replacement) {
            for (qsizetype i = 0; i < std::max<qsizetype>(length, 1); ++i)
                appendEscaped(out, quint8(native[at + i]));
            escaped = true;
            at += std::max<qsizetype>(length, 1);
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

QByteArray fromKey(const QString &key)
{
    if (key.startsWith(u"bytes:"))
        return QByteArray::fromHex(key.mid(6).toLatin1());
    return QFile::encodeName(key);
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
    // Read unit by unit: a whole character that shows as itself, or, for a byte outside
    // UTF-8 and for a character that doesn't show (a control or format character), its
    // bytes, each written out.
    struct Unit
    {
        qsizetype at = 0;
        qsizetype length = 0;
        bool shows = false;
    };
    QList<Unit> units;
    bool plain = !native.isEmpty();
    bool hasSingleQuote = false;
    bool doubleQuotable = true;
    for (qsizetype at = 0; at < native.size();) {
        const qsizetype length = sequenceAt(native, at);
        if (length == 0) {
            units.append({at, 1, false});
            plain = false;
            ++at;
            continue;
        }
        const QByteArray bytes = native.mid(at, length);
        const QString text = QString::fromUtf8(bytes);
        const char32_t code = text.size() == 2 ? QChar::surrogateToUcs4(text[0], text[1])
                                               : char32_t(text[0].unicode());
        const QChar::Category category = QChar::category(code);
        const bool shows =
            text.toUtf8() == bytes && code >= 0x20 && code != 0x7F &&
            category != QChar::Other_Control && category != QChar::Other_Format &&
            category != QChar::Other_Surrogate && category != QChar::Other_NotAssigned &&
            category != QChar::Other_PrivateUse && category != QChar::Separator_Line &&
            category != QChar::Separator_Paragraph;
        units.append({at, length, shows});
        if (!shows) {
            plain = false;
        } else if (code < 0x80) {
            const char c = char(code);
            // What no shell of ours (bash, zsh with or without its extended patterns) reads
            // as anything but itself.
            const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || QByteArrayView("%+,-./:@]_").contains(c);
            plain = plain && safe;
            hasSingleQuote = hasSingleQuote || c == '\'';
            doubleQuotable = doubleQuotable && !QByteArrayView("$`\"\\!").contains(c);
        }
        at += length;
    }
    if (plain)
        return QString::fromUtf8(native);
    const bool allShow =
        std::all_of(units.begin(), units.end(), [](const Unit &u) { return u.shows; });
    // A single quote among characters that mean nothing inside double quotes: "it's".
    if (allShow && hasSingleQuote && doubleQuotable)
        return u'"' + QString::fromUtf8(native) + u'"';
    // Otherwise in single quotes, each single quote as \' between them, and the bytes that
    // are not shown as "$(printf '\NNN')" (octal), which every POSIX shell reads back as those
    // bytes (dash has no $'...'). A line break is the one byte a command substitution would
    // drop at its end: it stands as itself inside the quotes, where it ends no command.
    enum class In { Nothing, Single, Printf };
    In in = In::Nothing;
    QString word;
    const auto close = [&] {
        if (in == In::Single)
            word += u'\'';
        else if (in == In::Printf)
            word += QStringLiteral("')\"");
        in = In::Nothing;
    };
    const auto open = [&](In wanted) {
        if (in == wanted)
            return;
        close();
        word += wanted == In::Single ? QStringLiteral("'") : QStringLiteral("\"$(printf '");
        in = wanted;
    };
    for (const Unit &unit : std::as_const(units)) {
        if (unit.shows && native[unit.at] == '\'') {
            close();
            word += QStringLiteral("\\'");
        } else if (unit.shows || (unit.length == 1 && native[unit.at] == '\n')) {
            open(In::Single);
            word += QString::fromUtf8(native.constData() + unit.at, unit.length);
        } else {
            open(In::Printf);
            for (qsizetype i = unit.at; i < unit.at + unit.length; ++i) {
                const quint8 byte = quint8(native[i]);
                word += u'\\';
                word += QLatin1Char(char('0' + (byte >> 6)));
                word += QLatin1Char(char('0' + ((byte >> 3) & 7)));
                word += QLatin1Char(char('0' + (byte & 7)));
            }
        }
    }
    close();
    return word.isEmpty() ? QStringLiteral("''") : word;
}

QString leftOutText(qsizetype count)
{
    return count == 1
               ? QStringLiteral("1 file with a name that can't be shown was left out")
               : QStringLiteral("%1 files with names that can't be shown were left out").arg(count);
}

} // namespace NativePath
