#include "StoreAccess.h"

#include <QFileInfo>

namespace StoreAccess {

State stateOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return State::Missing;
    return info.isReadable() ? State::Readable : State::Unreadable;
}

bool hasFullDiskAccess()
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

QString unreadableText(const QString &what)
{
    if (hasFullDiskAccess())
        return QStringLiteral("Korvane can't read %1. Grant Korvane Full Disk Access in System "
                              "Settings \u25B8 Privacy & Security, then try again.")
            .arg(what);
    return QStringLiteral("Korvane isn't allowed to read %1: the file's permissions don't let "
                          "you read it.")
        .arg(what);
}

} // namespace StoreAccess
