#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct fiemap;

// Where a file's data lies on the disk, as FIEMAP tells, and what an overwrite did to it: on a
// file system that shares blocks between files (reflink copies on XFS, deduplicated blocks),
// writing a shared block gives the writer a new block and leaves the old one, unwritten, to
// whatever else holds it. Comparing where the data lay before the first pass with where it
// lies after it tells which old blocks were written in place and which were left behind.
//
// Plain C++ (no Qt): the privileged helper builds it too.
namespace SecureEraser {

// Stretches of bytes, each from its first byte to the byte after its last.
using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The same stretches sorted, empty ones dropped, overlapping and touching ones joined.
[[nodiscard]] Ranges normalized(Ranges ranges);
// What lies in both, and what of a lies outside b; both answers normalized.
[[nodiscard]] Ranges intersected(const Ranges &a, const Ranges &b);
[[nodiscard]] Ranges without(const Ranges &a, const Ranges &b);
// How many bytes the stretches cover (each byte once).
[[nodiscard]] std::uint64_t measure(const Ranges &ranges);

// The stretches of ranges outside shared (a file's own blocks) and inside it (blocks another
// file shares), each in order.
[[nodiscard]] std::pair<Ranges, Ranges> splitShared(const Ranges &ranges, const Ranges &shared);

// Stretches gathered and given up one by one, kept sorted and joined, for quick questions
// about a few stretches against many.
class RangeSet
{
public:
    void add(const Ranges &ranges);
    void remove(const Ranges &ranges);
    // The parts of ranges that lie in the set, normalized.
    [[nodiscard]] Ranges within(const Ranges &ranges) const;
    [[nodiscard]] bool overlaps(std::uint64_t begin, std::uint64_t end) const;
    [[nodiscard]] bool empty() const { return m_ranges.empty(); }

private:
    std::map<std::uint64_t, std::uint64_t> m_ranges; // first byte -> byte after the last
};

// One extent of a file: its bytes from logical on lie at physical on the disk.
struct Extent
{
    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    std::uint64_t length = 0;
    // Another file (or another part of this one) holds the same blocks.
    bool shared = false;
    // physical is a place on the disk (not an inline, encoded or not yet placed extent).
    bool located = true;
};
using ExtentMap = std::vector<Extent>;

// One page of the extents FIEMAP reported: the extents (from the page's start on), whether the
// file's last extent was among them, and where the next page starts.
struct ExtentPage
{
    ExtentMap extents;
    bool last = false;
    std::uint64_t next = 0;
};
[[nodiscard]] ExtentPage readExtentPage(const struct fiemap &page);

// The open file's extents, its delayed writes placed first; none where the file system keeps
// no extent map (tmpfs and the like share no blocks and write in place).
[[nodiscard]] std::optional<ExtentMap> readExtents(int fd);

// The logical stretches of a file's data that lie in shared extents, one piece per extent
// (two pieces of one file may lie in the same blocks), in the file's order, each with where
// it lay.
struct SharedPiece
{
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::optional<std::uint64_t> physical;
};
[[nodiscard]] std::vector<SharedPiece> sharedPieces(const ExtentMap &map, const Ranges &data);

// What one pass over the written stretches did to the blocks the data lay in before it: the
// old blocks written where they lay, the old blocks the file was moved off (those it shared,
// and those of its own the file system moved it off all the same), each as stretches of the
// disk, and how many bytes of the disk its data lay in. A block written in place is taken out
// of the moved ones: two pieces of one file sharing a block move once and are written there
// once. Extents whose place is unknown are left out of every answer.
struct ExtentMoves
{
    Ranges inPlace;
    Ranges movedShared;
    Ranges movedOwn;
    std::uint64_t held = 0;
};
[[nodiscard]] ExtentMoves compareExtents(const ExtentMap &before, const ExtentMap &after,
                                         const Ranges &written);

// Asks the file system to copy no more than the block written when a shared block is written
// (XFS otherwise reserves new blocks for a whole stretch around it, and later writes to other
// blocks of that stretch, shared with the same file or its own, are moved there too instead of
// landing where the old data lies). Nothing happens where the file system has no such hint.
void copyOnlyWhatIsWritten(int fd);

// What dropWriteReservations did.
enum class Reservations : std::uint8_t {
    None,    // none to drop (not XFS, or nothing is reserved beyond the extents)
    Dropped, // dropped; the data lies where it lay, at the same offsets
    Kept,    // could not be dropped; the file is as it was
    Shifted, // dropped, but the file could not be shifted back: its data now lies one block
             // further on (the extents and data stretches must be read again)
};

// XFS keeps copy-on-write reservations from earlier writes to blocks a file shared (a reflink
// copy changed in place reserves the stretch around what was written), and a later write into
// a reserved stretch goes to the reserved blocks even where the old ones are no longer shared:
// the old data is then left, unwritten, in the free space. A file whose allocated blocks
// exceed what its extents map (map, read just before) may hold such reservations; shifting its
// data up one block and back (insert range, collapse range) makes XFS drop them, and leaves
// every extent where it lay. Elsewhere nothing is done.
[[nodiscard]] Reservations dropWriteReservations(int fd, const ExtentMap &map);

} // namespace SecureEraser
