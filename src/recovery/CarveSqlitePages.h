#pragma once

#include "CarveFormats.h"
#include "CarveSource.h"

// What a database's own pages show about its extent, its first byte at start and its pages laid
// out as its header says (CarvePageGrid).
namespace CarveSqlitePages {

// Whether its pages still read as its own over [from, to) of the source: each a b-tree page, a
// pointer-map page where its grid puts one, or a page whose first four bytes name one of its
// pages (an overflow page of a row's long value, a freelist page). A long value's bytes never
// change that: a database kept as a BLOB lies on such pages. A page of another database's
// header, or of another file written from a page's start, doesn't. Its first page holds no
// other file. Reads at most a few dozen pages; those past the source's end say nothing against
// it.
[[nodiscard]] bool standOver(CarveSource &source, qint64 start, const CarvePageGrid &grid,
                             qint64 from, qint64 to);

// Whether every page its header counts is one of its own, each exactly once: a b-tree page
// whose cells lie within it, a page of the overflow chain a cell begins (as many pages as the
// cell's value needs, the last naming no next), a page of its freelist, a pointer-map page or
// the page of the locking bytes. Then it is whole, and whatever lies in its pages (a picture
// kept in a row) is part of it. Reads each page once; gives up at the first page that is none
// of these, or when pages that no cell read so far names pile up (bytes of something else).
[[nodiscard]] bool whole(CarveSource &source, qint64 start, const CarvePageGrid &grid);

} // namespace CarveSqlitePages
