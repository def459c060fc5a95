#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <vector>

// Finds every place where any of a few byte patterns begins, in one pass over the bytes: the
// carver looks for its file headers and the end markers its formats search for in every chunk
// of a disk, and a pass per pattern would read each chunk once for each.
class HeaderSearch
{
public:
    struct Hit
    {
        qsizetype index; // where the pattern begins in the searched bytes
        int pattern;     // which pattern, as listed to the constructor

        friend bool operator==(const Hit &, const Hit &) = default;
    };

    // A byte a judge asks about first, at a distance from the pattern's first byte: whether
    // it may be there. Asked of tables made from it, by the wide search and before the judge is
    // called: most occurrences met by chance are turned down by one such look.
    struct Follow
    {
        qsizetype at = 0;
        bool (*fits)(unsigned char byte) = nullptr;
    };
    // Whether an occurrence of a pattern at data[index] may begin a file, judged by the bytes
    // around it, data[0, size) being readable (CarveHeaderCheck); and the bytes it asks about
    // first (at most two). A judge reads nothing before data[0]: the search hands it the
    // bytes before the piece searched that its caller gave (findOutsideRepeats' before).
    struct Judge
    {
        bool (*check)(const unsigned char *data, qsizetype index, qsizetype size) = nullptr;
        QList<Follow> follows;
        // Where the next occurrence of one structure lies after this one (an archive's next
        // entry), -1 when unknown: one found just there is listed whatever the run it lies in
        // (DenseRuns): a file's own structure is no crafted heap of headers.
        qint64 (*next)(const unsigned char *data, qsizetype index, qsizetype size) = nullptr;
        // For the 256-bit search, the judge's first test of 32 places at once: of the places
        // block[0, 32), as bits, those where the judge may take the pattern, every place having
        // at least 32 bytes to read (block[-8, 64) readable). Asked, where the processor has
        // those instructions, of the pair of the one pattern of its pair that has such a test;
        // it must let through every place the judge takes, and every place where another
        // pattern of the pair lies. Without firstFits, it is asked instead of the tables made
        // from follows, so it asks about those bytes too.
        quint32 (*firstTest)(const unsigned char *block) = nullptr;
        // The same test of one place (header[0, 32) readable), asked instead where the tables
        // left the pair only one or two places of a block.
        bool (*firstFits)(const unsigned char *header) = nullptr;
        // The same test of 64 places at once (block[-8, 128) readable), for the 512-bit search:
        // asked, where the processor has those instructions, instead of firstTest of each half.
        quint64 (*firstTest64)(const unsigned char *block) = nullptr;
    };

    // Patterns of at least two bytes; at most sixteen, beginning with at most eight different
    // pairs of bytes (patterns that share their first two bytes, such as the headers and end
    // records of one format, count once). Those past either limit are left out. judges, when
    // given, holds one per pattern (none for a pattern that needs no judging).
    explicit HeaderSearch(QList<QByteArray> patterns, QList<Judge> judges = {});

    // Every occurrence of every pattern lying wholly in data, overlapping ones included, in
    // ascending order of index (patterns in list order at one index). Appends to hits.
    void find(const char *data, qsizetype size, std::vector<Hit> &hits) const;

    // Where the first occurrence of any pattern begins, -1 when there is none: the footer
    // search of a long file stops there instead of collecting every later one.
    [[nodiscard]] qsizetype findFirst(const char *data, qsizetype size) const;

    // A stretch of the searched bytes, by index: [from, to).
    struct Stretch
    {
        qsizetype from;
        qsizetype to;

        friend bool operator==(const Stretch &, const Stretch &) = default;
    };
    // An occurrence whose first kRepeatSpan bytes repeat a unit of at most kMostPeriod bytes
    // (a card filled with one header over and over) begins no file.
    static constexpr qsizetype kRepeatSpan = 64;
    static constexpr qsizetype kMostPeriod = 32;
    // As find(), for a pass over a disk: occurrences that begin no file by the rule above, or
    // that their pattern's judge turns down, are not reported. Where repeats lie one after
    // another, the stretch where they begin goes to repeats instead (in order), and costs a
    // compare per block rather than a look at each occurrence: bytes full of headers are
    // searched about as fast as any, and so are headers that vary, each turned down by a few
    // compares. Occurrences whose first kRepeatSpan bytes don't all lie in data are left to the
    // search of what follows, unless data is the last of the source (ends). The judges may
    // read on up to readable (at least size), and back to data[-before] (the bytes before the
    // piece, which its caller gives where the source has them: a field of a header may come
    // before its pattern, as an ISO media box's size before its "ftyp").
    void findOutsideRepeats(const char *data, qsizetype size, qsizetype readable, bool ends,
                            std::vector<Hit> &hits, std::vector<Stretch> &repeats,
                            qsizetype before) const
    {
        findOutsideRepeats(data, size, readable, ends, hits, repeats, nullptr, 0, before);
    }

    // Occurrences of one pattern that its judge takes, each less than kDenseSpan after the one
    // before (a card written full of crafted headers, or of small files back to back): past the
    // first kDenseListed of such a run, the rest are not listed one by one but named as one
    // stretch, where the first left out and the last of the run lie. Found so, a run of
    // millions of headers costs a pass and a few compares each, and holds nothing per header;
    // whoever reads the list decides whether the stretch is worth searching again.
    static constexpr qint64 kDenseSpan = 4096;
    static constexpr int kDenseListed = 64;
    // Once a run has all it lists, each occurrence left out lets the search pass over the
    // next kDenseQuiet bytes for that pattern's first two bytes (where no other pattern begins
    // with them): the run goes on or ends by what follows. So a run costs a look every few
    // KiB, not one per header.
    static constexpr qint64 kDenseQuiet = kDenseSpan / 2;
    struct DenseStretch
    {
        qint64 first; // the first occurrence left out
        qint64 last;  // the last occurrence left out that the search looked at
        qint64 until; // occurrences were left out before this (the bytes passed over after last)
        int pattern;

        friend bool operator==(const DenseStretch &, const DenseStretch &) = default;
    };
    // The patterns the search passes over (as bits by number), each by its pair of first
    // bytes, up to where (by index); those byThird only where the pair's third byte is the
    // pattern's own (a pattern that shares its pair with another, such as an archive's entry
    // header and its end record: each is passed over apart, up to its own end).
    struct QuietPairs
    {
        quint32 patterns = 0;
        quint32 byThird = 0;
        int pair[16] = {};
        qsizetype until[16] = {};
        unsigned char third[16] = {};
    };
    // The runs one search meets, carried from one piece of bytes to the next: positions are
    // the caller's, data[0] lying at the origin given with each piece. Only the patterns
    // watched (as bits by their number) are followed so, and only occurrences before `before`.
    class DenseRuns
    {
    public:
        DenseRuns(quint32 watched, qint64 before, std::vector<DenseStretch> &stretches)
            : m_watched(watched), m_before(before), m_stretches(stretches)
        {
        }
        [[nodiscard]] quint32 watched() const { return m_watched; }
        [[nodiscard]] qint64 before() const { return m_before; }
        // Whether an occurrence at `at` continues a run that has all it lists.
        [[nodiscard]] bool full(int pattern, qint64 at) const
        {
            const Run &run = m_runs[pattern];
            return run.listed >= kDenseListed && at - run.last < kDenseSpan;
        }
        // Passing over kDenseQuiet bytes after it when quiet.
        void leaveOut(int pattern, qint64 at, bool quiet)
        {
            Run &run = m_runs[pattern];
            run.last = at;
            run.quietUntil = quiet ? std::min(at + kDenseQuiet, m_before) : at;
            const qint64 until = std::max(at + 1, run.quietUntil);
            if (run.stretch >= 0) {
                DenseStretch &stretch = m_stretches[size_t(run.stretch)];
                stretch.last = at;
                stretch.until = until;
                return;
            }
            run.stretch = qsizetype(m_stretches.size());
            m_stretches.push_back({at, at, until, pattern});
        }
        [[nodiscard]] qint64 quietUntil(int pattern) const { return m_runs[pattern].quietUntil; }
        // Occurrences of a pattern not watched that the caller no longer wants, from the next
        // piece searched on: passed over as a quiet run's are, up to before().
        void silence(int pattern)
        {
            m_silenced |= 1u << pattern;
            m_runs[pattern].quietUntil = m_before;
        }
        [[nodiscard]] quint32 silenced() const { return m_silenced; }
        // Of the patterns not watched (an end marker), at most `most` occurrences before
        // before() are reported in all: at the first past them, every pattern not watched is
        // silenced there and then (a run of markers that vary is passed over from there, not
        // handed on one by one to the end of the piece), and flooded() says where that was
        // (-1: not yet).
        void limitUnwatched(size_t most) { m_mostUnwatched = most; }
        [[nodiscard]] bool countUnwatched(qint64 at, int count)
        {
            m_unwatched += size_t(count);
            if (m_unwatched <= m_mostUnwatched || m_flooded >= 0)
                return m_flooded < 0;
            m_flooded = at;
            return false;
        }
        [[nodiscard]] qint64 flooded() const { return m_flooded; }
        // Where the structure of the last occurrence of pattern says the next lies (-1: it
        // doesn't say).
        [[nodiscard]] qint64 expected(int pattern) const { return m_runs[pattern].expected; }
        void expect(int pattern, qint64 at) { m_runs[pattern].expected = at; }
        void list(int pattern, qint64 at)
        {
            Run &run = m_runs[pattern];
            run.listed = at - run.last < kDenseSpan ? run.listed + 1 : 1;
            run.last = at;
            run.stretch = -1;
        }

    private:
        struct Run
        {
            qint64 last = -kDenseSpan; // where its last occurrence lies
            int listed = 0;            // how many of it were listed
            qsizetype stretch = -1;    // its stretch, once one is left out
            qint64 quietUntil = -1;    // its occurrences are passed over up to here
            qint64 expected = -1;      // where the last one's structure says the next lies
        };
        quint32 m_watched;
        quint32 m_silenced = 0;
        size_t m_mostUnwatched = size_t(-1);
        size_t m_unwatched = 0;
        qint64 m_flooded = -1;
        qint64 m_before;
        std::vector<DenseStretch> &m_stretches;
        Run m_runs[16];
    };
    // As above, following runs; occurrences in a stretch of one are neither reported nor
    // looked at for repeats but once in kDenseRepeatLook bytes.
    static constexpr qsizetype kDenseRepeatLook = 1024;
    void findOutsideRepeats(const char *data, qsizetype size, qsizetype readable, bool ends,
                            std::vector<Hit> &hits, std::vector<Stretch> &repeats,
                            DenseRuns *runs, qint64 origin, qsizetype before) const;
    void findOutsideRepeats(const char *data, qsizetype size, bool ends, std::vector<Hit> &hits,
                            std::vector<Stretch> &repeats) const
    {
        findOutsideRepeats(data, size, size, ends, hits, repeats, 0);
    }

    [[nodiscard]] const QList<QByteArray> &patterns() const { return m_patterns; }

    // The widest vector instructions the processor has are used; tests pick narrower ones to
    // check every path on one machine. False when the processor lacks them.
    enum class Instructions { Best, Avx2, Baseline };
    static bool useForTesting(Instructions instructions);

private:
    // The patterns that begin at data[index] and lie wholly in data[0, size), as bits by their
    // number; data[0, readable) may be read.
    [[nodiscard]] inline quint32 matchesAt(const unsigned char *data, qsizetype size,
                                           qsizetype readable, qsizetype index) const;
    void confirm(const char *data, qsizetype size, qsizetype index, std::vector<Hit> &hits) const;
    // Hands every place whose first two bytes match a pattern to onPair, in order. onPair
    // answers where to go on from: the next place, one further on to pass over what lies
    // between, or -1 to stop.
    // With judged, a place where a byte the judges ask about first (Follow) can't be is
    // passed over as the wide search finds it: at a distance where every pattern of its pair
    // asks, by the nibbles of the bytes they take there (which lets some more through).
    // Pairs quiet are passed over in blocks wholly before their end (onPair is to pass over the
    // rest).
    template<typename OnPair>
    void scanPairs(const char *data, qsizetype size, OnPair onPair, bool judged = false,
                   const QuietPairs *quiet = nullptr) const;

    QList<QByteArray> m_patterns;
    QList<Judge> m_judges;
    // Per pattern, the bytes its judge asks about first: where, and those that may be there,
    // as bits.
    int m_followCount[16] = {};
    qsizetype m_followAt[16][2] = {};
    quint64 m_followFits[16][2][4] = {};
    // For the wide search: the distances from a pair's first byte at which its patterns' judges
    // ask about a byte, and per distance the nibbles that byte may have, as bits by pair (all
    // of a pair's bits set where it isn't asked at that distance).
    int m_followDistances = 0;
    qsizetype m_followDistance[8] = {};
    unsigned char m_followLow[8][16] = {};
    unsigned char m_followHigh[8][16] = {};
    // And per pair, the same bytes exactly: at each of those distances its patterns' judges all
    // ask about, the bytes any of them takes there, as bits. The wide search asks these of the
    // pairs a block holds, so what it passes on is just what the tables above let through.
    quint32 (*m_firstTest[8])(const unsigned char *block) = {};
    bool (*m_firstFits[8])(const unsigned char *header) = {};
    quint64 (*m_firstTest64[8])(const unsigned char *block) = {};
    int m_exactCount[8] = {};
    qsizetype m_exactAt[8][2] = {};
    quint64 m_exactFits[8][2][4] = {};
    // The patterns by their first byte, as bits; each pattern's first (up to) eight bytes as a
    // number and the mask of those that count, so that most are told apart by one compare.
    quint32 m_byFirst[256] = {};
    quint64 m_prefix[16] = {};
    quint64 m_prefixMask[16] = {};
    // And bytes 8 to 15, for patterns that long.
    quint64 m_suffix[16] = {};
    quint64 m_suffixMask[16] = {};
    qsizetype m_length[16] = {};
    // The different first two bytes of the patterns: the wide search looks for these.
    unsigned char m_first[8] = {};
    unsigned char m_second[8] = {};
    int m_pairs = 0;
    int m_count = 0;
    // Each pattern's pair, and each pair's patterns as bits.
    int m_pairOf[16] = {};
    quint32 m_ofPair[8] = {};
};
