#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The five ordered security levels; the integer raw value is the case's position.
namespace PostureLevels {
Q_NAMESPACE
QML_NAMED_ELEMENT(PostureLevel)

enum class PostureLevel : int { Baseline = 0, Safe = 1, Safer = 2, Safest = 3, Extreme = 4 };
Q_ENUM_NS(PostureLevel)

} // namespace PostureLevels

using PostureLevel = PostureLevels::PostureLevel;

// "Baseline", "Safe", "Safer", "Safest", "Extreme Lockdown".
[[nodiscard]] QString postureLevelTitle(PostureLevel level);
// The symbol drawn for the level.
[[nodiscard]] QString postureLevelSymbol(PostureLevel level);
// 0 to 4 give a level; any other integer gives none.
[[nodiscard]] std::optional<PostureLevel> postureLevelFromRaw(qint64 raw);
// Every level, lowest first.
[[nodiscard]] const QList<PostureLevel> &allPostureLevels();
