#include "SaveFolder.h"

#include "HomeFolder.h"

#include <QFileInfo>

QString saveFolder()
{
    const QString documents = homeFolder() + QStringLiteral("/Documents");
    return QFileInfo(documents).isDir() ? documents : homeFolder();
}

QUrl proposedSaveFile(const QString &fileName)
{
    return QUrl::fromLocalFile(saveFolder() + QLatin1Char('/') + fileName);
}
