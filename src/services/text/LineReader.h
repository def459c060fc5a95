#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <functional>

// Cuts a byte stream into lines. Every carriage return or line feed ends a line (so CR LF
// yields an empty line too), bytes are decoded as UTF-8 only once their line is complete,
// and the callback runs outside the lock. Feeding is linear in the bytes fed, however
// long a line grows.
//
// A line is kept up to kMaxLineBytes: what a tool prints for a person or a parser is far
// shorter, and a child printing hundreds of megabytes without a break would otherwise be held
// whole, three times over once decoded. A longer line is cut there (at a character's start),
// the rest up to its end is counted and dropped, and the line handed on says so: it ends in
// cutLineNote() of the bytes left out.
class LineReader
{
public:
    using LineHandler = std::function<void(const QString &)>;

    static constexpr qsizetype kMaxLineBytes = qsizetype(1) << 20;

    explicit LineReader(LineHandler onLine);

    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &chunk) { feed(chunk.constData(), chunk.size()); }
    // Hands on the unterminated rest, if any, as one last line.
    void flush();

    // What ends a cut line: " … [line cut: N more bytes]".
    [[nodiscard]] static QString cutLineNote(qint64 droppedBytes);

private:
    // Adds bytes to the pending line, as far as it has room; counts the rest as dropped.
    void keep(const char *data, qsizetype size);
    // Hands on the line of ASCII that starts at data + start, widened as its end is searched,
    // when the room of the last line serves: the offset of its terminator. Otherwise nothing
    // is handed on, and the result is -1 - the offset up to which the line holds neither a
    // terminator nor a byte beyond ASCII.
    qsizetype deliverAsciiLine(QString &line, const char *data, qsizetype start, qsizetype size);

    QMutex m_lock;
    // The unterminated rest of what was fed, at most kMaxLineBytes of it.
    QByteArray m_buffer;
    // The room of a line handed on, kept for the next one that runs past a chunk: lines of a
    // few hundred kilobytes then cost no allocation each. Both are kept only up to the bound.
    QByteArray m_spare;
    // The decoded line, kept between feeds for the same reason.
    QString m_line;
    // Bytes of the pending line past kMaxLineBytes, not kept.
    qint64 m_dropped = 0;
    LineHandler m_onLine;
};
