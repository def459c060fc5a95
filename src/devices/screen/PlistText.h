#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// A property list as indented plain text, for the property-list viewer.

// The text the viewer shows for a file's bytes: the plist printed by prettyPlist when the
// bytes are a plist (XML or binary), else the bytes as UTF-8 text (cut like a plist's, with
// "\n…"), else "Not a readable property list.". Any thread.
[[nodiscard]] QString plistText(const QByteArray &bytes);

// A decoded plist value at an indentation level (two spaces each): a dictionary's keys in
// code point order, each on its own line followed by a colon and its value one level deeper;
// an array's elements as "[index]" lines the same way; data as "‹n bytes›"; anything else as
// its plain text. Blocks are joined by line feeds, with none at the end. Nesting deeper than
// any real plist is cut with "…", and so is text past a few million characters.
[[nodiscard]] QString prettyPlist(const QVariant &value, int indent = 0);

// The start of what plistText shows for bytes, found without reading them all, so a long file
// shows its first screenful at once: for more bytes than a screenful holds that are no plist
// by their first bytes (neither the binary nor the XML form), the text of at most the first
// lines lines of them. None for a plist, for bytes few enough to show whole at once, and when
// those first bytes are no text. Any thread.
[[nodiscard]] std::optional<QString> plistTextStart(const QByteArray &bytes, int lines);
