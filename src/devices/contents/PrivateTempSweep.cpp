#include "PrivateTempSweep.h"

#include "PrivateTemp.h"

#include <QDir>

int sweepPrivateTempCopies()
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("vx*")}, QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1String("vx")) && removePrivateTempItem(folder + u'/' + name))
            ++removed;
    }
    return removed;
}
