#pragma once

#include <QString>
#include <QStringList>

// What the app searches read: folder entries, a tool's output lines and text files. Every
// one of them treats what it can't read as empty, so a search goes on with its next step.
namespace SearchSources {

// The entries of a folder one level deep, as full paths, in the order the file system gives
// them; hidden ones only when asked. Empty when the folder can't be listed. A name that is
// not text is left out, since as text it would name a look-alike or nothing; leftOut, when
// given, gets such names (the bytes of the name alone). The folder is opened with no link
// followed below its root (see LinkFreePath.h): with a link, a file or a mount in its place or
// on the way nothing is listed, and refused (when given) says why.
[[nodiscard]] QStringList entriesOf(const QString &folder, bool hidden,
                                    QList<QByteArray> *leftOut = nullptr,
                                    QString *refused = nullptr);

// The non-empty lines of a tool's output, a trailing carriage return dropped; at most limit
// lines when limit is positive.
[[nodiscard]] QStringList outputLines(const QString &output, int limit = -1);

// The pieces of a comma-separated answer, trimmed, empty ones dropped.
[[nodiscard]] QStringList commaList(const QString &output);

// A regular file's whole content as UTF-8; empty when it can't be read or isn't UTF-8 (a
// binary property list, say), so such a file is judged by its name alone.
[[nodiscard]] QString utf8Text(const QString &path);
// The same for a path's own bytes, which need not be text.
[[nodiscard]] QString utf8Text(const QByteArray &nativePath);

} // namespace SearchSources
