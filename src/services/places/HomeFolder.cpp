#include "HomeFolder.h"

#include <QDir>

QString homeFolder()
{
    return QDir::homePath();
}
