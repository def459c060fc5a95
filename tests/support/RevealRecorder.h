#pragma once

#include "TempHome.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A stand-in file manager for one test: a dbus-send in the home's .local/bin records each
// call, so a test can tell which file a "show in the file manager" named, by its bytes.
class RevealRecorder
{
public:
    explicit RevealRecorder(const TempHome &home);
    // Ends with its row only once no call it stands in for is still running: the home ends
    // what the row started, and a call ended so would read as failed and make the app open
    // the folder instead, in the next row.
    ~RevealRecorder();
    RevealRecorder(const RevealRecorder &) = delete;
    RevealRecorder &operator=(const RevealRecorder &) = delete;

    // Forgets the last call, before the next reveal.
    void clear() const;
    // The path, as its own bytes, of the item the last ShowItems call named; none when no call
    // arrived within timeoutMs (the call runs in the background after a click).
    [[nodiscard]] std::optional<QByteArray> revealed(int timeoutMs = 20000) const;

private:
    QString m_log;
    QString m_script;
};
