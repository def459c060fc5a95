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

// The text shown while no estimate can be given.
inline constexpr auto kEstimating = u"estimating…";
// The text shown once progress has stopped for longer than it took to come last time.
inline constexpr auto kWaiting = u"waiting for the phone";

// A point of a run's progress: the fraction done at a time (seconds on any one clock).
struct ProgressPoint
{
    double fraction = 0;
    double at = 0;
};

// The estimate at time now from the rate between base and last (where the percentage last
// rose), counted down since then: "about 4m 2s left"; kEstimating when no rate is known yet
// (no two points, no progress between them, or last at 2 % or below), or when the count has
// run out while the tool has not caught up. previousAt is when the percentage rose before last
// (base's time when not given): once no progress has come for longer than that last interval
// (and at least a second), the rate no longer holds and it is kWaiting, not a falling figure.
[[nodiscard]] QString remainingText(std::optional<ProgressPoint> base, ProgressPoint last,
                                    double now, std::optional<double> previousAt = std::nullopt);

// Whether a (trimmed, non-empty) line becomes the shown step: every sixth counted line, and
// every line with a percentage, about receiving files, or naming the full backup.
[[nodiscard]] bool isDetailLine(const QString &line, qint64 lineCounter, bool hasPercent);

// A fraction as the whole percent the tool printed (0.29 reads 29, not 28.999…).
[[nodiscard]] int wholePercent(double fraction);

} // namespace BackupProgress
