#pragma once

#include <QString>
#include <QStringList>

// The number of characters as the user sees them (grapheme clusters), not UTF-16 code units:
// "é" written as e and a combining accent is one, and so is an emoji made of several code
// points.
[[nodiscard]] int visibleLength(const QString &text);

// The invisible characters that reorder the text around them (embeddings, overrides,
// isolates and the direction marks: U+202A-U+202E, U+2066-U+2069, U+200E, U+200F, U+061C):
// "photo\u202Egpj.exe" reads as "photoexe.jpg".
[[nodiscard]] bool isBidiControl(char32_t code);

// A name for a one-line label: line breaks, tabs and other control characters, which a file
// name may hold, are shown as visible symbols (U+2400 block) instead of breaking the line or
// vanishing, and the direction controls as "[U+202E]", so the label never reads as a
// different, shorter or reordered name.
[[nodiscard]] QString visibleText(const QString &text);

// Outside text (a database cell, a message, a line of a file) as a text item may be given it:
// at most codePoints code points, never half a surrogate pair, followed by "…" when anything
// was left out. A text item lays out everything it is given, so a cell of a few megabytes
// would hold the window for minutes; the whole value stays with its owner for copying.
inline constexpr qsizetype kShownCodePoints = 400;
[[nodiscard]] QString shownPart(const QString &text, qsizetype codePoints = kShownCodePoints);
[[nodiscard]] QString shownPart(QStringView text, qsizetype codePoints = kShownCodePoints);
// Where such a cut ends: the number of UTF-16 units of the first codePoints code points.
[[nodiscard]] qsizetype codePointsEnd(QStringView text, qsizetype codePoints);
// The same for a text of many lines (a message): cut also after its first `lines` lines, so
// thousands of short lines make no item thousands of lines tall.
[[nodiscard]] QString shownPart(QStringView text, qsizetype codePoints, qsizetype lines);
[[nodiscard]] QStringList shownParts(const QStringList &texts,
                                     qsizetype codePoints = kShownCodePoints);
