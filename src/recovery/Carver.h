#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>

// Brings deleted files back from raw bytes (a disk image, a card dump, a raw drive) without a
// file system: finds the signatures known formats begin with, works out from the bytes where
// each file ends, and copies it into an output folder under a numbered name.
namespace Carver {
Q_NAMESPACE

enum class Category { Image, Pdf, Office, Video, Audio, Database };
Q_ENUM_NS(Category)

inline size_t qHash(Category category, size_t seed = 0) noexcept
{
    return ::qHash(int(category), seed);
}

using Categories = QSet<Category>;

// Every category, in the order the screen offers them.
[[nodiscard]] const QList<Category> &allCategories();
[[nodiscard]] QString toRaw(Category category);
[[nodiscard]] std::optional<Category> fromRaw(const QString &raw);
[[nodiscard]] QString title(Category category);

// One file a run wrote. `bytes` is what really reached the file; `partial` marks a file that
// was cut short: its own structure breaks off (something else overwrote the rest), or the
// source ends before it does.
struct Recovered
{
    QUuid id;
    QString path;
    QString type;
    QString ext;
    qint64 bytes = 0;
    qint64 offset = 0;
    bool partial = false;

    friend bool operator==(const Recovered &, const Recovered &) = default;
};

// A file found and not written because it is longer than its family's bound (Limits) and its
// own structure doesn't show where it ends.
struct PastSizeLimit
{
    Category category = Category::Image;
    QString type;         // as Recovered::type: "ZIP/Office", "MP4"
    qint64 length = 0;    // as far as its walk took it
    bool atLeast = false; // its walk stopped at the bound: it is longer still
    qint64 bound = 0;     // the longest file of its family written unproven
    qint64 leftOut = 0;   // of its bytes, those no file written holds
    // Its first bound's bytes are written, as one of the files written, cut short there (a
    // document whose objects run on): only the rest is left out.
    bool writtenUpToBound = false;

    friend bool operator==(const PastSizeLimit &, const PastSizeLimit &) = default;
};

// How a scan ended; the caller words each outcome.
enum class ScanEnd {
    Finished,     // the source gave no more bytes
    Cancelled,    // isCancelled answered true
    ReadFailed,   // reading the source failed part way
    CouldNotOpen, // the source could not be opened, or is not a file or disk
};

// Of files past their family's bound, those not written (one written up to its bound is among
// the files written).
[[nodiscard]] inline int notWrittenCount(const QList<PastSizeLimit> &files)
{
    return int(std::count_if(files.cbegin(), files.cend(),
                             [](const PastSizeLimit &file) { return !file.writtenUpToBound; }));
}

struct ScanResult
{
    // Every file written, in the order found.
    QList<Recovered> files;
    // Files found that could not be written, counted by the error (an errno value) that
    // stopped each: a read-only or full output, one that can't be made, ... What was begun of
    // such a file is removed.
    QMap<int, int> unwritten;
    // Files found and not written because the run's limits were reached: kMaxFiles written, or
    // the files written would have held more of the source's bytes than it holds (each byte
    // counted once, however many files hold it) or come to more than its size in all, but for
    // whole files written apart from a file cut short they lie in. The whole source is
    // searched all the same.
    int pastFileLimit = 0;
    int pastByteLimit = 0;
    // Files found and not written because they are longer than their family's bound while
    // their own structure doesn't show where they end: media whose tables don't show them whole
    // and whose boxes don't give their extent (a last box that runs to an end the source doesn't
    // mark), archives whose end record doesn't prove them whole from their first entry,
    // pictures whose walk runs on past their bound. Where one ends is a guess over hundreds of
    // megabytes. Each is named with its size and the bytes of it no file written holds; one
    // whose bytes other files written hold all is none.
    QList<PastSizeLimit> pastSizeLimit = {};
    // Databases written only up to Limits::largestUnprovenDatabase, their own pages not proving
    // them whole (marked cut short), and the bytes their headers claim past it, left out.
    int cutAtSizeLimit = 0;
    qint64 leftPastSizeLimit = 0;
    ScanEnd end = ScanEnd::Finished;

    [[nodiscard]] int unwrittenCount() const;
    // Found and not written for the run's limits or their families' bounds.
    [[nodiscard]] int pastLimitCount() const
    {
        return pastFileLimit + pastByteLimit + notWrittenCount(pastSizeLimit);
    }
    // Written and not.
    [[nodiscard]] int foundCount() const
    {
        return int(files.size()) + unwrittenCount() + pastLimitCount();
    }
};

// What to read: a path, or a descriptor already opened for it (raw disks are opened by a
// privileged helper and handed over). The descriptor stays the caller's.
struct Source
{
    QString path;
    int descriptor = -1;
};

// The most files one run writes; it searches on past them and counts those it finds. Files
// that pass their format's checks come first: once the limit is reached, each one found takes
// the place of a fragment written before (cut short, or not passing its checks), and one
// larger than a picture of one pixel that of such a small one when no fragment is left, so
// neither fragments nor specks hide a file.
inline constexpr int kMaxFiles = 5000;

// The longest media file (MP4, QuickTime, M4A, HEIC) written when its own tables don't show it
// whole and its boxes don't give its extent. One they show whole, or whose boxes chain by their
// own sizes to its end (a video whose index is gone), is written however long (a phone's
// minutes of 4K video run past a gigabyte).
inline constexpr qint64 kLargestUnprovenMedia = 500 * 1024 * 1024;

// The longest database written when its own pages don't prove it whole (then it is written cut
// there). One they prove whole is written to the length its header gives, however long.
inline constexpr qint64 kLargestUnprovenDatabase = 500 * 1024 * 1024;

// The longest archive written when its own end record doesn't prove it whole from the first
// entry it names. One it proves whole is written however long (a folder of videos stored).
inline constexpr qint64 kLargestUnprovenArchive = 300 * 1024 * 1024;

// The longest document (PDF) written when its own cross-reference section doesn't prove it
// whole (then it is written cut there, and how far its objects run on past it is told). One it
// proves whole, or whose first object names its length, is written however long.
inline constexpr qint64 kLargestUnprovenDocument = 200 * 1024 * 1024;

// What a run may write; tests stand in smaller ones.
struct Limits
{
    // A drive that holds only so many bytes; -1: the real one.
    qint64 outputSpace = -1;
    qint64 largestUnprovenMedia = kLargestUnprovenMedia;
    qint64 largestUnprovenDatabase = kLargestUnprovenDatabase;
    qint64 largestUnprovenArchive = kLargestUnprovenArchive;
    qint64 largestUnprovenDocument = kLargestUnprovenDocument;
};

struct Hooks
{
    // Asked before the first read, after every chunk and, between, every few milliseconds of
    // work (CarveStop), so that a stop is heard at once wherever the run is.
    std::function<bool()> isCancelled;
    std::function<void(qint64 read, qint64 total)> progress;
    // A file written.
    std::function<void(const Recovered &)> found;
    // A file found that could not be written, and the error (an errno value) that stopped it.
    std::function<void(int error)> notWritten;
    // A file found and not written because the run's limits were reached, or one past its
    // family's bound that its own structure doesn't show whole (ScanResult::pastSizeLimit), as
    // it is found. Of the latter, those whose bytes files written later hold all are not named
    // in the end: the result's counts are the last word.
    std::function<void()> pastLimit;
    // A file written and then taken back to make room under kMaxFiles for one that passes its
    // format's checks: this one didn't (cut short, or holding nothing), or was one of a pixel's
    // size making room for a larger one. Its file is removed, and pastLimit is called for it.
    std::function<void(const Recovered &)> withdrawn;
};

// Reads the whole source in 8 MiB chunks and writes every file of the enabled kinds it finds
// into output, which is created when missing. limit is the source's size, 0 or less to take it
// from the source. Never overwrites anything in output: a taken name moves the numbering on.
// Files of every kind are followed, those not asked for too: any file found ends the one before
// it where it was written over it (CarveQueue says how). A file whose structure was followed to
// its end is taken whole, and what lies inside it is part of it; anything inside a file that was
// cut short or whose end is a guess is written too. A header is judged by the bytes after it as
// the pass finds it (CarveHeaderCheck), and one whose bytes just repeat one short unit (a card
// filled with one pattern) begins no file; nor does one whose structure holds nothing of its
// format (CarveEnd::hollow). A file that passes its format's checks is always written. Of a run
// of one family's headers each close after the one before, none of them such a file (a card
// written full of crafted headers), the fragments past the first few are not written but for
// the run's last; where the run is dense, the pass lists its first few headers and where the
// rest lie, and those are tried at growing distances, searched again one by one where the run
// turns into files (icons in a cache). The end markers a format's end is searched for by
// are found in the same pass as the headers, and searches are remembered, so a source full of
// headers without an end is read once. A stop is heard within moments wherever the run is (a
// file half copied then is removed; files not yet settled are not written). Blocks; call it off
// the GUI thread. The hooks run on the calling thread.
ScanResult scan(const Source &source, const QString &output, const Categories &enabled,
                qint64 limit, const Hooks &hooks, const Limits &limits = {});

// The size of the item at path as the file system records it; 0 when it can't be read.
[[nodiscard]] qint64 fileSize(const QString &path);

} // namespace Carver

Q_DECLARE_METATYPE(Carver::Recovered)
