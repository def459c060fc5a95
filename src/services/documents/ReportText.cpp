#include "ReportText.h"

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
        name += (control || c == u'/' || c == u'\\') ? QChar(u'-') : c;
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
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)) {
            out += u' ';
            continue;
        }
        if (markup.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace ReportText
