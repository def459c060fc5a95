#pragma once

#include <QString>

#include <optional>

// Reading a backup tool's output lines into progress; pure.
namespace BackupProgress {

// The last percentage (0 to 100) in a line: a run of digits and full stops ended by "%";
// none when there is none in range.
[[nodiscard]] std::optional<double> parsePercent(const QString &line);

// "4m 7s", "1h 5m", "59s"; negative seconds read as 0.
[[nodiscard]] QString durationText(double seconds);

// "about 30m 0s left" from the fraction done and the seconds since the launch; empty while
// no fraction above 0.02 is known.
[[nodiscard]] QString etaText(std::optional<double> fraction, std::optional<double> elapsed);

// Whether a (trimmed, non-empty) line becomes the shown step: every sixth counted line, and
// every line with a percentage, about receiving files, or naming the full backup.
[[nodiscard]] bool isDetailLine(const QString &line, qint64 lineCounter, bool hasPercent);

// A fraction as the whole percent the tool printed (0.29 reads 29, not 28.999…).
[[nodiscard]] int wholePercent(double fraction);

} // namespace BackupProgress
