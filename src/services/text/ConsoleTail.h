#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <optional>
#include <vector>

// The lines a console keeps: the newest of them, as many as fit in kKeptBytes (a few megabytes:
// more than a user scrolls back through), and a count of the earlier ones it let go. Every
// console of the app keeps its lines here, however much its tool prints: a build printing 200 MB
// had a console hold 783 MB.
//
// A line is copied in, never kept by reference: a line reader that hands its line over keeps
// reusing its room (its fast path). Lines are kept in blocks of a few tens of kilobytes, so a
// line costs no allocation of its own, and the oldest block goes whole when room is needed.
// A line longer than kLongestLine characters is cut there and says so (cutNote). Not
// thread-safe: the owner locks.
class ConsoleTail
{
public:
    static constexpr qsizetype kKeptBytes = qsizetype(4) << 20;
    static constexpr qsizetype kLongestLine = qsizetype(1) << 20;

    explicit ConsoleTail(qsizetype keptBytes = kKeptBytes);

    // Adds a line at the end; the lines of a list in their order.
    void append(QStringView line);
    void append(const QStringList &lines);
    // Holds these lines in place of the ones kept (as appended after a clear()); false, and
    // nothing changed, when it shows them already.
    bool assign(const QStringList &lines);
    // Replaces the last line kept (appends when there is none).
    void replaceLast(QStringView line);
    void clear();

    // The lines kept, oldest first.
    [[nodiscard]] qsizetype size() const { return m_size; }
    [[nodiscard]] bool isEmpty() const { return m_size == 0; }
    [[nodiscard]] QString at(qsizetype index) const;
    [[nodiscard]] QStringView last() const;
    [[nodiscard]] QStringList lines() const;
    // The earlier lines let go for room, since the last clear().
    [[nodiscard]] qint64 dropped() const { return m_dropped; }
    // Every line added since the last clear(), kept or not (taken ones included).
    [[nodiscard]] qint64 total() const { return m_total; }
    // What a console shows: the lines kept, after a first line that counts those let go
    // (droppedNote) when there are any.
    [[nodiscard]] QStringList shownLines() const;
    // The memory the lines take now (within kKeptBytes and one block; the room of one more
    // block let go is kept beside it, for the next).
    [[nodiscard]] qsizetype heldBytes() const { return m_bytes; }

    // Takes out up to limit of the oldest lines kept (all with a negative limit), for a
    // queue between threads.
    [[nodiscard]] QStringList takeFirst(qsizetype limit);

    // "… 12 earlier lines not kept"
    [[nodiscard]] static QString droppedNote(qint64 count);
    // What ends a line cut at kLongestLine: " … [line cut: N more characters]".
    [[nodiscard]] static QString cutNote(qint64 characters);

private:
    struct Block
    {
        QString text;
        std::vector<qsizetype> ends; // where each line ends in text
        qsizetype first = 0;         // the lines before it were taken out
        [[nodiscard]] qsizetype count() const { return qsizetype(ends.size()) - first; }
        [[nodiscard]] qsizetype startOf(qsizetype line) const
        {
            return line == 0 ? 0 : ends[size_t(line - 1)];
        }
        [[nodiscard]] qsizetype cost() const;
    };

    void add(QStringView line, QStringView note);
    [[nodiscard]] Block newBlock(qsizetype length);
    void makeRoom();
    void dropFront();
    [[nodiscard]] QStringView viewAt(qsizetype index) const;

    qsizetype m_keptBytes;
    std::deque<Block> m_blocks;
    std::optional<Block> m_spare; // the largest block let go, its room kept for the next
    qsizetype m_size = 0;
    qsizetype m_bytes = 0;
    qint64 m_dropped = 0;
    qint64 m_total = 0;
};
