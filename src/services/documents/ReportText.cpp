#include "ReportText.h"

#include "VisibleText.h"

namespace ReportText {

namespace {

constexpr qsizetype kNameBytes = 255;

} // namespace

QString proposedFileName(const QString &stem, const QString &suffix, const QString &fallback)
{
    QString name;
    name.reserve(stem.size());
    for (const QChar c : stem) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) ||
                             u == 0x2028 || u == 0x2029;
        // A direction control would make the name read as another ("photo\u202Egpj.exe").
        name += (control || isBidiControl(u) || c == u'/' || c == u'\\') ? QChar(u'-') : c;
    }
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    name.remove(0, dots);
    if (name.trimmed().isEmpty())
        name = fallback;
    // Cut after a whole character (never inside a surrogate pair) until the name fits.
    const qsizetype room = kNameBytes - suffix.toUtf8().size();
    while (!name.isEmpty() && name.toUtf8().size() > room) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return name + suffix;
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
