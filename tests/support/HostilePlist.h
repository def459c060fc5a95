#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Property lists crafted to break a careless reader: each is what an attacker could place in
// a backup folder. Built here byte by byte, so no writer's own checks get in the way.
namespace HostilePlist {

// A binary dictionary whose one key, a UTF-16 string, holds U+0000 ("a", NUL: true).
[[nodiscard]] QByteArray nulInBinaryKey();
// A binary dictionary of two one-byte-string keys told apart by a NUL: "k" (true) and "k",
// NUL, "x" (false).
[[nodiscard]] QByteArray nulInAsciiKeys();
// A binary plist of depth arrays, each holding the next.
[[nodiscard]] QByteArray deepBinary(int depth);
// An XML plist of depth nested arrays, with or without its closing tags.
[[nodiscard]] QByteArray deepXml(int depth, bool closed);
// A binary array that holds itself.
[[nodiscard]] QByteArray selfContainingBinary();
// A binary plist of levels arrays, each holding the next one twice: a few hundred bytes
// that expand to 2^levels nodes.
[[nodiscard]] QByteArray sharedBlowup(int levels);
// A binary backup Info.plist ("Device Name" deviceName, a Latin-1 text, and "Product Version"
// "17.0") whose "pad" array names one string, or data object, of bytes bytes references
// times: a small file that expands to references x bytes.
[[nodiscard]] QByteArray sharedBytes(const QString &deviceName, int references, int bytes,
                                     bool data = false);

// An XML backup Info.plist of about bytes: an "Applications" dictionary of many small
// entries (as a phone with hundreds of apps makes, only far larger) and then texts, in key
// order, as the backup's writer puts them.
[[nodiscard]] QByteArray largeXmlInfo(qint64 bytes, const QList<QPair<QString, QString>> &texts);

} // namespace HostilePlist
