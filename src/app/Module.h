#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Categories {
enum class Category : int;
}

// The 37 tools, in their fixed order. The raw value of a tool is its case name with a
// small first letter ("devCaches"); the URL scheme and the settings speak raw values.
namespace Modules {
Q_NAMESPACE
QML_NAMED_ELEMENT(Module)

enum class Module : int {
    Uninstaller,
    Orphans,
    Lipo,
    Receipts,
    Services,
    Homebrew,
    DevCaches,
    DevTools,
    Backup,
    Models,
    System,
    LargeFiles,
    TuneUp,
    Running,
    Ai,
    Traces,
    Sentinel,
    SecureWipe,
    Inspector,
    Devices,
    Pictures,
    RecoveryMac,
    RecoveryWatch,
    Privacy,
    Knows,
    Malware,
    Messages,
    SiriAI,
    Updates,
    Geo,
    Drives,
    Storage,
    Duplicates,
    Protection,
    Logs,
    Browsers,
    Schedule,
};
Q_ENUM_NS(Module)

[[nodiscard]] QList<Module> allCases();
[[nodiscard]] QString toRaw(Module module);
// Exact, case-sensitive match of a raw value; nothing for any other text.
[[nodiscard]] std::optional<Module> fromRaw(const QString &raw);
[[nodiscard]] QString title(Module module);
[[nodiscard]] QString symbol(Module module);
[[nodiscard]] QColor color(Module module);
// The first category whose cards hold the tool; Pulse when none does.
[[nodiscard]] Categories::Category category(Module module);

// Beside the type, so that every hash container finds it by argument-dependent lookup; one
// declared outside the namespace is not seen from inside Qt's templates.
inline size_t qHash(Module module, size_t seed = 0) noexcept
{
    return ::qHash(int(module), seed);
}

} // namespace Modules

using Module = Modules::Module;
