#include "BackupCrypto.h"

#include <QStringList>

namespace BackupCrypto {
namespace {

bool startsWith(QByteArrayView head, qsizetype at, QByteArrayView magic)
{
    return head.size() >= at + magic.size() && head.sliced(at, magic.size()) == magic;
}

// The ISO media brand (bytes 8 to 11) in lower case; none when a byte is not ASCII.
std::optional<QString> brand(QByteArrayView head)
{
    const QByteArrayView bytes = head.sliced(8, 4);
    for (const char c : bytes)
        if (quint8(c) > 127)
            return std::nullopt;
    return QString::fromLatin1(bytes).toLower();
}

bool isIsoMedia(QByteArrayView head)
{
    return startsWith(head, 4, "ftyp");
}

bool isWebP(QByteArrayView head)
{
    return startsWith(head, 0, "RIFF") && startsWith(head, 8, "WEBP");
}

} // namespace

bool isImage(QByteArrayView head)
{
    if (head.size() < 12)
        return false;
    head = head.first(std::min<qsizetype>(16, head.size()));
    if (startsWith(head, 0, "\xFF\xD8\xFF") || startsWith(head, 0, "BM") ||
        startsWith(head, 0, "GIF") || isWebP(head) || startsWith(head, 0, "\x89PNG"))
        return true;
    if (!isIsoMedia(head))
        return false;
    static const QStringList imageBrands = {QStringLiteral("heic"), QStringLiteral("heix"),
                                            QStringLiteral("mif1"), QStringLiteral("heif"),
                                            QStringLiteral("avif"), QStringLiteral("hevc")};
    const auto b = brand(head);
    return b && imageBrands.contains(*b);
}

std::optional<QString> fileExtension(QByteArrayView head)
{
    if (head.size() < 12)
        return std::nullopt;
    head = head.first(std::min<qsizetype>(16, head.size()));
    if (startsWith(head, 0, "BM"))
        return QStringLiteral("bmp");
    if (startsWith(head, 0, "GIF"))
        return QStringLiteral("gif");
    if (isWebP(head))
        return QStringLiteral("webp");
    if (startsWith(head, 0, "\x89PNG"))
        return QStringLiteral("png");
    if (startsWith(head, 0, "\xFF\xD8"))
        return QStringLiteral("jpg");
    if (isIsoMedia(head)) {
        const auto b = brand(head);
        if (b && (b->startsWith(QLatin1String("hei")) || *b == QLatin1String("mif1")))
            return QStringLiteral("heic");
        if (b && *b == QLatin1String("avif"))
            return QStringLiteral("avif");
        if (b && b->startsWith(QLatin1String("qt")))
            return QStringLiteral("mov");
        return QStringLiteral("mp4");
    }
    if (startsWith(head, 0, "ID3"))
        return QStringLiteral("mp3");
    if (startsWith(head, 0, "%PDF"))
        return QStringLiteral("pdf");
    return std::nullopt;
}

} // namespace BackupCrypto
