#pragma once

#include "ConsoleTail.h"

#include <QMutex>
#include <QStringList>
#include <QStringView>

#include <functional>

// Lines of a running child on their way from its reader's pool thread to a console on the GUI
// thread: they wait here and the GUI thread takes them in batches, so a tool printing millions
// of lines costs one queued call per batch, not one per line. What waits is a console's tail
// (ConsoleTail): when the GUI thread falls that far behind, the oldest waiting lines go and the
// next batch counts them. A line is copied in, so the reader keeps its fast path.
class ConsoleFeed
{
public:
    // wake is called (from the pushing thread) when lines wait and no batch has been asked for
    // since the last was taken.
    explicit ConsoleFeed(std::function<void()> wake);

    void push(QStringView line);

    struct Batch
    {
        QStringList lines;
        qint64 dropped = 0; // lines let go before these, for want of room
        bool more = false;  // lines still wait: the caller asks for the next batch itself
    };
    // At most limit lines (all with a negative limit).
    [[nodiscard]] Batch take(qsizetype limit);

    // "… 12 lines not kept": where a console notes the lines a batch did not bring.
    [[nodiscard]] static QString gapNote(qint64 count);

private:
    QMutex m_lock;
    ConsoleTail m_waiting;
    qint64 m_droppedTold = 0;
    bool m_wakePending = false;
    std::function<void()> m_wake;
};
