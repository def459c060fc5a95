#pragma once

// The plists family: property lists, looked at before they are parsed and read within bounds.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// Property lists (XML or binary) as QVariant trees and back.
//
//   dict    <-> QVariantMap (QVariantHash is accepted when writing)
//   array   <-> QVariantList (QStringList is accepted when writing)
//   string  <-> QString
//   integer <-> qint64 (any integer type when writing; libplist keeps 64 bits, so an
//               unsigned value above the qint64 range reads back negative)
//   real    <-> double
//   boolean <-> bool
//   date    <-> QDateTime (UTC)
//   data    <-> QByteArray
//   uid     <-> Plist::Uid, the object references of keyed archives (in XML, where the
//               reference is a one-entry "CF$UID" dictionary, too)
//
// Plists are outside input: a malformed one gives an empty result, never a crash, and the work
// of a parse is bounded (see PlistShape.h): nodes and string and data bytes as expanded. A
// plist past a bound gives none as well, with the reason in why when asked (words that follow
// "can't be read" in brackets; empty for bytes that are simply no plist). A parse still takes
// a while for a large plist: never call it on the GUI thread.
namespace Plist {

// A reference to another object of a keyed archive's "$objects" array.
struct Uid
{
    quint64 value = 0;
    friend bool operator==(const Uid &, const Uid &) = default;
};

// The root of an XML or binary plist; none when the bytes are not a plist or are past a bound.
[[nodiscard]] std::optional<QVariant> parse(const QByteArray &bytes, QString *why = nullptr);

// The largest plist file read: far more than any real one.
inline constexpr qint64 maxFileBytes = qint64(128) * 1024 * 1024;

// The root of the plist file at path (a regular file, read into a buffer of its own size);
// none when it cannot be read or parsed, or is larger than maxFileBytes.
[[nodiscard]] std::optional<QVariant> readFile(const QString &path);
// The same for a path's own bytes, which need not be text (see NativePath.h).
[[nodiscard]] std::optional<QVariant> readFile(const QByteArray &nativePath);

// The plist form of a tree; empty when the tree holds a value a plist cannot carry.
[[nodiscard]] QByteArray toBinary(const QVariant &root);
[[nodiscard]] QByteArray toXml(const QVariant &root);

} // namespace Plist

Q_DECLARE_METATYPE(Plist::Uid)
