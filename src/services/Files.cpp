#include "Files.h"

#include <QtConcurrent>

QFuture<void> moveToTrash(const QString &)
{
    return QtFuture::makeReadyFuture();
}

qint64 diskUsageBytes(const QString &)
{
    return 0;
}

QString lastUsedLabel(const std::optional<QDateTime> &)
{
    return {};
}

std::optional<QDateTime> modificationDate(const QString &)
{
    return std::nullopt;
}

QString prettyPath(const QString &path)
{
    return path;
}

QString trashFolder()
{
    return {};
}

QString ByteFormatter::string(qint64 bytes) const
{
    return QString::number(bytes);
}

const ByteFormatter &sharedByteFormatter()
{
    static const ByteFormatter formatter;
    return formatter;
}

QString formatBytes(qint64 bytes)
{
    return sharedByteFormatter().string(bytes);
}
