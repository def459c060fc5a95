#include "ProjectCachesScanner.h"

#include "DevToolsScanner.h"

#include "Collector.h"
#include "Continuation.h"
#include "Files.h"
#include "Sorvick.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>

namespace {

// kb * 1024 must fit a signed 64-bit count: 2^53 kilobytes would already be 2^63 bytes.
constexpr double kMaxKb = 9007199254740992.0; // 2^53

std::optional<QString> stringField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<SorvickItem> SorvickItem::decode(const QString &line)
{
    if (!line.startsWith(u'{'))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const auto tier = stringField(object, QStringLiteral("tier"));
    const auto label = stringField(object, QStringLiteral("label"));
    const auto path = stringField(object, QStringLiteral("path"));
    const auto cmd = stringField(object, QStringLiteral("cmd"));
    const QJsonValue kb = object.value(QStringLiteral("kb"));
    if (!tier || !label || !path || !cmd || !kb.isDouble())
        return std::nullopt;
    const double size = kb.toDouble();
    if (size != std::floor(size) || size < 0 || size >= kMaxKb)
        return std::nullopt;
    // The path is the row's id and what goes to the Trash; a relative one would name a
    // different file depending on where the app happens to run.
    if (!QDir::isAbsolutePath(*path))
        return std::nullopt;
    return SorvickItem{*tier, *label, *path, kb.toInteger(), *cmd};
}

QStringList projectCachesArguments(const ScanOptionsMap &options)
{
    QStringList arguments = {QStringLiteral("clean"), QStringLiteral("--json")};
    if (options.value(QStringLiteral("global"), true) == false)
        arguments << QStringLiteral("--no-global");
    if (options.value(QStringLiteral("keepEnvs"), false))
        arguments << QStringLiteral("--keep-envs");
    return arguments;
}

QString projectCachesGroup(const QString &tier)
{
    if (tier == u"cache")
        return QStringLiteral("Build output & caches");
    if (tier == u"env")
        return QStringLiteral("Environments (node_modules, .venv, .uv-cache)");
    if (tier == u"file")
        return QStringLiteral("Log, bytecode and .DS_Store files");
    if (tier == u"global")
        return QStringLiteral("Global caches outside the GitHub folder");
    return tier;
}

ScanItem projectCachesRow(const SorvickItem &finding)
{
    ScanItem item;
    item.id = finding.path;
    item.title = finding.label;
    item.subtitle = prettyPath(finding.path);
    item.path = finding.path;
    item.bytes = finding.kb * 1024;
    item.group = projectCachesGroup(finding.tier);
    item.risk = ScanItem::Risk::Safe;
    if (finding.cmd.isEmpty()) {
        item.action = ScanItem::Action::Trash;
    } else {
        item.subtitle += QStringLiteral("  ·  ") + finding.cmd;
        item.action = ScanItem::Action::Command;
        item.command = finding.cmd;
        // Smart Clean runs safe picks unseen; an outside command waits for the user's tick.
        if (!DevToolsScanner::isOwnCommand(finding.cmd))
            item.risk = ScanItem::Risk::Caution;
    }
    return item;
}

QFuture<QList<ScanItem>> scanProjectCaches(const ScanOptionsMap &options)
{
    auto found = std::make_shared<Collector<ScanItem>>();
    QObject *const app = QCoreApplication::instance();
    return Continuation::after(runSorvick(projectCachesArguments(options),
                                          [found](const QString &line) {
                                              if (const auto finding = SorvickItem::decode(line))
                                                  found->append(projectCachesRow(*finding));
                                          }))
        .then(app, [found](int) { return found->items(); })
        .onFailed(app, [found] { return found->items(); });
}
