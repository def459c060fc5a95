#pragma once

#include <QtGlobal>

#include <vector>

// The runs of bytes a scanner has already judged. Judging the same bytes again can keep
// nothing new, and deleted space repeats itself (the same texts in row after row, page after
// page), so a run seen before is passed over after one hash and one compare. Bounded: once
// it holds kMaxBytes of runs or kMaxRuns of them it starts again empty, which costs only
// judging some runs a second time.
class SeenRuns
{
public:
    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;
    static constexpr qsizetype kMaxRuns = 64 * 1024;
    // The most places looked at for one run.
    static constexpr int kMaxProbes = 16;

    // Whether these bytes were seen before; they are remembered if not.
    bool seenBefore(const uchar *s, qsizetype n);

private:
    // Each run is kept as its length (four bytes) and its bytes, one after the other; a slot
    // names where its bytes start, after the length, so that no slot starts at 0.
    struct Slot
    {
        quint32 tag = 0;   // the high half of the run's hash
        quint32 start = 0; // 0: the slot is empty
    };

    void clear();
    void grow();

    std::vector<Slot> m_slots;
    std::vector<uchar> m_bytes;
    qsizetype m_runs = 0;
};
