#pragma once

#include "ScanItem.h"

#include <QList>
#include <QString>

// The places where macOS and Apple's services keep information about the user, and the one
// conversion of those places into cleaning-list rows, shared by the privacy inventory and the
// Siri & AI list so a location is listed, sized and removed the same way in both.
namespace PrivacyScanner {

// One data location.
struct Source
{
    QString title;
    QString path;
    QString group;
    QString collects;
    ScanItem::Risk risk = ScanItem::Risk::Caution;
    bool admin = false;             // system-owned: removal needs the administrator runner
    bool informationalOnly = false; // shown for information, never removed

    friend bool operator==(const Source &, const Source &) = default;
};

// Where the catalogue is rooted. home is the user's home folder; system is put in front of
// the machine-wide paths (empty on a real Mac, a fixture tree in tests).
struct Roots
{
    QString home;
    QString system;

    [[nodiscard]] static Roots current();
};

// The thirteen inventory locations, built afresh on every call.
[[nodiscard]] QList<Source> sources(const Roots &roots = Roots::current());
// The nine Siri, Dictation, Suggestions and Apple Intelligence locations.
[[nodiscard]] QList<Source> siriAISources(const Roots &roots = Roots::current());

// Why the Siri & AI list can't look here, or empty when it can: Siri, dictation and Apple
// Intelligence are macOS's own, so elsewhere a list of none of their places would read as
// "already clean" when there was nothing to look at.
[[nodiscard]] QString siriAIUnavailable(const QList<Source> &sources = siriAISources());

// One row per source whose path exists, in input order, sized with du. Blocks.
[[nodiscard]] QList<ScanItem> items(const QList<Source> &sources);

// The row of one source with its size already known.
[[nodiscard]] ScanItem item(const Source &source, qint64 bytes);

} // namespace PrivacyScanner
