#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// File names as the file system stores them. A Linux name is any bytes but "/" and NUL and
// need not be UTF-8; a QString made from one that isn't holds U+FFFD where the bad bytes
// were, and that text turned back into bytes names a different file (a look-alike) or none.
// So a path that doesn't survive the trip through QString is kept as its bytes for whatever
// acts on it, and only shown as text.
namespace NativePath {

// Whether the bytes come back unchanged through QString: then the text names the same file.
[[nodiscard]] bool isText(const QByteArray &native);

// The path for display. A path that is text reads as QFile::decodeName gives it. In one that
// isn't, every byte outside a valid UTF-8 sequence reads "\xFF" (two upper-case hexadecimal
// digits) and each backslash "\\", so two different paths never read the same.
[[nodiscard]] QString shown(const QByteArray &native);

// The names in a folder as the file system lists them, each its own bytes ("." and ".." left
// out); empty when the folder can't be read. folder may be a link to a folder; whether to go
// into the entries is the caller's choice.
[[nodiscard]] QList<QByteArray> namesIn(const QByteArray &folder);

// The path for a label on one line: as shown(), with line breaks and other control
// characters as visible marks, so a name never breaks its line or forges another.
[[nodiscard]] QString visible(const QByteArray &native);

// The bytes of a local file URL's path, percent escapes undone (a dropped or chosen file's
// URL carries every byte of its name this way); empty for a URL that is not a local file.
[[nodiscard]] QByteArray fromUrl(const QUrl &url);

// A local file URL for path bytes, every byte kept.
[[nodiscard]] QUrl toUrl(const QByteArray &native);

} // namespace NativePath
