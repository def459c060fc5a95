#pragma once

#include "ScanItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Building blocks shared by the cleaning lists' scanners. Scanners are plain blocking
// functions run off the GUI thread; a missing or unreadable location only leaves rows out.

// The direct entries of a folder as full paths, hidden ones skipped, in the order the file
// system lists them. Empty when the folder is missing or cannot be listed. A name that is not
// text is left out (a row made from it would act on a look-alike of it) and counted in
// leftOut when given. The folder is opened with no link followed below its root (see
// LinkFreePath.h): with a link, a file or a mount in its place or on the way to it nothing is
// listed, and refused (when given) says why.
[[nodiscard]] QStringList shallowEntries(const QString &folder, qsizetype *leftOut = nullptr,
                                         QString *refused = nullptr);

// A row in group saying that folder was not looked into and why; none for an empty reason.
void addRefused(QList<ScanItem> &rows, const QString &group, const QString &folder,
                const QString &refused);

// A row in group saying how many entries were left out for their names; none for 0.
void addLeftOut(QList<ScanItem> &rows, const QString &group, qsizetype count);

// Row subtitles: the display path, then the last-used label (unless left out) and the note
// when there are any, joined by "  ·  ".
[[nodiscard]] QString locationSubtitle(const QString &path, const std::optional<QString> &note,
                                       bool withLastUsed = true);

// What a scanner knows about a location before it is measured.
struct LocationRow
{
    QString path;
    QString title;
    QString group;
    std::optional<QString> note;
    ScanItem::Action action = ScanItem::Action::Trash;
    QString command;
    ScanItem::Risk risk = ScanItem::Risk::Safe;
    bool withLastUsed = true;
};

// The row for a location that exists and takes at least one byte, identified by its path;
// none otherwise. Measures the location with du. A location that is a link, or lies below
// one (see LinkFreePath.h), is neither measured nor offered: its row says why, and does
// nothing.
[[nodiscard]] std::optional<ScanItem> locationItem(const LocationRow &location);

// The row that stands for a location (existing) that is a link or lies below one: it says why
// and does nothing. None when nothing is in the way.
[[nodiscard]] std::optional<ScanItem> refusedLocation(const QString &path, const QString &title,
                                                      const QString &group);

// locationItem(), appended to rows when there is one.
void addLocation(QList<ScanItem> &rows, const LocationRow &location);

// Whether the login shell finds a tool by this name on the children's search path.
[[nodiscard]] bool shellFindsTool(const QString &name);

// For a list's availability check: a sentence saying the tool is missing and what therefore
// can't be listed, or empty when the shell finds it.
[[nodiscard]] QString missingToolProblem(const QString &tool, const QString &whatIsListed);
