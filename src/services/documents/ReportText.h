#pragma once

// The documents family: what the app writes for the user to keep: reports, PDFs, cards, events.

#include <QString>

// Outside text (an app's name, a search, a table's title) put into what the app writes for the
// user: the name a save dialog proposes, and a Markdown report.
namespace ReportText {

// The file name a save dialog proposes for stem + suffix, where stem comes from outside text:
// always one name in the folder the dialog opens, never a path, and one the chooser takes as
// it is. A "/", a backslash, every control character, every direction control (which would
// make the name read as another), U+FFFD (the chooser's mark of a name shown escaped) and a
// surrogate without its pair become "-", leading dots go (no hidden file, no ".."), and the
// stem is cut, after a whole character, so that the name fits in a file name's 255 bytes. An
// empty stem gives fallback.
[[nodiscard]] QString proposedFileName(const QString &stem, const QString &suffix,
                                       const QString &fallback = QStringLiteral("report"));

// A whole name from outside text (a file's own name, a name a tool proposes) made such a name
// the same way, its blanks at either end gone, and cut to fit in bytes with its ending (up to
// 16 characters from its last dot) kept. Nothing left, or "~" alone, gives fallback. A name
// that is already such a name comes back as it is.
[[nodiscard]] QString proposedName(const QString &name,
                                   const QString &fallback = QStringLiteral("file"),
                                   qsizetype bytes = 255);

// Outside text as plain text in Markdown: the characters that start markup (emphasis, code,
// links, images, inline HTML, tables) are escaped with a backslash, and so is the marker of a
// heading, list item or underline it starts with ("#", "- ", "1. "); a line break becomes a
// space, so the text can start no heading, list or block of its own.
[[nodiscard]] QString markdownEscaped(const QString &text);

} // namespace ReportText
