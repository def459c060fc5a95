#include "SQLite.h"

namespace SQLite {

QStringList deletedText(const QString &)
{
    return {};
}

} // namespace SQLite
