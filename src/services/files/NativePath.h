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

// The path for display, the one way every screen and message shows a path or name kept as
// bytes. A path that is text reads as QFile::decodeName gives it. In one that isn't, every
// byte outside a valid UTF-8 sequence reads as U+FFFD and its two upper-case hexadecimal
// digits ("caf\xE9" reads "caf\uFFFDE9"), and so does each byte of a U+FFFD the name holds
// itself: no two paths read the same, and none reads as an escape by accident ("caf\xE9.txt",
// backslash and all, is a text name and reads as itself).
[[nodiscard]] QString shown(const QByteArray &native);

// Whether shown() gives the path's own text, which then names this file: it is text and
// holds no U+FFFD (which shown() writes out). Whatever keeps a path as shown() text keeps
// the bytes as well where this is false.
[[nodiscard]] bool readsAsItself(const QByteArray &native);

// A key that tells any two paths apart: the path as text where it is text, otherwise
// "bytes:" and its bytes in hexadecimal, which no text path reads as.
[[nodiscard]] QString key(const QByteArray &native);
// The path bytes a key() of an absolute path stands for (no absolute path reads "bytes:").
[[nodiscard]] QByteArray fromKey(const QString &key);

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

// The path as text to copy, naming this file, and nothing else, where it is pasted into any
// POSIX shell (dash, bash, zsh with its extended patterns). A path of letters, digits and
// %+,-./:@]_ (and characters beyond ASCII that show) is copied as it is; one with a single quote
// among characters that mean nothing inside double quotes goes in double quotes; any other in
// single quotes, each single quote written \' between them, and the bytes that are not text or
// don't show (controls, format characters) as "$(printf '\NNN')" (octal; a line break stays
// itself inside the quotes, where it ends no command). Each shell reads the word back as the
// path's own bytes; nothing in it runs or expands. # ~ ^ are quoted anywhere (zsh's extended
// patterns take them), and so are format characters such as direction controls.
[[nodiscard]] QString pastable(const QByteArray &native);

// What a tool that could not keep such names says of them: "1 file with a name that can't be
// shown was left out", "N files with names that can't be shown were left out".
[[nodiscard]] QString leftOutText(qsizetype count);

} // namespace NativePath
