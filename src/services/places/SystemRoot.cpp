#include "SystemRoot.h"

#include <QDir>

QString systemRoot()
{
    const QString root = qEnvironmentVariable(kSystemRootVariable);
    if (root.isEmpty())
        return {};
    // "/" and a root ending in a slash name the same folders as the machine's own.
    const QString clean = QDir::cleanPath(root);
    return clean == u"/" ? QString() : clean;
}

QString systemRootPath(const QString &absolute)
{
    const QString root = systemRoot();
    if (root.isEmpty() || !absolute.startsWith(u'/'))
        return absolute;
    return root + absolute;
}
