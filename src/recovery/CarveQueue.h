#pragma once

#include "CarveFormats.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

// A file the carver found: where it begins, where its format says it ends, what it is.
struct CarveFound
{
    qint64 start = 0;
    CarveEnd end;
    int format = 0;     // which rule found it: the same number for files of one format
    bool wanted = true; // of a kind the run looks for; others only bound the files around them
    QString type;
    QString ext;
};

// Decides what each file found is, once no later find can change it. Files are added in the
// order they begin; one that begins inside another (before its end) was either
// - written over it: it shows its own bytes (CarveEnd::evidence) where the other's walk read
//   structure, not just passed over a payload, or it lies past what the structure of one cut
//   short confirmed, or it is of the other's format where the other says one begins only when
//   written over it (CarveEnd::ownFormatCutsEvery) and its own structure no longer stands
//   over the new one (StandsOver). The other is then cut short where it
//   begins, whatever its walk said, and is no longer whole;
// - a piece of it: a header of the same format where the other's walk read one of its own
//   (the second entry of an archive: CarveEnd::pieces). Dropped;
// - or part of its content (a thumbnail in a segment, a picture stored in an archive): not
//   written when the other is whole and wanted, written otherwise.
// A file is settled when the scan has passed its end, and is handed out in order of start.
class CarveQueue
{
public:
    // Whether outer's own structure still stands over where inner lies, inner being of outer's
    // format on one of the places where such a file begins only when written over outer
    // (CarveEnd::ownFormatCutsEvery): then inner lies inside it (a database kept in a row of
    // another). Reads the source; without it, such a file always ends outer.
    using StandsOver = std::function<bool(const CarveFound &outer, const CarveFound &inner)>;

    CarveQueue() = default;
    explicit CarveQueue(StandsOver standsOver) : m_standsOver(std::move(standsOver)) {}

    // A file that begins at or after every file added before.
    void add(CarveFound &&found);
    // The same for a file no file found later can begin inside (the next header lies at or
    // past its end): with none waiting before it, it is settled at once, without a place in the
    // queue, and write says whether it is to be written (not when it lies inside a whole file,
    // or is of a kind not asked for). False when files still wait: then it is to be added.
    bool settleAtOnce(const CarveFound &found, bool &write);

    // Whether a header of this format found at offset (at or after every file added before) is
    // a piece of a file waiting here: its next entry, say. Asked before the header is followed,
    // so that the entries of an archive cost nothing each: followed, each would walk the rest
    // of the archive again.
    [[nodiscard]] bool isPiece(qint64 offset, int format);

    // The files no longer open to change before position, in order of start, with those that
    // are not to be written left out. Fewer waiting than a cap, else the first ones are settled
    // as they are. Into out, emptied first: a list kept by the caller, so that the files found
    // one by one cost no list each.
    void settledBefore(qint64 position, std::vector<CarveFound> &out);
    // Every file still waiting, settled as it is (the scan ended).
    void settleAll(std::vector<CarveFound> &out);

    [[nodiscard]] size_t waiting() const { return m_waiting.size(); }

private:
    struct Waiting
    {
        CarveFound found;
        bool open = true; // files found later may still begin inside it
        // The payload stretch and the piece last looked at: the places asked about only move
        // forward.
        size_t payload = 0;
        size_t piece = 0;
    };

    [[nodiscard]] static qint64 endOf(const Waiting &w)
    {
        return w.found.start + w.found.end.length;
    }
    // Whether a header of format found at offset inside a lies where a's walk read one of its
    // own.
    static bool pieceOf(Waiting &a, qint64 offset, int format);
    // What happens to file a when b begins inside it: true when b is a piece of a.
    bool meet(Waiting &a, const CarveFound &b) const;
    void closeBefore(qint64 position);
    static void close(Waiting &w);
    void settleFront(std::vector<CarveFound> &out);
    // Settles found, in turn: whether it is to be written.
    bool takes(const CarveFound &found);

    StandsOver m_standsOver;
    std::deque<Waiting> m_waiting;
    // The waiting files still open, in order of start (a deque keeps its elements in place as
    // it grows at the back and shrinks at the front).
    std::vector<Waiting *> m_open;
    // Files that begin before this lie inside a whole file that is written.
    qint64 m_coveredUntil = 0;
};
