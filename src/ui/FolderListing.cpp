#include "FolderListing.h"

#include "NativePath.h"
#include "VisibleText.h"

#include <QCollator>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace FolderListing {

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray &folder)
{
    QByteArray path = folder;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return QByteArray("/");
    return path.left(slash);
}

QStringList patternsOf(const QString &nameFilter)
{
    static const QRegularExpression inParentheses(QStringLiteral(R"(\(([^)]*)\))"));
    const QRegularExpressionMatch match = inParentheses.match(nameFilter);
    const QString patterns = match.hasMatch() ? match.captured(1) : nameFilter;
    return patterns.split(u' ', Qt::SkipEmptyParts);
}

namespace {

// The patterns as expressions; none when one of them takes every name.
QList<QRegularExpression> compiledPatterns(const QStringList &patterns)
{
    QList<QRegularExpression> globs;
    for (const QString &pattern : patterns) {
        if (pattern == u"*")
            return {};
        globs << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
    }
    return globs;
}

bool anyMatches(const QList<QRegularExpression> &globs, const QString &name)
{
    return globs.isEmpty() ||
           std::any_of(globs.cbegin(), globs.cend(), [&name](const QRegularExpression &glob) {
               return glob.match(name).hasMatch();
           });
}

} // namespace

bool matches(const QString &name, const QStringList &patterns)
{
    return anyMatches(compiledPatterns(patterns), name);
}

Listing list(const QByteArray &folder, const Options &options)
{
    Listing listing;
    // Opened once and read relative to it: the names are the folder's own, whatever its path
    // is renamed to while it is read.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        listing.readable = false;
        return listing;
    }
    const QList<QRegularExpression> globs = compiledPatterns(options.patterns);
    for (const QByteArray &name : NativePath::namesIn(folder)) {
        if (!options.hidden && name.startsWith('.'))
            continue;
        struct stat own = {};
        if (::fstatat(dir, name.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        Entry entry;
        entry.name = name;
        entry.isDir = S_ISDIR(own.st_mode);
        if (S_ISLNK(own.st_mode)) {
            struct stat followed = {};
            entry.isDir =
                ::fstatat(dir, name.constData(), &followed, 0) == 0 && S_ISDIR(followed.st_mode);
        }
        if (options.foldersOnly && !entry.isDir)
            continue;
        entry.isText = NativePath::isText('/' + name);
        // A name shown on one row: escaped where it is not text, marked, cut.
        entry.shown = shownLabel(NativePath::shown('/' + name).mid(1));
        if (!entry.isDir && !anyMatches(globs, entry.shown))
            continue;
        entry.bytes = entry.isDir ? 0 : qint64(own.st_size);
        entry.modified = QDateTime::fromMSecsSinceEpoch(qint64(own.st_mtim.tv_sec) * 1000 +
                                                        own.st_mtim.tv_nsec / 1000000);
        listing.entries.append(entry);
    }
    ::close(dir);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // Sort keys made once: comparing through the collator's keys is what keeps 60,000
    // names quick.
    QList<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(listing.entries.size());
    for (qsizetype i = 0; i < listing.entries.size(); ++i)
        keys.append({collator.sortKey(listing.entries.at(i).shown), i});
    std::stable_sort(keys.begin(), keys.end(), [&listing](const auto &a, const auto &b) {
        const Entry &ea = listing.entries.at(a.second);
        const Entry &eb = listing.entries.at(b.second);
        if (ea.isDir != eb.isDir)
            return ea.isDir;
        return a.first.compare(b.first) < 0;
    });
    QList<Entry> sorted;
    sorted.reserve(keys.size());
    for (const auto &key : std::as_const(keys))
        sorted.append(std::move(listing.entries[key.second]));
    listing.entries = std::move(sorted);
    return listing;
}

} // namespace FolderListing
