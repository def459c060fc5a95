#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the end of one backup launch means, from its exit status and the last lines the run
// printed; pure.
namespace BackupEnd {

// At most this many automatic retries per run (so three launches).
inline constexpr int kMaxRetries = 2;
// The run keeps this many of its last non-empty lines for the analysis.
inline constexpr int kTailLines = 25;

enum class Outcome { Succeeded, Paused, Retry, Failed };

// Whether text (lower case) tells of a dropped connection worth a retry. Error codes
// ("-256", "-4") count only as codes, not inside a UUID or a longer number, and "mux" only
// as a word, not inside "usbmuxd".
[[nodiscard]] bool isRetryable(const QString &lowerText);

// Whether the last lines (as kept by the run) tell of a dropped connection, the way the
// failure text reads them: the error help is about the connection only then.
[[nodiscard]] bool toldOfDroppedConnection(const QStringList &lastLines);
// Whether they name the error code -256 (the phone dropped the connection).
[[nodiscard]] bool toldOfError256(const QStringList &lastLines);

// Status 0 succeeded, 15 or -15 was stopped; any other failure is retried while the last
// lines tell of a dropped connection and retries are left.
[[nodiscard]] Outcome outcome(int status, const QStringList &lastLines, int attempt);

// "Connection dropped, retrying (attempt 2 of 3). Unlock the phone." for the attempt number
// after the raise.
[[nodiscard]] QString retryText(int attempt);
[[nodiscard]] QString pausedText(const QString &elapsed);
// A stopped run that left nothing Resume could go on from.
[[nodiscard]] QString stoppedText(const QString &elapsed);
// The failure sentence, from the last lines and the fraction done so far; resumable false
// when the run left nothing Resume could go on from (then Resume is not named).
[[nodiscard]] QString failureText(const QStringList &lastLines, std::optional<double> fraction,
                                  const QString &elapsed, bool resumable = true);
// What the help shows of a failed run's own output: the last line that names an error, else
// the last line; empty when it printed nothing.
[[nodiscard]] QString lastWords(const QStringList &lastLines);
[[nodiscard]] QString successText(const QString &elapsed, const QString &dest, qsizetype domains);

} // namespace BackupEnd
