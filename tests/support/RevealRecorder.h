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

    // Forgets the last call, before the next reveal.
    void clear() const;
    // The path, as its own bytes, of the item the last ShowItems call named; none when no call
    // arrived within timeoutMs (the call runs in the background after a click).
    [[nodiscard]] std::optional<QByteArray> revealed(int timeoutMs = 20000) const;

private:
    QString m_log;
};
