#include "TypedPath.h"

#include <QList>

namespace TypedPath {

QList<QByteArray> components(const QByteArray &absolute)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts;
}

QByteArray cleaned(const QByteArray &absolute)
{
    QByteArray path;
    for (const QByteArray &part : components(absolute))
        path += '/' + part;
    return path.isEmpty() ? QByteArray("/") : path;
}

QByteArray resolve(const QByteArray &typed, const QByteArray &shown, const QByteArray &home)
{
    if (typed.startsWith('/'))
        return cleaned(typed);
    // "~name" is a name like any other here: a file may be called so.
    if (typed == "~" || typed.startsWith("~/"))
        return cleaned(home + '/' + typed.mid(1));
    return cleaned(shown + '/' + typed);
}

} // namespace TypedPath
