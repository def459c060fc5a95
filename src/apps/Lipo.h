#pragma once

#include "FatApp.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Thinning universal apps to their arm64 code: the lipo queries and their parsers, the
// keep-list of language folders and the thinning script.
namespace Lipo {

[[nodiscard]] QString archsCommand(const QString &executable);
[[nodiscard]] QString detailedInfoCommand(const QString &executable);
// `lipo -archs`: the names separated by blanks.
[[nodiscard]] QStringList parseArchs(const QString &output);
// `lipo -detailed_info`: the summed "size" of every slice whose architecture is not
// exactly arm64 (a size before any architecture line counts too); sizes that don't read,
// are negative or would carry the sum past what a count holds are ignored.
[[nodiscard]] qint64 parseForeignBytes(const QString &output);
// Entries ending in ".lproj" directly in the bundle's Contents/Resources.
[[nodiscard]] int languageFolderCount(const QString &bundlePath);
// The bundle's main executable, from CFBundleExecutable; empty when it names none that
// exists.
[[nodiscard]] QString mainExecutable(const QString &bundlePath);

// The language folders pruning keeps: en, Base, en_US, en-US and the first two letters of
// each preferred language; no duplicates.
[[nodiscard]] QStringList keepList(const QStringList &preferredLanguages);
// The script that thins one bundle in place, optionally drops the language folders not in
// keep, and signs the bundle ad hoc. A signing failure fails the script.
[[nodiscard]] QString thinningScript(const QString &bundlePath, bool pruneLanguages,
                                     const QStringList &keep);

// What a search looked at: the apps with a main executable to ask about (Apple's own left
// out), and those lipo answered for. None answered means nothing could be told.
struct Inspection
{
    int candidates = 0;
    int inspected = 0;
};

// The universal apps among the given ones (Apple's own skipped), largest foreign bytes
// first. run is the blocking shell runner. Blocks.
[[nodiscard]] QList<FatApp> findFatApps(const QList<InstalledApp> &apps,
                                        const std::function<QString(const QString &)> &run,
                                        Inspection *inspection = nullptr);

} // namespace Lipo
