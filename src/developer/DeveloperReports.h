#pragma once

#include "PostureCommands.h"
#include "PostureControl.h"
#include "RunningApp.h"
#include "RunningApps.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The diagnostic reports a developer asks for at launch, as lines of text. Pure: the facts
// come in, the lines go out; the switches gather the facts and print the lines.
namespace DeveloperReports {

// text in a column of width: padded with spaces on the right, or cut to its first width
// UTF-16 code units.
[[nodiscard]] QString fixedColumn(const QString &text, int width);

// The shortest decimal text that reads back as the same double, always with a fractional
// part: 0.0, 3.5, 112.25.
[[nodiscard]] QString decimalText(double value);

struct ArchitectureFacts
{
    // The processor architecture the application was built for.
    QString nativeArchitecture;
    // What "uname -m" printed, untrimmed; empty when the shell could not run.
    QString unameOutput;
    // The Homebrew prefix; none when Homebrew is not installed.
    std::optional<QString> brewPrefix;
    // The system's readable name and version.
    QString systemVersion;
};

// Five lines, their values lined up after 15-character labels.
[[nodiscard]] QStringList architectureReport(const ArchitectureFacts &facts);

// The state word of one responsiveness answer: "unknown", "NOT RESPONDING" or "responding".
[[nodiscard]] QString respondingWord(RunningApps::Answer answer);

// "Accessibility granted: ...", then the twelve apps that use the most memory (ties keep
// their sampled order), each with its answer to probe.
[[nodiscard]] QStringList
runningAppsReport(bool accessibilityGranted, const QList<RunningApp> &sampled,
                  const std::function<RunningApps::Answer(qint32)> &probe);

// The words a control is listed with.
[[nodiscard]] QString postureStateWord(PostureControl::Status status);
[[nodiscard]] QString postureLevelWord(PostureLevel level);
[[nodiscard]] QString postureKindWord(const PostureControl &control);

using CommandLookup = std::function<std::optional<PostureCommand>(const QString &id, bool on)>;

// One line per control (state, level and kind in fixed columns, then the id), an empty line,
// the table's header, then for each automatic control of table its id and the commands that
// switch it on and off. Nothing is run.
[[nodiscard]] QStringList postureReport(const QList<PostureControl> &listing,
                                        const QList<PostureControl> &table,
                                        const CommandLookup &commandFor);

} // namespace DeveloperReports
