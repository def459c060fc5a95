#include "Lipo.h"

#include "Counted.h"
#include "Numbers.h"
#include "Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

QString FatApp::detail() const
{
    return archs.join(QStringLiteral(" + ")) + QStringLiteral("  ·  ") +
           counted(lprojCount, QStringLiteral("language")) + QStringLiteral("  ·  ") + id();
}

namespace Lipo {

QString archsCommand(const QString &executable)
{
    return QStringLiteral("lipo -archs ") + shellQuoted(executable) +
           QStringLiteral(" 2>/dev/null");
}

QString detailedInfoCommand(const QString &executable)
{
    return QStringLiteral("lipo -detailed_info ") + shellQuoted(executable) +
           QStringLiteral(" 2>/dev/null");
}

QStringList parseArchs(const QString &output)
{
    QStringList archs;
    for (const QString &piece : output.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            archs.append(name);
    }
    return archs;
}

qint64 parseForeignBytes(const QString &output)
{
    qint64 foreign = 0;
    QString arch;
    for (const QString &raw : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u"architecture ")) {
            arch = line.mid(13);
        } else if (line.startsWith(u"size ") && arch != u"arm64") {
            bool ok = false;
            const qint64 size = line.mid(5).toLongLong(&ok);
            // A size below zero, or one that would carry the sum past any count, doesn't read.
            if (!ok || size < 0)
                continue;
            if (const std::optional<qint64> sum = Numbers::sum(foreign, size))
                foreign = *sum;
        }
    }
    return foreign;
}

int languageFolderCount(const QString &bundlePath)
{
    const QDir resources(bundlePath + QStringLiteral("/Contents/Resources"));
    int count = 0;
    for (const QString &name :
         resources.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (QFileInfo(name).suffix() == u"lproj")
            ++count;
    }
    return count;
}

QString mainExecutable(const QString &bundlePath)
{
    const std::optional<QVariantMap> info = bundleInfo(bundlePath);
    if (!info)
        return {};
    const QVariant value = info->value(QStringLiteral("CFBundleExecutable"));
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString name = value.toString();
    // A name that reaches outside Contents/MacOS is not the bundle's executable.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == u"." || name == u"..")
        return {};
    const QString path = bundlePath + QStringLiteral("/Contents/MacOS/") + name;
    return QFileInfo(path).isFile() ? path : QString();
}

QStringList keepList(const QStringList &preferredLanguages)
{
    QStringList keep = {QStringLiteral("en"), QStringLiteral("Base"), QStringLiteral("en_US"),
                        QStringLiteral("en-US")};
    for (const QString &language : preferredLanguages) {
        const QString prefix = language.left(2);
        if (!prefix.isEmpty() && !keep.contains(prefix))
            keep.append(prefix);
    }
    return keep;
}

QString thinningScript(const QString &bundlePath, bool pruneLanguages, const QStringList &keep)
{
    QStringList lines = {
        QStringLiteral("set -e"),
        // The login shell is zsh, where a pattern that matches nothing (an app without
        // language folders) is an error that would stop the script before signing.
        QStringLiteral("setopt nonomatch 2>/dev/null || true"),
        QStringLiteral("APP=") + shellQuoted(bundlePath),
        QStringLiteral("find \"$APP\" -type f \\( -perm -u+x -o -name '*.dylib' \\) | while IFS= "
                       "read -r f; do"),
        QStringLiteral("  a=$(lipo -archs \"$f\" 2>/dev/null || true)"),
        QStringLiteral("  case \"$a\" in *' '*) lipo -thin arm64 \"$f\" -output \"$f.thin\" && "
                       "mv -f \"$f.thin\" \"$f\";; esac"),
        QStringLiteral("done"),
    };
    if (pruneLanguages) {
        QStringList quoted;
        for (const QString &name : keep)
            quoted.append(shellQuoted(name));
        lines.append(QStringLiteral("for d in \"$APP\"/Contents/Resources/*.lproj; do n=$(basename "
                                    "\"$d\" .lproj); keep=0; for k in ") +
                     quoted.join(QLatin1Char(' ')) +
                     QStringLiteral("; do [ \"$n\" = \"$k\" ] && keep=1; done; [ $keep -eq 0 ] && "
                                    "rm -rf \"$d\"; done; true"));
    }
    // The rewritten bundle no longer matches its signature: a failed re-sign must fail the
    // run, with the signing tool's last line shown.
    lines.append(QStringLiteral("sig=$(codesign --force --deep --sign - \"$APP\" 2>&1) || { "
                                "printf '%s\\n' \"$sig\" | tail -1; exit 1; }"));
    lines.append(QStringLiteral("printf '%s\\n' \"$sig\" | tail -1"));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QList<FatApp> findFatApps(const QList<InstalledApp> &apps,
                          const std::function<QString(const QString &)> &run,
                          Inspection *inspection)
{
    QList<FatApp> fat;
    Inspection seen;
    for (const InstalledApp &app : apps) {
        if (app.bundleID && app.bundleID->startsWith(u"com.apple."))
            continue;
        // Thinning reaches the bundle through text paths in command lines, where a name that
        // is not text would name a look-alike: such an app counts as not inspected.
        if (!app.pathIsText()) {
            ++seen.candidates;
            continue;
        }
        const QString executable = mainExecutable(app.path());
        if (executable.isEmpty())
            continue;
        ++seen.candidates;
        const QStringList archs = parseArchs(run(archsCommand(executable)));
        // lipo names at least one architecture for any binary it can read.
        if (!archs.isEmpty())
            ++seen.inspected;
        if (archs.size() < 2)
            continue;
        FatApp entry;
        entry.app = app;
        entry.archs = archs;
        entry.foreignBytes = parseForeignBytes(run(detailedInfoCommand(executable)));
        entry.lprojCount = languageFolderCount(app.path());
        fat.append(entry);
    }
    std::stable_sort(fat.begin(), fat.end(), [](const FatApp &a, const FatApp &b) {
        return a.foreignBytes > b.foreignBytes;
    });
    if (inspection)
        *inspection = seen;
    return fat;
}

} // namespace Lipo
