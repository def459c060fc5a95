#pragma once

#include <QMetaType>
#include <QtQml/qqmlregistration.h>

// The five ordered security levels; the integer raw value is the case's position.
namespace PostureLevels {
Q_NAMESPACE
QML_NAMED_ELEMENT(PostureLevel)

enum class PostureLevel : int { Baseline = 0, Safe = 1, Safer = 2, Safest = 3, Extreme = 4 };
Q_ENUM_NS(PostureLevel)

} // namespace PostureLevels

using PostureLevel = PostureLevels::PostureLevel;
