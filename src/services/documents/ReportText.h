#pragma once

// The documents family: what the app writes for the user to keep: reports, PDFs, cards, events.

#include <QString>

// Outside text (an app's name, a search, a table's title) put into what the app writes for the
// user: the name a save dialog proposes, and a Markdown report.
namespace ReportText {

// The file name a save dialog proposes for stem + suffix, where stem comes from outside text:
// always one name in the folder the dialog opens, never a path. A "/", a backslash and every
// control character and every direction control (which would make the name read as another)
// become "-", leading dots go (no hidden file, no ".."), and the stem is cut,
// after a whole character, so that the name fits in a file name's 255 bytes. An empty stem
// gives fallback.
[[nodiscard]] QString proposedFileName(const QString &stem, const QString &suffix,
                                       const QString &fallback = QStringLiteral("report"));

// Outside text as plain text in Markdown: the characters that start markup (emphasis, code,
// links, images, inline HTML, tables) are escaped with a backslash, and so is the marker of a
// heading, list item or underline it starts with ("#", "- ", "1. "); a line break becomes a
// space, so the text can start no heading, list or block of its own.
[[nodiscard]] QString markdownEscaped(const QString &text);

} // namespace ReportText
