#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A look at plist bytes before libplist parses them. libplist recurses once per nesting
// level (and again when it frees the tree), asserts on a NUL inside a binary dictionary key,
// and copies every shared object of a binary plist once per reference; bytes that would make
// it do any of that harmfully are refused here, with loops and bounded memory only.
namespace PlistShape {

// Deeper than any real plist; the parser's own limit.
inline constexpr int kMaxDepth = 256;
// Nodes of the parsed tree, a shared binary object counted once per reference (libplist
// copies it for each). A parse costs a few microseconds and a few hundred bytes a node (a
// 134-byte file of 3.1 million nodes took 17 s and 628 MB), so this keeps one parse well under
// a second and a hundred megabytes, and is still far more than real plists hold (a backup's
// Info.plist with hundreds of apps has a few thousand).
inline constexpr qint64 kMaxNodes = qint64(1) << 18;
// Elements of an XML plist, each a node of the tree. XML shares nothing, so only a large file
// holds many, and a long list written by a real program may: twice the binary bound, still
// under half a second (18 MB of XML holding 2.6 million elements took 2.4 s and 475 MB).
inline constexpr qint64 kMaxXmlElements = kMaxNodes * 2;
// Bytes of strings and data a binary plist may expand to beyond its own size, a shared object
// counted once per reference. Writers share equal strings, so a real plist expands a little;
// a few hundred kilobytes naming one 16 KiB string 250,000 times came to 4 GB.
inline constexpr qint64 kMaxExpandedBytes = qint64(32) * 1024 * 1024;

// What the look found.
enum class Verdict {
    Readable,        // libplist may be given the bytes (they may still be no plist)
    Malformed,       // a binary structure that can't be followed
    TooDeep,         // nested deeper than kMaxDepth
    TooManyNodes,    // more than kMaxNodes as expanded
    TooManyElements, // XML of more than kMaxXmlElements
    TooManyBytes,    // strings and data past the file's size and kMaxExpandedBytes as expanded
    HoldsItself,     // a binary object that contains itself
    // XML that declares entities: a property list never does, and entities that expand to
    // others (a "billion laughs") grow without bound as they are read.
    DeclaresEntities,
};

// Why bytes with that verdict can't be read, as words that follow "can't be read" in
// brackets ("nested more than 256 levels deep"); empty for Readable and Malformed, which need
// no more than that. size is the size of the bytes looked at (the bytes bound grows with it).
[[nodiscard]] QString reason(Verdict verdict, qint64 size);

// The bytes libplist can be given for these, or none (with the verdict in why). A binary
// plist is followed object by object; an XML one is measured by its elements (nesting and
// count); anything else is passed on for libplist to judge. Acceptable bytes come back as they
// are, except a binary plist whose dictionary keys hold NUL characters (valid in the format,
// but libplist can't take them): each such character is made U+FFFD, which is how the key
// then reads.
[[nodiscard]] std::optional<QByteArray> readable(const QByteArray &bytes, Verdict *why = nullptr);

} // namespace PlistShape
