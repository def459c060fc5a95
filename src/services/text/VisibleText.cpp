#include "VisibleText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

int visibleLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isBidiControl(char32_t code)
{
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0x200E || code == 0x200F || code == 0x061C;
}

namespace {

bool isBodyBreak(char16_t u)
{
    return u == u'\n' || u == u'\r' || u == u'\t' || u == 0x2028 || u == 0x2029 || u == 0x85;
}

QString marked(QStringView text, bool keepBreaks)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (keepBreaks && isBodyBreak(u))
            out += c;
        else if (isBidiControl(u))
            out += QStringLiteral("[U+") +
                   QString::number(u, 16).toUpper().rightJustified(4, u'0') + u']';
        else if (u < 0x20)
            out += QChar(char16_t(0x2400 + u)); // the control pictures: ␀ … ␊ …
        else if (u == 0x7f)
            out += QChar(char16_t(0x2421)); // ␡
        else if (u == 0x2028 || u == 0x2029 || u == 0x85)
            out += QChar(char16_t(0x2424)); // ␤
        else
            out += c;
    }
    return out;
}

} // namespace

QString visibleText(const QString &text)
{
    return marked(text, false);
}

QString visibleBody(QStringView text)
{
    return marked(text, true);
}

QString shownLines(QStringView text, qsizetype codePoints)
{
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), qsizetype(1) << 20));
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        out += shownPart(text.sliced(start, end - start), codePoints);
        if (end < text.size())
            out += u'\n';
        start = end + 1;
    }
    return out;
}

qsizetype codePointsEnd(QStringView text, qsizetype codePoints)
{
    // A code point takes one or two UTF-16 units: a text no longer than the limit in units
    // is within it in code points too.
    if (text.size() <= codePoints)
        return text.size();
    qsizetype end = 0;
    for (qsizetype counted = 0; end < text.size() && counted < codePoints; ++counted) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return end;
}

QString shownPart(QStringView text, qsizetype codePoints)
{
    const qsizetype end = codePointsEnd(text, codePoints);
    if (end >= text.size())
        return text.toString();
    return text.first(end).toString() + u'\u2026';
}

QString shownPart(const QString &text, qsizetype codePoints)
{
    // Most texts are short: those are handed on without a copy.
    if (text.size() <= codePoints)
        return text;
    return shownPart(QStringView(text), codePoints);
}

QString shownPart(QStringView text, qsizetype codePoints, qsizetype lines)
{
    qsizetype end = codePointsEnd(text, codePoints);
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text[i].unicode();
        const bool lineBreak = c == u'\n' || c == 0x2028 || c == 0x2029 ||
                               (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'));
        // A break that ends the text leaves nothing out.
        if (lineBreak && ++breaks >= lines && i + 1 < text.size()) {
            end = c == u'\n' && i > 0 && text[i - 1] == u'\r' ? i - 1 : i;
            break;
        }
    }
    if (end >= text.size())
        return text.toString();
    return text.first(end).toString() + u'\u2026';
}

QStringList shownParts(const QStringList &texts, qsizetype codePoints)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString &text : texts)
        out.append(shownPart(text, codePoints));
    return out;
}

QString shownLabel(QStringView text, qsizetype codePoints)
{
    return visibleText(shownPart(text, codePoints));
}

QString shownBody(QStringView text)
{
    return visibleBody(shownPart(text, kShownBodyCodePoints, kShownBodyLines));
}

QString shownLastLines(const QStringList &lines, qsizetype count, qsizetype codePoints)
{
    const qsizetype first = std::max<qsizetype>(0, lines.size() - count);
    QStringList shown;
    shown.reserve(lines.size() - first + 1);
    if (first > 0)
        shown << (first == 1 ? QStringLiteral("… 1 earlier line is not shown")
                             : QStringLiteral("… %1 earlier lines are not shown").arg(first));
    for (qsizetype i = first; i < lines.size(); ++i)
        shown << shownLabel(lines.at(i), codePoints);
    return shown.join(u'\n');
}
