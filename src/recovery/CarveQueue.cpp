#include "CarveQueue.h"

#include <algorithm>

namespace {

// Files waiting behind one long file (an archive of many small pictures) are settled early
// past this many, so that memory stays bounded; and past this many files that a later one may
// begin inside (nested files, or a crafted heap of headers whose ends lie far ahead) the
// oldest is no longer looked at, so that each find costs a bounded amount.
constexpr size_t kMostWaiting = 1 << 16;
constexpr size_t kMostOpen = 256;

// Whether [from, to) of a file lies within one stretch its walk passed over. The places asked
// about one file only move forward: the search goes on from the stretch looked at last.
bool withinOnePayload(const CarveEnd &end, qint64 from, qint64 to, size_t &last)
{
    const std::vector<CarveStretch> &payloads = end.payloads;
    if (last > payloads.size() || (last > 0 && payloads[last - 1].to > from))
        last = 0;
    while (last < payloads.size() && payloads[last].to <= from)
        ++last;
    return last < payloads.size() && from >= payloads[last].from && to <= payloads[last].to;
}

// The file ends where another was written over it.
void cutAt(CarveFound &file, qint64 position)
{
    CarveEnd &end = file.end;
    end.length = position - file.start;
    end.exact = false;
    end.cutShort = true;
    end.confirmed = -1;
    end.evidence = std::min(end.evidence, end.length);
    end.pastLengthBound = 0; // what lay past it was another file's
    std::erase_if(end.pieces, [&end](qint64 at) { return at >= end.length; });
}

} // namespace

bool CarveQueue::pieceOf(Waiting &a, qint64 offset, int format)
{
    // A header of a's own format where a's walk read its own structure, before that broke off:
    // a's next entry, not a file of its own (whose walk then shows a's bytes as its own).
    // Only a walk that lists the headers it read has pieces, and says exactly where: one in an
    // entry's data is no entry.
    const qint64 at = offset - a.found.start;
    const CarveEnd &end = a.found.end;
    if (format != a.found.format || at <= 0 || !end.listsPieces)
        return false;
    const std::vector<qint64> &pieces = end.pieces;
    if (a.piece > pieces.size() || (a.piece > 0 && pieces[a.piece - 1] > at))
        a.piece = 0;
    while (a.piece < pieces.size() && pieces[a.piece] < at)
        ++a.piece;
    return a.piece < pieces.size() && pieces[a.piece] == at;
}

bool CarveQueue::meet(Waiting &a, const CarveFound &b) const
{
    const qint64 at = b.start - a.found.start;
    const CarveEnd &end = a.found.end;
    if (pieceOf(a, b.start, b.format))
        return true;
    // A new file of its format where one begins only when written over it (a database), unless
    // its own structure still stands over the new one's bytes.
    if (end.ownFormatCutsEvery > 0 && b.format == a.found.format &&
        at % end.ownFormatCutsEvery == 0 && !(m_standsOver && m_standsOver(a.found, b))) {
        cutAt(a.found, b.start);
        return false;
    }
    // b's own bytes lie where a's walk read structure: a was written over from there on.
    if (b.end.evidence > 0 && !withinOnePayload(end, at, at + b.end.evidence, a.payload)) {
        cutAt(a.found, b.start);
        return false;
    }
    // Past what the structure of a file cut short confirmed, the rest was written over.
    if (end.cutShort && end.confirmed >= 0 && at >= end.confirmed)
        cutAt(a.found, b.start);
    return false;
}

void CarveQueue::close(Waiting &w)
{
    w.open = false;
    // Nothing can begin inside it any more.
    std::vector<CarveStretch>().swap(w.found.end.payloads);
    std::vector<qint64>().swap(w.found.end.pieces);
}

void CarveQueue::closeBefore(qint64 position)
{
    std::erase_if(m_open, [position](Waiting *w) {
        if (endOf(*w) > position)
            return false;
        close(*w);
        return true;
    });
}

bool CarveQueue::isPiece(qint64 offset, int format)
{
    closeBefore(offset);
    return std::any_of(m_open.begin(), m_open.end(),
                       [&](Waiting *w) { return pieceOf(*w, offset, format); });
}

void CarveQueue::add(CarveFound &&found)
{
    closeBefore(found.start);
    bool piece = false;
    for (Waiting *w : m_open) {
        if (w->found.start < found.start)
            piece = meet(*w, found) || piece;
    }
    // Those it cut short end where it begins.
    closeBefore(found.start);
    if (piece)
        return;
    m_waiting.push_back({std::move(found), true});
    m_open.push_back(&m_waiting.back());
    if (m_open.size() > kMostOpen) {
        close(*m_open.front());
        m_open.erase(m_open.begin());
    }
}

void CarveQueue::settleFront(std::vector<CarveFound> &out)
{
    Waiting &front = m_waiting.front();
    if (front.open) {
        close(front);
        std::erase(m_open, &front);
    }
    CarveFound &found = front.found;
    if (takes(found)) {
        std::vector<CarveStretch>().swap(found.end.payloads);
        std::vector<qint64>().swap(found.end.pieces);
        out.push_back(std::move(found));
    }
    m_waiting.pop_front();
}

bool CarveQueue::takes(const CarveFound &found)
{
    const bool inside = found.start < m_coveredUntil;
    if (found.end.exact && found.wanted)
        m_coveredUntil = std::max(m_coveredUntil, found.start + found.end.length);
    return !inside && found.wanted;
}

bool CarveQueue::settleAtOnce(const CarveFound &found, bool &write)
{
    // Nothing waits, so nothing is open that it could cut short or be a piece of.
    if (!m_waiting.empty())
        return false;
    write = takes(found);
    return true;
}

void CarveQueue::settledBefore(qint64 position, std::vector<CarveFound> &out)
{
    out.clear();
    closeBefore(position);
    while (!m_waiting.empty() && (!m_waiting.front().open || m_waiting.size() > kMostWaiting))
        settleFront(out);
}

void CarveQueue::settleAll(std::vector<CarveFound> &out)
{
    out.clear();
    while (!m_waiting.empty())
        settleFront(out);
}
