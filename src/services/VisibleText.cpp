#include "VisibleText.h"

#include <QTextBoundaryFinder>

int visibleLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString visibleText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20)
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
