#include "ExtentMap.h"

#include <algorithm>
#include <cerrno>

#ifdef __linux__
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#endif

namespace SecureEraser {

Ranges normalized(Ranges ranges)
{
    std::erase_if(ranges, [](const auto &r) { return r.second <= r.first; });
    std::sort(ranges.begin(), ranges.end());
    Ranges joined;
    for (const auto &range : ranges) {
        if (!joined.empty() && range.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, range.second);
        else
            joined.push_back(range);
    }
    return joined;
}

Ranges intersected(const Ranges &a, const Ranges &b)
{
    const Ranges left = normalized(a);
    const Ranges right = normalized(b);
    Ranges both;
    std::size_t j = 0;
    for (const auto &[begin, end] : left) {
        while (j < right.size() && right[j].second <= begin)
            ++j;
        for (std::size_t k = j; k < right.size() && right[k].first < end; ++k) {
            const std::uint64_t from = std::max(begin, right[k].first);
            const std::uint64_t to = std::min(end, right[k].second);
            if (from < to)
                both.emplace_back(from, to);
        }
    }
    return both;
}

Ranges without(const Ranges &a, const Ranges &b)
{
    const Ranges left = normalized(a);
    const Ranges right = normalized(b);
    Ranges rest;
    std::size_t j = 0;
    for (const auto &[begin, end] : left) {
        while (j < right.size() && right[j].second <= begin)
            ++j;
        std::uint64_t at = begin;
        for (std::size_t k = j; k < right.size() && right[k].first < end; ++k) {
            if (right[k].first > at)
                rest.emplace_back(at, right[k].first);
            at = std::max(at, right[k].second);
        }
        if (at < end)
            rest.emplace_back(at, end);
    }
    return rest;
}

std::uint64_t measure(const Ranges &ranges)
{
    std::uint64_t bytes = 0;
    for (const auto &[begin, end] : normalized(ranges))
        bytes += end - begin;
    return bytes;
}

std::pair<Ranges, Ranges> splitShared(const Ranges &ranges, const Ranges &shared)
{
    return {without(ranges, shared), intersected(ranges, shared)};
}

void RangeSet::add(const Ranges &ranges)
{
    for (auto [begin, end] : ranges) {
        if (end <= begin)
            continue;
        // Joined with every stretch it touches.
        auto at = m_ranges.upper_bound(begin);
        if (at != m_ranges.begin() && std::prev(at)->second >= begin)
            --at;
        while (at != m_ranges.end() && at->first <= end) {
            begin = std::min(begin, at->first);
            end = std::max(end, at->second);
            at = m_ranges.erase(at);
        }
        m_ranges.emplace(begin, end);
    }
}

void RangeSet::remove(const Ranges &ranges)
{
    for (const auto &[begin, end] : ranges) {
        if (end <= begin)
            continue;
        auto at = m_ranges.upper_bound(begin);
        if (at != m_ranges.begin() && std::prev(at)->second > begin)
            --at;
        while (at != m_ranges.end() && at->first < end) {
            const auto [from, to] = *at;
            at = m_ranges.erase(at);
            if (from < begin)
                m_ranges.emplace(from, begin);
            if (to > end) {
                m_ranges.emplace(end, to);
                break;
            }
        }
    }
}

Ranges RangeSet::within(const Ranges &ranges) const
{
    Ranges inside;
    for (const auto &[begin, end] : ranges) {
        auto at = m_ranges.upper_bound(begin);
        if (at != m_ranges.begin() && std::prev(at)->second > begin)
            --at;
        for (; at != m_ranges.end() && at->first < end; ++at) {
            const std::uint64_t from = std::max(begin, at->first);
            const std::uint64_t to = std::min(end, at->second);
            if (from < to)
                inside.emplace_back(from, to);
        }
    }
    return normalized(inside);
}

bool RangeSet::overlaps(std::uint64_t begin, std::uint64_t end) const
{
    auto at = m_ranges.upper_bound(begin);
    if (at != m_ranges.begin() && std::prev(at)->second > begin)
        return begin < end;
    return at != m_ranges.end() && at->first < end && begin < end;
}

namespace {

// Calls part(from, to) for each part of sorted, disjoint stretches that lies in [begin, end).
template<typename Part>
void forPartsIn(const Ranges &sorted, std::uint64_t begin, std::uint64_t end, const Part &part)
{
    auto at = std::partition_point(sorted.begin(), sorted.end(),
                                   [&](const auto &range) { return range.second <= begin; });
    for (; at != sorted.end() && at->first < end; ++at)
        part(std::max(begin, at->first), std::min(end, at->second));
}

} // namespace

ExtentPage readExtentPage(const struct fiemap &page)
{
    ExtentPage read;
#ifdef __linux__
    constexpr std::uint32_t kNotPlaced = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                                         FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_DATA_INLINE |
                                         FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_NOT_ALIGNED;
    read.next = page.fm_start;
    for (std::uint32_t i = 0; i < page.fm_mapped_extents && i < page.fm_extent_count; ++i) {
        const fiemap_extent &extent = page.fm_extents[i];
        read.last = read.last || (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        const std::uint64_t end = extent.fe_logical + extent.fe_length;
        // Only what lies from the page's start on: an extent reaching into it from before
        // was read with the page before.
        const std::uint64_t from = std::max<std::uint64_t>(extent.fe_logical, page.fm_start);
        if (end > from)
            read.extents.push_back(Extent{from, extent.fe_physical + (from - extent.fe_logical),
                                          end - from, (extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0,
                                          (extent.fe_flags & kNotPlaced) == 0});
        read.next = std::max<std::uint64_t>(read.next, end);
    }
    // No extent at all: nothing is mapped from the start on.
    read.last = read.last || page.fm_mapped_extents == 0;
#else
    (void)page;
    read.last = true;
#endif
    return read;
}

std::optional<ExtentMap> readExtents(int fd)
{
#ifdef __linux__
    constexpr std::uint32_t kPageExtents = 64;
    constexpr std::size_t kPageBytes = sizeof(fiemap) + kPageExtents * sizeof(fiemap_extent);
    std::vector<std::uint64_t> buffer(kPageBytes / sizeof(std::uint64_t) + 1);
    auto *map = reinterpret_cast<fiemap *>(buffer.data());
    ExtentMap extents;
    std::uint64_t start = 0;
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = kPageExtents;
        // Delayed writes first, so every extent has its blocks and the map is whole.
        map->fm_flags = FIEMAP_FLAG_SYNC;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        const ExtentPage read = readExtentPage(*map);
        extents.insert(extents.end(), read.extents.begin(), read.extents.end());
        if (read.last || read.next <= start)
            return extents;
        start = read.next;
    }
#else
    (void)fd;
    return std::nullopt;
#endif
}

std::vector<SharedPiece> sharedPieces(const ExtentMap &map, const Ranges &data)
{
    const Ranges sorted = normalized(data);
    std::vector<SharedPiece> pieces;
    for (const Extent &extent : map) {
        if (!extent.shared)
            continue;
        forPartsIn(sorted, extent.logical, extent.logical + extent.length,
                   [&](std::uint64_t from, std::uint64_t to) {
                       SharedPiece piece{from, to, std::nullopt};
                       if (extent.located)
                           piece.physical = extent.physical + (from - extent.logical);
                       pieces.push_back(piece);
                   });
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const SharedPiece &a, const SharedPiece &b) { return a.begin < b.begin; });
    return pieces;
}

ExtentMoves compareExtents(const ExtentMap &before, const ExtentMap &after, const Ranges &written)
{
    // Where each stretch lies now, only where that is known, in the file's order.
    ExtentMap now;
    for (const Extent &extent : after) {
        if (extent.located)
            now.push_back(extent);
    }
    std::sort(now.begin(), now.end(),
              [](const Extent &a, const Extent &b) { return a.logical < b.logical; });
    const Ranges sorted = normalized(written);
    ExtentMoves moves;
    Ranges held;
    for (const Extent &old : before) {
        if (!old.located)
            continue;
        Ranges &moved = old.shared ? moves.movedShared : moves.movedOwn;
        const auto oldPlace = [&](std::uint64_t logical) {
            return old.physical + (logical - old.logical);
        };
        forPartsIn(
            sorted, old.logical, old.logical + old.length,
            [&](std::uint64_t from, std::uint64_t to) {
                held.emplace_back(oldPlace(from), oldPlace(to));
                // A part no extent maps now, or maps to a place unknown, is not claimed
                // as written.
                std::uint64_t at = from;
                auto extent = std::partition_point(now.begin(), now.end(), [&](const Extent &e) {
                    return e.logical + e.length <= from;
                });
                for (; extent != now.end() && extent->logical < to; ++extent) {
                    const std::uint64_t partFrom = std::max(at, extent->logical);
                    const std::uint64_t partTo = std::min(to, extent->logical + extent->length);
                    if (partFrom >= partTo)
                        continue;
                    if (partFrom > at)
                        moved.emplace_back(oldPlace(at), oldPlace(partFrom));
                    const bool samePlace =
                        extent->physical + (partFrom - extent->logical) == oldPlace(partFrom);
                    (samePlace ? moves.inPlace : moved)
                        .emplace_back(oldPlace(partFrom), oldPlace(partTo));
                    at = partTo;
                }
                if (at < to)
                    moved.emplace_back(oldPlace(at), oldPlace(to));
            });
    }
    moves.inPlace = normalized(moves.inPlace);
    moves.movedShared = without(moves.movedShared, moves.inPlace);
    moves.movedOwn = without(moves.movedOwn, moves.inPlace);
    moves.held = measure(held);
    return moves;
}

void copyOnlyWhatIsWritten(int fd)
{
#if defined(__linux__) && defined(FS_IOC_FSSETXATTR) && defined(FS_XFLAG_COWEXTSIZE)
    struct statfs fs = {};
    struct fsxattr attributes = {};
    if (::fstatfs(fd, &fs) != 0 || fs.f_bsize <= 0 ||
        ::ioctl(fd, FS_IOC_FSGETXATTR, &attributes) != 0)
        return;
    const auto block = static_cast<std::uint32_t>(fs.f_bsize);
    if ((attributes.fsx_xflags & FS_XFLAG_COWEXTSIZE) != 0 && attributes.fsx_cowextsize == block)
        return;
    attributes.fsx_xflags |= FS_XFLAG_COWEXTSIZE;
    attributes.fsx_cowextsize = block;
    ::ioctl(fd, FS_IOC_FSSETXATTR, &attributes);
#else
    (void)fd;
#endif
}

Reservations dropWriteReservations(int fd, const ExtentMap &map)
{
#if defined(__linux__) && defined(FALLOC_FL_INSERT_RANGE) && defined(FALLOC_FL_COLLAPSE_RANGE)
    constexpr unsigned long kXfsMagic = 0x58465342UL;
    struct statfs fs = {};
    struct stat st = {};
    if (::fstatfs(fd, &fs) != 0 ||
        (static_cast<unsigned long>(fs.f_type) & 0xffffffffUL) != kXfsMagic || fs.f_bsize <= 0 ||
        ::fstat(fd, &st) != 0 || st.st_size <= 0)
        return Reservations::None;
    std::uint64_t mapped = 0;
    for (const Extent &extent : map)
        mapped += extent.length;
    if (std::uint64_t(st.st_blocks) * 512 <= mapped)
        return Reservations::None;
    const off_t block = off_t(fs.f_bsize);
    if (::fallocate(fd, FALLOC_FL_INSERT_RANGE, 0, block) != 0)
        return Reservations::Kept;
    // Shifted back at once: the first block is the hole just made, nothing of the file's.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::fallocate(fd, FALLOC_FL_COLLAPSE_RANGE, 0, block) == 0)
            return Reservations::Dropped;
    }
    return Reservations::Shifted;
#else
    (void)fd;
    (void)map;
    return Reservations::None;
#endif
}

} // namespace SecureEraser
