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

// A count, its noun and the rest of the sentence in the form that agrees with the count:
// countedAgreeing(1, "file", " was kept", " were kept") is "1 file was kept".
[[nodiscard]] inline QString countedAgreeing(qint64 count, const QString &noun,
                                             const QString &ifOne, const QString &ifMany)
{
    return counted(count, noun) + (count == 1 ? ifOne : ifMany);
}
