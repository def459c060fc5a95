#pragma once

#include <QString>

#include <utility>

// Sizes set against each other in one sentence ("its stored file is 40,960 bytes, 111 bytes
// longer than the 40,849 bytes its record gives"). Rounded figures that read the same would say
// nothing of the difference, so such a pair is written in exact bytes.
namespace ByteSizes {

// Every byte, its thousands grouped: "1 byte", "999 bytes", "40,960 bytes".
[[nodiscard]] QString exact(qint64 bytes);
// The two sizes as formatBytes writes them, or both exact when those would read the same.
[[nodiscard]] std::pair<QString, QString> apart(qint64 one, qint64 other);
// The difference between two sizes (its magnitude), as formatBytes writes it; below a
// kilobyte in exact bytes.
[[nodiscard]] QString difference(qint64 one, qint64 other);

} // namespace ByteSizes
