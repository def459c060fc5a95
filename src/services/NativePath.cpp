#include "NativePath.h"

#include "VisibleText.h"

namespace {

// The length of the valid UTF-8 sequence at bytes[i], or 0 when none starts there.
int utf8SequenceAt(const QByteArray &bytes, qsizetype i)
{
    const auto byte = [&](qsizetype k) { return uchar(bytes.at(k)); };
    const uchar lead = byte(i);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uint min = 0;
    uint code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        min = 0x80;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        min = 0x800;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        min = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar next = byte(i + k);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

} // namespace

QByteArray nativePathOfUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QUrl urlOfNativePath(const QByteArray &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

QString visiblePath(const QByteArray &path)
{
    QString out;
    out.reserve(path.size());
    qsizetype i = 0;
    while (i < path.size()) {
        const int length = utf8SequenceAt(path, i);
        if (length == 0) {
            out += QStringLiteral("\\x") +
                   QString::number(uint(uchar(path.at(i))), 16).rightJustified(2, u'0').toUpper();
            ++i;
            continue;
        }
        out += QString::fromUtf8(path.constData() + i, length);
        i += length;
    }
    return visibleText(out);
}
