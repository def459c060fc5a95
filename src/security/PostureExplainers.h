#pragma once

#include "PostureControl.h"

#include <QHash>
#include <QSet>
#include <QString>

// The long explanation of every catalogue control, keyed by control id. Built once on first
// use (thread-safe) and only read afterwards.
[[nodiscard]] const QHash<QString, PostureExplainer> &postureExplainers();

// The controls whose explanation the user must accept before a level switches them on.
[[nodiscard]] const QSet<QString> &postureUnderstandingIDs();
