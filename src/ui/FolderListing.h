#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One folder's entries as the app's own chooser lists them: read by their bytes, so a name
// that is not text is listed (escaped) and taken by its own bytes, and filtered and sorted
// where they are read, so a folder of tens of thousands of entries reaches the window ready
// to show. Blocks; run it off the GUI thread.
namespace FolderListing {

struct Entry
{
    QByteArray name;    // the name's own bytes
    QString shown;      // as a row shows it: escaped where it is not text, marked, cut
    bool isDir = false; // a link to a folder counts as one
    bool isText = true;
    qint64 bytes = 0;
    QDateTime modified;
};

struct Options
{
    bool foldersOnly = false;
    bool hidden = false;
    // Patterns a file's name must match one of ("*.md"), case-insensitive; folders always
    // pass. Empty: every file.
    QStringList patterns;
};

struct Listing
{
    QList<Entry> entries;
    // False when the folder could not be read (gone, no permission, no folder).
    bool readable = true;
};

// Folders first, then by name as a person sorts them (case-insensitive, numbers by value).
[[nodiscard]] Listing list(const QByteArray &folder, const Options &options);

// The patterns of a name filter as a file dialog writes it: "Markdown (*.md *.markdown)"
// gives "*.md" and "*.markdown"; a filter without parentheses is its own patterns.
[[nodiscard]] QStringList patternsOf(const QString &nameFilter);

// Whether a name matches one of the patterns (* and ? wildcards, case-insensitive).
[[nodiscard]] bool matches(const QString &name, const QStringList &patterns);

// A folder's parent by its bytes; the folder itself for "/".
[[nodiscard]] QByteArray parentOf(const QByteArray &folder);

// A name inside a folder, by bytes.
[[nodiscard]] QByteArray joined(const QByteArray &folder, const QByteArray &name);

} // namespace FolderListing
