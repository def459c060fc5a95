#pragma once

#include "PostureControl.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// How the catalogue looks at the machine. Every probe is read-only; tests replace all three.
struct PostureProbes
{
    // One probe command line; its standard output untrimmed, empty when it failed.
    std::function<QString(const QString &command)> shell;
    // Whether a file or bundle exists.
    std::function<bool(const QString &path)> exists;
    // "LISTENING" when something accepts connections on the local SSH port, else "CLOSED".
    std::function<QString()> sshListener;
    // Whether a probe's tool (an absolute path) is there to ask. A control whose tool is
    // missing is "unknown": an empty answer from a tool that never ran says nothing about
    // the setting. Unset: every tool is taken to be there.
    std::function<bool(const QString &tool)> hasTool;

    // The real machine: the login shell, the file system, and for SSH either the one-second
    // connection attempt (macOS) or the kernel's socket tables (elsewhere).
    [[nodiscard]] static PostureProbes system();
};

// The thirty controls in catalogue order with the state each has now. Blocks for as long as
// its probes take (23 shell runs, one after another); never fails.
[[nodiscard]] QList<PostureControl> buildPostureControls(const PostureProbes &probes);
[[nodiscard]] QList<PostureControl> buildPostureControls();

// Whether the kernel socket table text (/proc/net/tcp or /proc/net/tcp6) holds a socket in
// the listening state on the given local port.
[[nodiscard]] bool socketTableHasListener(const QString &table, int port);

// The text rules of the probes: the whole trimmed text as a floating-point number, and as an
// optional sign followed by digits that fit 64 bits.
[[nodiscard]] std::optional<double> parsePostureDecimal(const QString &text);
[[nodiscard]] std::optional<qint64> parsePostureWholeNumber(const QString &text);
