#include "Module.h"
#include "VocabularyTable.h"

#include "Category.h"
#include "SystemWords.h"

#include <array>

namespace Modules {
namespace {

struct ModuleInfo
{
    const char *raw;
    const char *title;
    const char *symbol;
    float red, green, blue;
};

// In declaration order of the enum.
constexpr std::array<ModuleInfo, 37> kModules = {{
    {"uninstaller", "Installed apps", "square.grid.2x2", 0.62f, 0.4f, 1.f},
    {"orphans", "Leftovers", "questionmark.folder", 1.f, 0.45f, 0.7f},
    {"lipo", "Universal binaries", "cpu", 0.3f, 0.72f, 0.68f},
    {"receipts", "Install receipts", "doc.text", 0.55f, 0.6f, 0.8f},
    {"services", "Background services", "gearshape.2", 0.5f, 0.55f, 0.7f},
    {"homebrew", "Apps & Packages", "mug", 0.9f, 0.7f, 0.25f},
    {"devCaches", "Project caches", "hammer", 0.95f, 0.45f, 0.35f},
    {"devTools", "Tool caches", "wrench.and.screwdriver", 0.85f, 0.55f, 0.2f},
    {"backup", "Backup", "externaldrive", 0.3f, 0.6f, 1.f},
    {"models", "Model archive", "archivebox", 0.45f, 0.5f, 0.95f},
    {"system", "Deep clean", "sparkles.square.filled.on.square", 0.3f, 0.8f, 0.55f},
    {"largeFiles", "Large files", "doc.viewfinder", 0.2f, 0.75f, 0.75f},
    {"tuneUp", "Tune-up", "bolt.badge.clock", 1.f, 0.62f, 0.25f},
    {"running", "Running Apps", "app.badge.checkmark", 0.42f, 0.78f, 0.55f},
    {"ai", "Models & caches", "brain", 0.6f, 0.45f, 1.f},
    {"traces", "Trace search", "scope", 0.7f, 0.45f, 1.f},
    {"sentinel", "Trash watch", "eye", 1.f, 0.72f, 0.3f},
    {"secureWipe", "Wipe for good", "flame", 1.f, 0.45f, 0.3f},
    {"inspector", "Inspector", "magnifyingglass.circle.fill", 0.66f, 0.48f, 1.f},
    {"devices", "Phone Recovery", "iphone.gen3", 1.f, 0.45f, 0.68f},
    {"pictures", "Pictures", "photo.on.rectangle.angled", 1.f, 0.5f, 0.62f},
    {"recoveryMac", "macOS recovery", "macbook", 0.16f, 0.52f, 0.42f},
    {"recoveryWatch", "Apple Watch", "applewatch", 0.85f, 0.3f, 0.52f},
    {"privacy", "Privacy", "hand.raised.fill", 0.28f, 0.68f, 1.f},
    {"knows", "What your Mac knows about you", "eye.trianglebadge.exclamationmark", 0.85f, 0.35f, 0.85f},
    {"malware", "Malware scan", "ladybug.fill", 1.f, 0.4f, 0.4f},
    {"messages", "Messages", "message.fill", 0.3f, 0.68f, 1.f},
    {"siriAI", "Siri & AI", "waveform.circle.fill", 0.55f, 0.45f, 1.f},
    {"updates", "Updates", "arrow.triangle.2.circlepath", 0.24f, 0.8f, 0.95f},
    {"geo", "Location map", "map.fill", 0.35f, 0.82f, 0.55f},
    {"drives", "Drives", "externaldrive.connected.to.line.below", 0.4f, 0.62f, 1.f},
    {"storage", "Storage Map", "chart.pie.fill", 0.45f, 0.55f, 1.f},
    {"duplicates", "Duplicates", "square.on.square.dashed", 0.3f, 0.78f, 0.82f},
    {"protection", "Security Level", "checkmark.shield.fill", 0.25f, 0.75f, 0.65f},
    {"logs", "Logs", "doc.text.magnifyingglass", 1.f, 0.58f, 0.35f},
    {"browsers", "Browsers", "globe", 0.35f, 0.7f, 0.95f},
    {"schedule", "Daily wipe", "clock.arrow.2.circlepath", 0.5f, 0.65f, 1.f},
}};

static_assert(kModules.size() == std::size_t(Module::Schedule) + 1);

const ModuleInfo &info(Module module)
{
    return kModules[std::size_t(module)];
}

} // namespace

QList<Module> allCases()
{
    return VocabularyTable::allCases<Module>(kModules);
}

QString toRaw(Module module)
{
    return QString::fromLatin1(info(module).raw);
}

std::optional<Module> fromRaw(const QString &raw)
{
    return VocabularyTable::fromRaw<Module>(kModules, raw);
}

QString title(Module module)
{
    // Names that speak of the computer itself say which system it is only on a Mac.
    if (module == Module::RecoveryMac)
        return onThisSystem(QString::fromUtf8(info(module).title),
                            QStringLiteral("Recovery on this computer"));
    if (module == Module::Knows)
        return onThisSystem(QString::fromUtf8(info(module).title),
                            QStringLiteral("What your computer knows about you"));
    return QString::fromUtf8(info(module).title);
}

QString symbol(Module module)
{
    return QString::fromLatin1(info(module).symbol);
}

QColor color(Module module)
{
    const ModuleInfo &m = info(module);
    return QColor::fromRgbF(m.red, m.green, m.blue, 1.f);
}

Categories::Category category(Module module)
{
    for (const Category c : Categories::allCases()) {
        for (const Sub &card : Categories::subs(c)) {
            if (card.module == module)
                return c;
        }
    }
    return Category::SmartSweep;
}

} // namespace Modules
