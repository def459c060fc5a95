#include "CarveSqlitePages.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace CarveSqlitePages {

namespace {

quint16 bigEndian16(const unsigned char *p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 bigEndian32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

bool isTreePage(unsigned char type)
{
    return type == 0x02 || type == 0x05 || type == 0x0A || type == 0x0D;
}

// The page that holds the locking bytes at 1 GiB: never used, whatever it holds.
qint64 lockPage(const CarvePageGrid &grid)
{
    return (qint64(1) << 30) / grid.pageSize + 1;
}

// Whether page number is a pointer-map page of an auto-vacuum database: the second page, and
// one every so many pages after it (the locking page pushes one on).
bool isPointerMap(const CarvePageGrid &grid, qint64 number)
{
    if (!grid.pointerMaps || number < 2)
        return false;
    const qint64 every = grid.usable / 5 + 1;
    const qint64 map = (number - 2) / every * every + 2;
    return number == (map == lockPage(grid) ? map + 1 : map);
}

// A b-tree page's header (at offset h of the page: 100 on the first page) fits the page.
bool treeHeaderFits(const unsigned char *page, qint64 h, qint64 usable)
{
    const unsigned char type = page[h];
    const qint64 header = (type == 0x02 || type == 0x05) ? 12 : 8;
    const qint64 freeblock = bigEndian16(page + h + 1);
    const qint64 cells = bigEndian16(page + h + 3);
    const qint64 content = bigEndian16(page + h + 5) == 0 ? 65536 : bigEndian16(page + h + 5);
    return (freeblock == 0 || (freeblock >= h + header && freeblock < usable)) &&
           content >= h + header + 2 * cells && content <= usable && page[h + 7] <= 60;
}

// A varint of at most nine bytes from at, within room: its value, at moved past it; -1 when it
// runs past room.
qint64 varint(const unsigned char *cell, qint64 &at, qint64 room)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= room)
            return -1;
        const unsigned char byte = cell[at++];
        if (i == 8)
            return qint64((value << 8) | byte);
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return qint64(value & 0x7FFFFFFFFFFFFFFF);
    }
    return -1;
}

struct Chain
{
    qint64 first = 0;
    qint64 pages = 0;
};

// Reads a b-tree page's cells: each must lie within the page, name pages of the database, and
// a value too long for the page begins an overflow chain (listed, with the pages it needs).
bool readTreePage(const unsigned char *page, qint64 h, const CarvePageGrid &grid,
                  std::vector<Chain> &chains, qint64 &demand)
{
    const qint64 usable = grid.usable;
    const unsigned char type = page[h];
    const bool interior = type == 0x02 || type == 0x05;
    const qint64 header = interior ? 12 : 8;
    if (!treeHeaderFits(page, h, usable))
        return false;
    const qint64 cells = bigEndian16(page + h + 3);
    const qint64 content = bigEndian16(page + h + 5) == 0 ? 65536 : bigEndian16(page + h + 5);
    if (interior) {
        const qint64 right = bigEndian32(page + h + 8);
        if (right == 0 || right > grid.pages)
            return false;
    }
    const qint64 most = type == 0x0D ? usable - 35 : (usable - 12) * 64 / 255 - 23;
    const qint64 least = (usable - 12) * 32 / 255 - 23;
    for (qint64 i = 0; i < cells; ++i) {
        const qint64 pointer = bigEndian16(page + h + header + 2 * i);
        if (pointer < content || pointer >= usable)
            return false;
        const unsigned char *cell = page + pointer;
        const qint64 room = usable - pointer;
        qint64 at = 0;
        if (interior) {
            if (room < 4)
                return false;
            const qint64 child = bigEndian32(cell);
            if (child == 0 || child > grid.pages)
                return false;
            at = 4;
        }
        if (type == 0x05) {
            if (varint(cell, at, room) < 0)
                return false;
            continue;
        }
        const qint64 payload = varint(cell, at, room);
        if (payload < 0 || (type == 0x0D && varint(cell, at, room) < 0))
            return false;
        if (payload <= most) {
            if (at + payload > room)
                return false;
            continue;
        }
        if (payload > grid.pages * usable)
            return false;
        const qint64 spill = least + (payload - least) % (usable - 4);
        const qint64 local = spill <= most ? spill : least;
        if (at + local + 4 > room)
            return false;
        const qint64 first = bigEndian32(cell + at + local);
        if (first == 0 || first > grid.pages)
            return false;
        const qint64 needed = (payload - local + usable - 5) / (usable - 4);
        chains.push_back({first, needed});
        demand += needed;
    }
    return true;
}

} // namespace

bool standOver(CarveSource &source, qint64 start, const CarvePageGrid &grid, qint64 from, qint64 to)
{
    if (grid.pageSize <= 0 || grid.usable < 480 || from < start + grid.pageSize || to <= from)
        return false;
    // What began on a sector and lies over this many of its pages that still read as its own
    // was not written over them, however much further it claims to run.
    constexpr qint64 kMostPages = 64;
    const qint64 lastByte = std::min(to, start + grid.pages * grid.pageSize) - 1;
    const qint64 first = (from - start) / grid.pageSize + 1;
    const qint64 last = std::min((lastByte - start) / grid.pageSize + 1, first + kMostPages - 1);
    for (qint64 number = first; number <= last; ++number) {
        const CarveSource::Span page = source.at(start + (number - 1) * grid.pageSize, 16);
        if (page.size == 0)
            break; // past the source's end
        if (page.size < 16 || std::memcmp(page.data, "SQLite format 3", 16) == 0)
            return false;
        if (number == lockPage(grid))
            continue;
        if (isPointerMap(grid, number)) {
            if (page.data[0] < 1 || page.data[0] > 5)
                return false;
            continue;
        }
        if (isTreePage(page.data[0]) && treeHeaderFits(page.data, 0, grid.usable))
            continue;
        // An overflow page names the next page of its chain (none for the last), a freelist
        // trunk page the next trunk: one of its pages either way.
        if (bigEndian32(page.data) > quint64(grid.pages))
            return false;
    }
    return true;
}

bool whole(CarveSource &source, qint64 start, const CarvePageGrid &grid)
{
    const qint64 size = grid.pageSize;
    const qint64 pages = grid.pages;
    // An overflow page's first byte is then the high byte of a page number, 0: never a b-tree
    // page's type.
    if (size <= 0 || pages < 1 || pages >= (qint64(1) << 24) || grid.usable < 480)
        return false;
    enum Kind : unsigned char { Unknown, Tree, Overflow, Free };
    std::vector<unsigned char> kind;
    std::vector<quint32> next; // of pages that may be overflow pages, the next they name
    const auto grow = [&](qint64 number) {
        if (size_t(number) >= kind.size()) {
            kind.resize(size_t(number) + 1, Unknown);
            next.resize(size_t(number) + 1, 0);
        }
    };

    // Its freelist: trunk pages from the header on, each naming leaf pages.
    const CarveSource::Span head = source.at(start, 100);
    if (head.size < 100)
        return false;
    const qint64 freePages = bigEndian32(head.data + 36);
    qint64 freeSeen = 0;
    for (qint64 trunk = bigEndian32(head.data + 32); trunk != 0;) {
        if (trunk > pages || freeSeen >= freePages)
            return false;
        grow(trunk);
        if (kind[size_t(trunk)] != Unknown)
            return false;
        kind[size_t(trunk)] = Free;
        ++freeSeen;
        const qint64 at = start + (trunk - 1) * size;
        CarveSource::Span page = source.at(at, 8);
        if (page.size < 8)
            return false;
        const qint64 leaves = bigEndian32(page.data + 4);
        if (leaves > grid.usable / 4 - 2 || freeSeen + leaves > freePages)
            return false;
        page = source.at(at, 8 + 4 * leaves);
        if (page.size < 8 + 4 * leaves)
            return false;
        const qint64 following = bigEndian32(page.data);
        for (qint64 i = 0; i < leaves; ++i) {
            const qint64 leaf = bigEndian32(page.data + 8 + 4 * i);
            if (leaf == 0 || leaf > pages)
                return false;
            grow(leaf);
            if (kind[size_t(leaf)] != Unknown)
                return false;
            kind[size_t(leaf)] = Free;
            ++freeSeen;
        }
        trunk = following;
    }
    if (freeSeen != freePages)
        return false;
    // A schema of no tables names no pages: past its first, a database then holds only free
    // ones (a crafted header claims more).
    const CarveSource::Span first = source.at(start, 108);
    if (first.size < 108 ||
        (first.data[100] == 0x0D && bigEndian16(first.data + 103) == 0 && pages > 1 + freePages))
        return false;

    // Every other page in turn: a b-tree page, or one an overflow chain may hold. Overflow
    // pages mostly follow the cells that name them; a megabyte more of them than cells read so
    // far name is something else's bytes (zeros, a crafted header's claim).
    const qint64 slack = std::max<qint64>(64, (qint64(1) << 20) / size);
    std::vector<Chain> chains;
    qint64 demand = 0;
    qint64 loose = 0;
    // The first pages are looked at as the pass kept them where it can (a crafted header's
    // claim mostly ends at the next page); a walk that goes on reads further ahead each time.
    qint64 ahead = 0;
    for (qint64 number = 1; number <= pages; ++number) {
        grow(number);
        if (kind[size_t(number)] != Unknown || number == lockPage(grid) ||
            isPointerMap(grid, number))
            continue;
        const qint64 at = start + (number - 1) * size;
        const qint64 h = number == 1 ? 100 : 0;
        CarveSource::Span page = source.at(at, h + 16, ahead);
        if (page.size < h + 16)
            return false; // the source ends, or a stop was heard
        if (number > 1)
            ahead = std::min(std::max(ahead * 2, 4 * size), CarveSource::kBlock);
        if (isTreePage(page.data[h])) {
            // Its cells, when it has any, lie anywhere in it.
            if (page.size < size && bigEndian16(page.data + h + 3) > 0)
                page = source.at(at, size, ahead);
            if ((page.size < size && bigEndian16(page.data + h + 3) > 0) ||
                !readTreePage(page.data, h, grid, chains, demand))
                return false;
            kind[size_t(number)] = Tree;
            continue;
        }
        const quint32 named = bigEndian32(page.data);
        if (number == 1 || named > pages)
            return false;
        next[size_t(number)] = named;
        if (++loose > demand + slack)
            return false;
    }

    // Each chain holds as many pages as its value needs, none held twice, the last naming none.
    for (const Chain &chain : chains) {
        qint64 number = chain.first;
        for (qint64 k = 0; k < chain.pages; ++k) {
            if (number == 0 || number > pages || kind[size_t(number)] != Unknown ||
                number == lockPage(grid) || isPointerMap(grid, number))
                return false;
            kind[size_t(number)] = Overflow;
            number = next[size_t(number)];
        }
        if (number != 0)
            return false;
    }
    for (qint64 number = 1; number <= pages; ++number) {
        if (kind[size_t(number)] == Unknown && number != lockPage(grid) &&
            !isPointerMap(grid, number))
            return false;
    }
    return true;
}

} // namespace CarveSqlitePages
