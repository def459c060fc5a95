#include "ReportText.h"

#include "VisibleText.h"

namespace ReportText {

namespace {

constexpr qsizetype kNameBytes = 255;
// The longest ending (its dot included) a whole name keeps when it is cut: ".jpeg", ".sqlite".
constexpr qsizetype kEndingCharacters = 16;

// Outside text with every character a proposed name can't hold as "-": "/" and a backslash
// (a path elsewhere), control characters, direction controls, U+FFFD (which the chooser reads as the mark of a
// name shown escaped, and refuses) and a surrogate without its pair (no character at all: it
// would be written as another).
QString nameCharacters(QStringView text)
{
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            name += c;
            name += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) ||
                             u == 0x2028 || u == 0x2029;
        // A direction control would make the name read as another ("photo\u202Egpj.exe").
        const bool unfit = control || isBidiControl(u) || c.isSurrogate() ||
                           c == QChar::ReplacementCharacter || c == u'/' || c == u'\\';
        name += unfit ? QChar(u'-') : c;
    }
    // No hidden file, no "." or "..".
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    return name.mid(dots);
}

// Cut after a whole character (never inside a surrogate pair) until it fits in bytes.
QString cutTo(QString name, qsizetype bytes)
{
    while (!name.isEmpty() && name.toUtf8().size() > bytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return name;
}

} // namespace

QString proposedFileName(const QString &stem, const QString &suffix, const QString &fallback)
{
    QString name = nameCharacters(stem);
    if (name.trimmed().isEmpty())
        name = fallback;
    return cutTo(name, kNameBytes - suffix.toUtf8().size()) + suffix;
}

QString proposedName(const QString &name, const QString &fallback, qsizetype bytes)
{
    QString whole = nameCharacters(name.trimmed()).trimmed();
    // "~" alone is the home folder to the chooser.
    if (whole.isEmpty() || whole == u"~")
        whole = fallback;
    const qsizetype dot = whole.lastIndexOf(u'.');
    const qsizetype ending = dot > 0 && whole.size() - dot <= kEndingCharacters
                                 ? whole.size() - dot
                                 : 0;
    const QString kept = whole.right(ending);
    return cutTo(whole.left(whole.size() - ending), bytes - kept.toUtf8().size()) + kept;
}

QString markdownEscaped(const QString &text)
{
    static const QString markup = QStringLiteral("\\`*_[]<>|~!&");
    QString out;
    out.reserve(text.size() + 1);
    // What starts a line (after blanks) starts a block there: a heading ("#"), a list item
    // ("- ", "+ ", "1. ", "1) ") or, under a line, a heading's underline ("=", "-"). Its
    // marker escaped, it is a character like any other wherever the text lands.
    qsizetype marker = 0;
    while (marker < text.size() && text.at(marker) == u' ')
        ++marker;
    qsizetype digits = marker;
    while (digits < text.size() && text.at(digits) >= u'0' && text.at(digits) <= u'9')
        ++digits;
    if (digits > marker && digits < text.size() &&
        (text.at(digits) == u'.' || text.at(digits) == u')'))
        marker = digits;
    else if (marker < text.size() && !QStringLiteral("#-+=").contains(text.at(marker)))
        marker = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)) {
            out += u' ';
            continue;
        }
        if (i == marker || markup.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace ReportText
