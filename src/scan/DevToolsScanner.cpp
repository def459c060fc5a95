#include "DevToolsScanner.h"

#include "ScannerSupport.h"

#include "Files.h"
#include "HomeFolder.h"
#include "Shell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace DevToolsScanner {

namespace {

using Risk = ScanItem::Risk;

const QString kXcode = QStringLiteral("Xcode");
const QString kSimulators = QStringLiteral("Simulators");
const QString kPackages = QStringLiteral("Package managers");
const QString kTooling = QStringLiteral("Tooling");

const QString kDeleteUnavailable = QStringLiteral("xcrun simctl delete unavailable");

struct Row
{
    const char *title;
    const char *suffix;
    const QString &group;
    const char *note;
    Risk risk;
};

} // namespace

QList<CacheLocation> table(const QString &home)
{
    // Claude Desktop's updater cache is left to the AI caches list, which owns that app's
    // folders, so no folder is counted twice on the dashboard.
    static const Row rows[] = {
        {"Xcode DerivedData", "/Library/Developer/Xcode/DerivedData", kXcode,
         "rebuilt on next build", Risk::Safe},
        {"Xcode caches", "/Library/Caches/com.apple.dt.Xcode", kXcode, "", Risk::Safe},
        {"iOS DeviceSupport symbols", "/Library/Developer/Xcode/iOS DeviceSupport", kXcode,
         "re-fetched when a device connects", Risk::Safe},
        {"SwiftUI Previews", "/Library/Developer/Xcode/UserData/Previews", kXcode, "", Risk::Safe},
        {"Xcode Archives", "/Library/Developer/Xcode/Archives", kXcode,
         "release archives, keep unless you already shipped them", Risk::Caution},
        {"CoreSimulator caches", "/Library/Developer/CoreSimulator/Caches", kSimulators, "",
         Risk::Safe},
        {"Homebrew download cache", "/Library/Caches/Homebrew", kPackages, "brew cleanup",
         Risk::Safe},
        {"npm cache", "/.npm/_cacache", kPackages, "", Risk::Safe},
        {"pnpm store", "/Library/pnpm/store", kPackages,
         "pnpm store prune keeps referenced packages", Risk::Safe},
        {"Yarn cache", "/Library/Caches/Yarn", kPackages, "", Risk::Safe},
        {"Bun install cache", "/.bun/install/cache", kPackages, "", Risk::Safe},
        {"uv cache", "/.cache/uv", kPackages, "", Risk::Safe},
        {"pip cache", "/Library/Caches/pip", kPackages, "", Risk::Safe},
        {"pip cache (XDG)", "/.cache/pip", kPackages, "", Risk::Safe},
        {"CocoaPods cache", "/Library/Caches/CocoaPods", kPackages, "", Risk::Safe},
        {"Cargo registry", "/.cargo/registry", kPackages, "", Risk::Safe},
        {"Gradle caches", "/.gradle/caches", kPackages, "", Risk::Safe},
        {"Maven repository", "/.m2/repository", kPackages, "", Risk::Caution},
        {"Go build cache", "/Library/Caches/go-build", kPackages, "", Risk::Safe},
        {"Go module cache", "/go/pkg/mod", kPackages, "", Risk::Caution},
        {"pre-commit cache", "/.cache/pre-commit", kTooling, "", Risk::Safe},
        {"Playwright browsers", "/Library/Caches/ms-playwright", kTooling,
         "npx playwright install restores", Risk::Caution},
        {"Puppeteer browsers", "/.cache/puppeteer", kTooling, "", Risk::Caution},
        {"Cypress cache", "/Library/Caches/Cypress", kTooling, "", Risk::Safe},
        {"Electron cache", "/Library/Caches/electron", kTooling, "", Risk::Safe},
        {"Docker data", "/Library/Containers/com.docker.docker/Data", kTooling,
         "images and volumes. Prune these from Docker instead", Risk::Caution},
    };
    QList<CacheLocation> locations;
    for (const Row &row : rows) {
        locations.append({QString::fromUtf8(row.title), home + QString::fromUtf8(row.suffix),
                          row.group, QString::fromUtf8(row.note), row.risk});
    }
    return locations;
}

QString commandFor(const QString &title)
{
    if (title == u"Homebrew download cache")
        return QStringLiteral("brew cleanup --prune=all -s");
    if (title == u"npm cache")
        return QStringLiteral("npm cache clean --force");
    if (title == u"pnpm store")
        return QStringLiteral("pnpm store prune");
    if (title == u"uv cache")
        return QStringLiteral("uv cache clean");
    return {};
}

bool isOwnCommand(const QString &command)
{
    static const QStringList own = {
        commandFor(QStringLiteral("Homebrew download cache")),
        commandFor(QStringLiteral("npm cache")),
        commandFor(QStringLiteral("pnpm store")),
        commandFor(QStringLiteral("uv cache")),
        kDeleteUnavailable,
    };
    return own.contains(command);
}

std::optional<SimctlDevices> parseSimctlDevices(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        document.object().isEmpty())
        return std::nullopt;
    const QJsonValue devices = document.object().value(QStringLiteral("devices"));
    if (!devices.isObject())
        return std::nullopt;
    SimctlDevices counts;
    const QJsonObject runtimes = devices.toObject();
    for (auto runtime = runtimes.begin(); runtime != runtimes.end(); ++runtime) {
        if (!runtime.value().isArray())
            return std::nullopt;
        const QJsonArray list = runtime.value().toArray();
        for (const QJsonValue &device : list) {
            if (!device.isObject())
                return std::nullopt;
            ++counts.all;
            const QJsonValue available = device.toObject().value(QStringLiteral("isAvailable"));
            if (available.isBool() && !available.toBool())
                ++counts.unavailable;
        }
    }
    return counts;
}

QList<ScanItem> scan(const QString &homeOrEmpty)
{
    const QString home = homeOrEmpty.isEmpty() ? homeFolder() : homeOrEmpty;
    QList<ScanItem> rows;
    for (const CacheLocation &cache : table(home)) {
        const QString command = commandFor(cache.title);
        LocationRow location{cache.path,
                             cache.title,
                             cache.group,
                             cache.note.isEmpty() ? std::nullopt : std::optional(cache.note),
                             command.isEmpty() ? ScanItem::Action::Trash
                                               : ScanItem::Action::Command,
                             command,
                             cache.risk,
                             false};
        addLocation(rows, location);
    }

    const auto devices = parseSimctlDevices(
        runShell(QStringLiteral("xcrun simctl list devices -j 2>/dev/null")).toUtf8());
    if (!devices)
        return rows;
    const QString devicesFolder = home + QStringLiteral("/Library/Developer/CoreSimulator/Devices");
    const qint64 devicesBytes = diskUsageBytes(devicesFolder);
    if (devices->unavailable >= 1) {
        ScanItem item;
        item.id = QStringLiteral("simctl-unavailable");
        item.title = QStringLiteral("Unavailable simulators (%1)").arg(devices->unavailable);
        item.subtitle =
            QStringLiteral("runtimes no longer installed  ·  xcrun simctl delete unavailable");
        item.bytes = 0;
        item.group = kSimulators;
        item.action = ScanItem::Action::Command;
        item.command = kDeleteUnavailable;
        item.risk = Risk::Safe;
        rows.append(item);
    }
    ScanItem all;
    all.id = QStringLiteral("simctl-all");
    all.title = QStringLiteral("All simulator devices (%1)").arg(devices->all);
    all.subtitle = QStringLiteral(
        "~/Library/Developer/CoreSimulator/Devices  ·  devices are recreated on demand");
    all.path = devicesFolder;
    all.bytes = devicesBytes;
    all.group = kSimulators;
    all.action = ScanItem::Action::Command;
    all.command = QStringLiteral("xcrun simctl shutdown all; xcrun simctl delete all");
    all.risk = Risk::Caution;
    rows.append(all);
    return rows;
}

} // namespace DevToolsScanner
