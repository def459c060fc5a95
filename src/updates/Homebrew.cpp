#include "Homebrew.h"

#include "Shell.h"

#include <QCollator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

QString HomebrewPackage::toRaw(Kind kind)
{
    return kind == Kind::Cask ? QStringLiteral("cask") : QStringLiteral("formula");
}

std::optional<HomebrewPackage::Kind> HomebrewPackage::kindFromRaw(const QString &raw)
{
    if (raw == u"formula")
        return Kind::Formula;
    if (raw == u"cask")
        return Kind::Cask;
    return std::nullopt;
}

size_t qHash(const HomebrewPackage &package, size_t seed) noexcept
{
    return qHashMulti(seed, package.name, int(package.kind), package.installedVersion.has_value(),
                      package.installedText(), package.latestVersion.has_value(),
                      package.latestText(), package.desc.value_or(QString()));
}

namespace Homebrew {

namespace {

QString flag(Package::Kind kind)
{
    return kind == Package::Kind::Cask ? QStringLiteral("--cask") : QStringLiteral("--formula");
}

QStringList words(const QString &line)
{
    return line.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

QStringList prefixes()
{
    QStringList list;
    const QString custom = qEnvironmentVariable("HOMEBREW_PREFIX");
    if (!custom.isEmpty())
        list.append(custom);
    list << QStringLiteral("/opt/homebrew") << QStringLiteral("/usr/local");
    return list;
}

std::optional<QString> brewPath()
{
    for (const QString &prefix : prefixes()) {
        if (QFileInfo::exists(prefix + QStringLiteral("/bin/brew")))
            return prefix;
    }
    return std::nullopt;
}

QString commandHead(const QString &prefix)
{
    return QString::fromUtf16(kCommandPrefix) + shellQuoted(prefix + QStringLiteral("/bin/brew")) +
           u' ';
}

QList<Package> parseList(const QString &output, Package::Kind kind)
{
    QList<Package> packages;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = words(line);
        if (parts.isEmpty())
            continue;
        Package package;
        package.name = parts.first();
        package.kind = kind;
        if (parts.size() >= 2)
            package.installedVersion = parts.last();
        packages.append(package);
    }
    return packages;
}

void sortByName(QList<Package> &packages)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(packages.begin(), packages.end(), [&](const Package &a, const Package &b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

QList<Package> installedPackages()
{
    QList<Package> packages;
    for (const Package::Kind kind : {Package::Kind::Formula, Package::Kind::Cask}) {
        const std::optional<QString> prefix = brewPath();
        if (!prefix)
            return {};
        packages += parseList(runShell(commandHead(*prefix) + QStringLiteral("list ") + flag(kind) +
                                       QStringLiteral(" --versions 2>/dev/null")),
                              kind);
    }
    sortByName(packages);
    return packages;
}

QList<Package> parseOutdated(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return {};
    const QJsonObject root = document.object();
    QList<Package> packages;
    const std::pair<const char *, Package::Kind> arrays[] = {{"formulae", Package::Kind::Formula},
                                                             {"casks", Package::Kind::Cask}};
    for (const auto &[key, kind] : arrays) {
        for (const QJsonValue &entry : root.value(QLatin1String(key)).toArray()) {
            const QJsonObject object = entry.toObject();
            const QJsonValue name = object.value(QStringLiteral("name"));
            if (!name.isString())
                continue;
            Package package;
            package.name = name.toString();
            package.kind = kind;
            const QJsonValue installed = object.value(QStringLiteral("installed_versions"));
            if (installed.isArray()) {
                const QJsonArray versions = installed.toArray();
                const bool allText = std::all_of(versions.begin(), versions.end(),
                                                 [](const QJsonValue &v) { return v.isString(); });
                if (!versions.isEmpty() && allText)
                    package.installedVersion = versions.last().toString();
            } else if (installed.isString()) {
                package.installedVersion = installed.toString();
            }
            const QJsonValue current = object.value(QStringLiteral("current_version"));
            if (current.isString())
                package.latestVersion = current.toString();
            packages.append(package);
        }
    }
    return packages;
}

QList<Package> outdatedPackages()
{
    const std::optional<QString> prefix = brewPath();
    if (!prefix)
        return {};
    return parseOutdated(
        runShell(commandHead(*prefix) + QStringLiteral("outdated --json=v2 --greedy 2>/dev/null"))
            .toUtf8());
}

std::optional<QString> parseVersion(const QString &output)
{
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    const QStringList parts = words(lines.first());
    if (parts.isEmpty())
        return std::nullopt;
    return parts.last();
}

std::optional<QString> version()
{
    const std::optional<QString> prefix = brewPath();
    if (!prefix)
        return std::nullopt;
    return parseVersion(runShell(commandHead(*prefix) + QStringLiteral("--version 2>/dev/null")));
}

std::optional<QString> command(const QString &prefix, const Package &package, const QString &verb)
{
    QString arguments = verb;
    if (package.kind == Package::Kind::Cask)
        arguments += QStringLiteral("--cask ");
    arguments += shellQuoted(package.name);
    return commandHead(prefix) + arguments;
}

std::optional<QString> command(const Package &package, const QString &verb)
{
    const std::optional<QString> prefix = brewPath();
    if (!prefix)
        return std::nullopt;
    return command(*prefix, package, verb);
}

std::optional<QString> installCommand(const Package &package)
{
    return command(package, QStringLiteral("install "));
}

std::optional<QString> uninstallCommand(const Package &package)
{
    return command(package, QStringLiteral("uninstall "));
}

std::optional<QString> upgradeCommand(const Package &package)
{
    return command(package, QStringLiteral("upgrade "));
}

} // namespace Homebrew
