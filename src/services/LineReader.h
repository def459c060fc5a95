#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <functional>

// Cuts a byte stream into lines. Every carriage return or line feed ends a line (so CR LF
// yields an empty line too), bytes are decoded as UTF-8 only once their line is complete,
// and the callback runs outside the lock. Feeding is linear in the bytes fed, however
// long a line grows.
class LineReader
{
public:
    using LineHandler = std::function<void(const QString &)>;

    explicit LineReader(LineHandler onLine);

    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &chunk) { feed(chunk.constData(), chunk.size()); }
    // Hands on the unterminated rest, if any, as one last line.
    void flush();

private:
    QMutex m_lock;
    // The unterminated rest of what was fed.
    QByteArray m_buffer;
    LineHandler m_onLine;
};
