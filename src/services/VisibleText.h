#pragma once

#include <QString>

// The number of characters as the user sees them (grapheme clusters), not UTF-16 code units:
// "é" written as e and a combining accent is one, and so is an emoji made of several code
// points.
[[nodiscard]] int visibleLength(const QString &text);

// A name for a one-line label: line breaks, tabs and other control characters, which a file
// name may hold, are shown as visible symbols (U+2400 block) instead of breaking the line or
// vanishing, so the label never reads as a different, shorter name.
[[nodiscard]] QString visibleText(const QString &text);
