#pragma once

#include <QString>
#include <QtGlobal>

// A count and its noun as a status line says it: "1 file", "2 files". Counts are written
// plainly (1234, never 1,234); the ending goes unless the count is one.
[[nodiscard]] inline QString counted(qint64 count, const QString &noun,
                                     const QString &ending = QStringLiteral("s"))
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : ending);
}
