#include "DeveloperReports.h"

#include "Files.h"
#include "SystemWords.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace DeveloperReports {

namespace {

// Only the twelve biggest apps are probed: each probe may wait for its time-out.
constexpr int kReportedApps = 12;

// Label widths: the process name, and the state, level and kind words of a control.
constexpr int kNameColumn = 24;
constexpr int kStateColumn = 9;
constexpr int kLevelColumn = 9;
constexpr int kKindColumn = 11;

QString commandTagged(const PostureCommand &command)
{
    // Both tags are eight characters, so the command lines start in one column.
    return (command.admin ? QStringLiteral("[admin] ") : QStringLiteral("[user]  ")) +
           command.command;
}

} // namespace

QString fixedColumn(const QString &text, int width)
{
    return text.leftJustified(width, u' ', true);
}

QString decimalText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Locale-free, shortest round-trip digits, never an exponent.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QStringList architectureReport(const ArchitectureFacts &facts)
{
    const QString notInstalled = QStringLiteral("(not installed)");
    return {
        QStringLiteral("native slice : ") + facts.nativeArchitecture,
        QStringLiteral("uname -m     : ") + facts.unameOutput.trimmed(),
        QStringLiteral("brew prefix  : ") + facts.brewPrefix.value_or(notInstalled),
        QStringLiteral("brew binary  : ") +
            (facts.brewPrefix ? *facts.brewPrefix + QStringLiteral("/bin/brew") : notInstalled),
        onThisSystem(QStringLiteral("macOS        : "), QStringLiteral("system       : ")) +
            facts.systemVersion,
    };
}

QString respondingWord(RunningApps::Answer answer)
{
    switch (answer) {
    case RunningApps::Answer::Disabled:
        return QStringLiteral("unknown");
    case RunningApps::Answer::NoAnswer:
        return QStringLiteral("NOT RESPONDING");
    case RunningApps::Answer::Answered:
    case RunningApps::Answer::Failed:
        break;
    }
    return QStringLiteral("responding");
}

QStringList runningAppsReport(bool accessibilityGranted, const QList<RunningApp> &sampled,
                              const std::function<RunningApps::Answer(qint32)> &probe)
{
    QStringList lines{QStringLiteral("Accessibility granted: ") +
                      (accessibilityGranted ? QStringLiteral("true") : QStringLiteral("false"))};
    QList<RunningApp> apps = sampled;
    std::stable_sort(apps.begin(), apps.end(),
                     [](const RunningApp &a, const RunningApp &b) { return a.memory > b.memory; });
    if (apps.size() > kReportedApps)
        apps.resize(kReportedApps);
    for (const RunningApp &app : std::as_const(apps)) {
        const RunningApps::Answer answer = probe ? probe(app.pid) : RunningApps::Answer::Disabled;
        lines.append(QStringLiteral("  ") + fixedColumn(app.name, kNameColumn) +
                     QStringLiteral(" pid ") + QString::number(app.pid) + QStringLiteral("\tcpu ") +
                     decimalText(app.cpu) + QStringLiteral("%\t") +
                     sharedByteFormatter().string(app.memory) + u'\t' + respondingWord(answer));
    }
    return lines;
}

QString postureStateWord(PostureControl::Status status)
{
    return PostureControl::toRaw(status);
}

QString postureLevelWord(PostureLevel level)
{
    switch (level) {
    case PostureLevel::Baseline:
        return QStringLiteral("baseline");
    case PostureLevel::Safe:
        return QStringLiteral("safe");
    case PostureLevel::Safer:
        return QStringLiteral("safer");
    case PostureLevel::Safest:
        return QStringLiteral("safest");
    case PostureLevel::Extreme:
        break;
    }
    return QStringLiteral("extreme");
}

QString postureKindWord(const PostureControl &control)
{
    switch (control.kind) {
    case PostureControl::Kind::Auto:
        return control.needsAdmin ? QStringLiteral("auto/admin") : QStringLiteral("auto/user");
    case PostureControl::Kind::Guided:
        return QStringLiteral("guided");
    case PostureControl::Kind::Advisory:
        break;
    }
    // An advisory control that carries a link is listed like a guided one.
    return control.link ? QStringLiteral("guided") : QStringLiteral("advisory");
}

QStringList postureReport(const QList<PostureControl> &listing, const QList<PostureControl> &table,
                          const CommandLookup &commandFor)
{
    QStringList lines;
    for (const PostureControl &control : listing) {
        lines.append(fixedColumn(postureStateWord(control.status), kStateColumn) +
                     fixedColumn(postureLevelWord(control.level), kLevelColumn) +
                     fixedColumn(postureKindWord(control), kKindColumn) + control.id);
    }
    lines.append(QString());
    lines.append(QStringLiteral("--- command table (dry run, nothing executed) ---"));
    for (const PostureControl &control : table) {
        if (control.kind != PostureControl::Kind::Auto)
            continue;
        lines.append(control.id + u':');
        const auto on = commandFor ? commandFor(control.id, true) : std::nullopt;
        lines.append(QStringLiteral("   on : ") +
                     (on ? commandTagged(*on) : QStringLiteral("MISSING")));
        const auto off = commandFor ? commandFor(control.id, false) : std::nullopt;
        lines.append(QStringLiteral("   off: ") +
                     (off ? commandTagged(*off) : QStringLiteral("(one way, by design)")));
    }
    return lines;
}

} // namespace DeveloperReports
