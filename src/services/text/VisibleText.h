#pragma once

// The text family: text and numbers from outside, as they are read, cut, counted and shown.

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

// Outside text as a one-line label shows it: cut (shownPart), then its line breaks, control
// and direction characters marked (visibleText), so a label neither lays out a megabyte nor
// reads as another, shorter or reordered text.
[[nodiscard]] QString shownLabel(QStringView text, qsizetype codePoints = kShownCodePoints);
// The cut of outside text inside a sentence (a status line), which must stay readable.
inline constexpr qsizetype kShownInSentence = 80;

// Outside text of many lines (a message, a log) as a text item may be given it: its line
// breaks and tabs stay, every other control character and every direction control is marked
// as visibleText marks them, so no line reads reordered or rings, clears or hides.
[[nodiscard]] QString visibleBody(QStringView text);
// Outside text of many lines as a text item that wraps may be given it: its first
// kShownBodyLines lines and kShownBodyCodePoints code points (shownPart), line breaks and tabs
// kept, every other control and direction character marked (visibleBody). Room for the longest
// explanation the app writes; a message or a log cuts tighter where it is shown.
inline constexpr qsizetype kShownBodyCodePoints = 2000;
inline constexpr qsizetype kShownBodyLines = 100;
[[nodiscard]] QString shownBody(QStringView text);
// The last `count` of a log's lines as a text item that wraps may be given them: each cut to
// codePoints and marked as a label marks it, joined by line feeds, after a first line saying
// how many earlier lines are left out when any are.
inline constexpr qsizetype kShownLogLines = 400;
[[nodiscard]] QString shownLastLines(const QStringList &lines, qsizetype count = kShownLogLines,
                                     qsizetype codePoints = kShownCodePoints);
// Each line of text cut to codePoints (as shownPart cuts): a line of a megabyte in a log lays
// out no more than any other.
[[nodiscard]] QString shownLines(QStringView text, qsizetype codePoints = kShownCodePoints);
