#pragma once

#include <QStringList>

class QQuickItem;

// What a screen hands its text items, held against the rule for outside text: cut to what a
// cell can show before it reaches a text item (a text item lays out all it is given), and
// every control character marked (VisibleText) rather than acting.
namespace DrawnText {

// The longest line a screen may draw, in code points: twice the longest cut a screen makes
// (a message bubble's, 2,000), room for the sentence around a cut value.
inline constexpr qsizetype kLongestLine = 4000;
// The most lines one text item may hold: twice the most a screen shows in one (the crash
// reports, 25 files of 30 lines and their headings).
inline constexpr qsizetype kMostLines = 1600;

// The faults of every text item (Text, TextEdit, TextInput) under root that is shown or
// holds its place: a line longer than kLongestLine, more lines than kMostLines, or an unmarked
// control character. Line breaks and tabs are allowed only where the item wraps its lines (a
// message, a log): a label that shows one line shows a name's line breaks marked. And a text
// item that lays its text out as markup (rich or Markdown text, or automatic text that reads
// as markup) is a fault: outside text is drawn as written.
[[nodiscard]] QStringList faults(QQuickItem *root, const QString &where);

} // namespace DrawnText
