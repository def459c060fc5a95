#include "InstalledAppsOutput.h"

#include "Files.h"

#include <algorithm>

namespace InstalledAppsOutput {

namespace {

// Spaces and double quotes off both ends.
QString trimQuoted(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto strip = [](QChar c) { return c == u' ' || c == u'"'; };
    while (start < end && strip(text.at(start)))
        ++start;
    while (end > start && strip(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QStringList listUserArguments(const QString &udid)
{
    return {QStringLiteral("-u"), udid, QStringLiteral("list"), QStringLiteral("-o"),
            QStringLiteral("list_user")};
}

QStringList listAllArguments(const QString &udid)
{
    return {QStringLiteral("-u"), udid, QStringLiteral("list")};
}

QStringList uninstallArguments(const QString &udid, const QString &bundleId)
{
    return {QStringLiteral("-u"), udid, QStringLiteral("uninstall"), bundleId};
}

std::optional<DeviceModelInstalledApp> parseLine(const QString &line)
{
    if (line.contains(u"CFBundleIdentifier") || line.contains(u"Total:"))
        return std::nullopt;
    DeviceModelInstalledApp app;
    const QStringList commaPieces = line.split(QStringLiteral(", "));
    if (commaPieces.size() > 2 && commaPieces.first().contains(u'.')) {
        app.id = trimQuoted(commaPieces.at(0));
        app.version = trimQuoted(commaPieces.at(1));
        app.name = trimQuoted(commaPieces.mid(2).join(QStringLiteral(", ")));
        return app;
    }
    const QStringList dashPieces = line.split(QStringLiteral(" - "));
    if (dashPieces.size() == 2 && dashPieces.first().contains(u'.')) {
        app.id = trimQuoted(dashPieces.at(0));
        app.name = trimQuoted(dashPieces.at(1));
        return app;
    }
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const auto id = std::find_if(words.cbegin(), words.cend(), [](const QString &word) {
        return word.contains(u'.') && !word.contains(u'/');
    });
    if (id == words.cend())
        return std::nullopt;
    app.id = *id;
    QString rest = line;
    rest.remove(*id);
    app.name = trimmedBlanks(rest);
    if (app.name.isEmpty())
        app.name = *id;
    return app;
}

QList<DeviceModelInstalledApp> parseListing(const QString &output)
{
    QList<DeviceModelInstalledApp> apps;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (std::optional<DeviceModelInstalledApp> app = parseLine(line))
            apps.append(*app);
    }
    std::stable_sort(apps.begin(), apps.end(),
                     [](const DeviceModelInstalledApp &a, const DeviceModelInstalledApp &b) {
                         return a.name.toLower() < b.name.toLower();
                     });
    return apps;
}

bool removalSucceeded(int status, const QString &output)
{
    return status == 0 && !output.contains(QStringLiteral("error"), Qt::CaseInsensitive);
}

QString removalFailureReason(const QString &output)
{
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QStringLiteral("unknown error") : lines.constLast();
}

} // namespace InstalledAppsOutput
