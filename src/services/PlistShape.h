#pragma once

#include <QByteArray>
#include <QByteArrayView>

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
// 134-byte file of 3.1 million nodes took 17 s and 628 MB), so this keeps one parse well
// under a second and a hundred megabytes, and is still far more than real plists hold (a
// backup's Info.plist with hundreds of apps has a few thousand).
inline constexpr qint64 kMaxNodes = qint64(1) << 18;

// Whether libplist can be given these bytes: false for a binary plist nested deeper than
// kMaxDepth, whose objects refer to each other in a loop, whose tree would exceed kMaxNodes,
// that has a NUL in a dictionary key or whose structure cannot be followed; false for an XML
// plist whose tags nest deeper than kMaxDepth. True for anything else (libplist judges it).
[[nodiscard]] bool acceptable(QByteArrayView bytes);

// The bytes libplist can be given for these, or none: acceptable ones as they are, and a
// binary plist whose dictionary keys hold NUL characters (valid in the format, but libplist
// can't take them) with each such character made U+FFFD, which is how the key then reads.
[[nodiscard]] std::optional<QByteArray> readable(const QByteArray &bytes);

} // namespace PlistShape
