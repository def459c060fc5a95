#pragma once

#include "ExtentMap.h"
#include "LeftBehind.h"
#include "WipeGuard.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Overwrites and removes what the user named, and tells for every file what became of it. It
// walks by descriptor (DescriptorWalk): no link is followed, no other file system or mount is
// entered, and a file is overwritten only through the descriptor that was checked, only when it
// has no other name (st_nlink 1) and only where overwriting reaches the old blocks. The app runs
// it in a worker; the privileged helper runs the same code for what needs administrator rights.
//
// Plain C++ (no Qt): the privileged helper builds it too.
namespace SecureEraser {

// What became of one file (or other entry) of a target.
enum class Outcome : std::uint8_t {
    Overwritten,           // overwritten, synced, then removed
    RemovedNoData,         // removed; it held no data of its own (a link, pipe, device, empty file)
    RemovedNotOverwritten, // removed, but its data was not overwritten (why says why)
    Kept,                  // still there (why says why)
    NeedsAdmin,            // still there: only administrator rights could reach it
    LeftAlone,             // on another file system or mount inside the target: not touched
    OverwrittenKept,       // overwritten and synced, but its name is still there (why says why)
    NotReached,            // never opened (why says why): a folder not reached keeps all it holds
};
inline constexpr int kOutcomeCount = 8;

enum class Why : std::uint8_t {
    None,
    OtherNames,       // hard links elsewhere keep the data reachable
    CopyOnWrite,      // the file system writes changes to new blocks
    Overlay,          // an overlay keeps the original in a lower layer
    OverwriteFailed,  // the overwrite stopped with an error
    NotWritable,      // could not be opened for writing
    RemoveFailed,     // could not be removed
    Unreadable,       // could not be looked at or into
    Replaced,         // turned into another item while the wipe ran
    TooDeep,          // nested deeper than the walk goes
    OtherFileSystem,  // another drive or mount
    Stopped,          // the wipe was stopped while it was overwritten
    NotEmpty,         // a folder that still holds something
    KnownFolder,      // a second name of a folder never wiped (a home, a system folder)
    SharesData,       // its blocks are shared with another file (a reflink copy)
    RemoveNeedsAdmin, // only administrator rights could remove its name
    Moved,            // the file system moved it off some of its own blocks instead of writing them
};
inline constexpr int kWhyCount = 17;

// One entry whose outcome is worth naming (everything but a clean overwrite or a removal of
// something without data).
struct Note
{
    std::string path;
    Outcome outcome = Outcome::Kept;
    Why why = Why::None;
    int error = 0;
    bool isFolder = false;

    friend bool operator==(const Note &, const Note &) = default;
};

// A file as the system tells files apart: its device and inode.
using FileKey = std::pair<std::uint64_t, std::uint64_t>;

// A file a walk left in place (overwritten or not), with its note as it was written.
struct KeptFile
{
    FileKey file;
    Note note;
    bool noted = false; // the note is among the result's notes (not left out)

    friend bool operator==(const KeptFile &, const KeptFile &) = default;
};

// Counts of a target's files, folders apart. A file with several names is counted once in the
// run, whichever of its names the targets hold.
struct Tally
{
    std::uint64_t overwritten = 0;
    std::uint64_t removedNoData = 0;
    std::uint64_t removedNotOverwritten = 0;
    // Of those: files whose other names keep the data, files on a file system that keeps
    // old copies (copy-on-write, overlay), and files whose blocks another file shares (all of
    // them: nothing of their own to overwrite).
    std::uint64_t notOverwrittenLinked = 0;
    std::uint64_t notOverwrittenCopied = 0;
    std::uint64_t notOverwrittenShared = 0;
    // Files (and other entries but folders) still there, for any reason but rights.
    std::uint64_t kept = 0;
    // Entries still there because only administrator rights could reach them (a folder among
    // them could not be looked into), and emptied folders only those rights could remove.
    std::uint64_t needsAdmin = 0;
    std::uint64_t foldersNeedAdmin = 0;
    std::uint64_t leftAlone = 0;
    std::uint64_t foldersRemoved = 0;
    std::uint64_t foldersKept = 0;
    std::uint64_t bytesOverwritten = 0;
    // Files overwritten whose names could not be removed afterwards: their data is gone, their
    // names remain. Of those, the ones only administrator rights could remove.
    std::uint64_t overwrittenKept = 0;
    std::uint64_t overwrittenNeedsAdmin = 0;
    // Entries never opened (too deep, changed before they were opened); a folder among them
    // stands for everything it holds.
    std::uint64_t notReached = 0;
    // Files overwritten of which some blocks are shared with files that were not wiped:
    // writing gave this file new blocks there, and the shared ones (sharedBytes in all) stay
    // with the others. Blocks shared only among the files wiped are written in the end by
    // the last of them and are not counted here.
    std::uint64_t overwrittenPartShared = 0;
    std::uint64_t sharedBytes = 0;
    // Files overwritten that the file system moved off some of their own blocks instead of
    // writing them (movedBytes in all): the old blocks stay, unwritten, in the free space.
    std::uint64_t overwrittenPartMoved = 0;
    std::uint64_t movedBytes = 0;

    [[nodiscard]] std::uint64_t removed() const
    {
        return overwritten + removedNoData + removedNotOverwritten;
    }
    Tally &operator+=(const Tally &other);
    friend bool operator==(const Tally &, const Tally &) = default;
};

enum class TargetState : std::uint8_t {
    Walked,      // the walk ran over it (the tally says how it went)
    Refused,     // refusal says why
    Changed,     // it is no longer the item that was added (a link on its path, another item)
    Gone,        // nothing there any more
    Unreachable, // its folder could not be opened (error says why)
    Stopped,     // the walk was stopped before it ended
};
inline constexpr int kTargetStateCount = 6;

struct TargetResult
{
    TargetState state = TargetState::Walked;
    std::optional<WipeGuard::Refusal> refusal;
    int error = 0;
    Tally tally;
    std::vector<Note> notes;
    std::uint64_t notesLeftOut = 0;
    // The file system that kept the overwrite from reaching the data ("btrfs", "overlay").
    std::string fileSystem;
    // Files named earlier in the run by a walk of another process (Options::linkedElsewhere)
    // whose data this walk overwrote.
    std::vector<FileKey> reachedLinked;
    // The files of this target whose overwrite left old blocks unwritten, as they stand at the
    // end of the walk (counted in the tally); a later walk of the run may still write them.
    std::vector<LeftBehind> leftBehind;
    // Of the stretches an earlier walk of another process left behind (Options::leftElsewhere),
    // those this walk wrote in place.
    std::vector<Stretch> wroteLeftBehind;
    // The files this walk left in place (the app's walk: a stopped helper's merge needs them).
    std::vector<KeptFile> keptFiles;
    // With Options::tellMet, and only when the walk was stopped: every entry it met.
    std::vector<FileKey> met;

    [[nodiscard]] bool fullyRemoved() const;
    friend bool operator==(const TargetResult &, const TargetResult &) = default;
};

// An item as it was added: its canonical path and what it was then (none when nothing was
// there).
struct Target
{
    std::string path;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> identity; // device, inode
};

struct Progress
{
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

struct Options
{
    int passes = 3;
    // A permission refusal is kept for administrator rights (NeedsAdmin) rather than final.
    bool adminCanFollow = true;
    const std::atomic<bool> *stop = nullptr;
    std::function<void(const Progress &)> progress;
    // Told before every entry below a target is looked at (tests change the tree here).
    std::function<void(const std::string &path)> beforeEntry;
    // Asked, beside stop, at every entry and between the chunks of a file: true once the run
    // is to stop (the helper reads its stop channel here).
    std::function<bool()> stopAsked;
    std::size_t maxNotes = 200;
    // Files some of whose names an earlier walk of this run removed (the app's own, before the
    // helper's), counted there: another of their names is not counted again here, and one
    // whose data is overwritten here is told in reachedLinked.
    std::vector<FileKey> linkedElsewhere;
    // Stretches of the disk an earlier walk of this run left behind: those written in place
    // here are told in wroteLeftBehind.
    std::vector<Stretch> leftElsewhere;
    // A stopped walk lists every entry it met (TargetResult::met): the helper's answer, for
    // the app to keep what it did not meet as its own walk left it.
    bool tellMet = false;
    // Where an open file's extents are read (FIEMAP unless a test gives another).
    std::function<std::optional<ExtentMap>(int fd)> extents;
};

// A name removed while its file had other names, so its data stayed: the target it was in, its
// path, whether a note names it, and whether the file was counted there (once per run).
struct LinkedName
{
    std::size_t target = 0;
    std::string path;
    bool noted = false;
    bool counted = false;
};
using LinkedNames = std::map<FileKey, std::vector<LinkedName>>;

// Wipes one target: checks it is still what was added and may be wiped (context is read fresh
// by the caller), then walks it. Blocks; never call it on the GUI thread.
[[nodiscard]] TargetResult eraseTarget(const Target &target, const WipeGuard::Context &context,
                                       const Options &options);
// Wipes the targets of one run in order, as eraseTarget does. A file is counted once among
// all of them, whichever of its names they hold: a name removed while the file had others
// leaves the counts once its last name, in this target or a later one, is overwritten (the
// file is counted there). Progress counts the whole run. unresolved, when given, receives the
// names removed whose file's data no walk of the run reached.
[[nodiscard]] std::vector<TargetResult> eraseTargets(const std::vector<Target> &targets,
                                                     const WipeGuard::Context &context,
                                                     const Options &options,
                                                     LinkedNames *unresolved = nullptr);

// The names of a file whose data a later walk overwrote: they leave their targets' counts and
// notes, since the file is counted where its data was overwritten.
void settleLinkedNames(const std::vector<LinkedName> &names,
                       const std::function<TargetResult &(std::size_t)> &resultOf);

// Counts a file's old blocks left unwritten into its target's result (sign 1), or takes them
// out again (sign -1): a file none of whose old blocks were written, all of them shared with
// files that were not wiped, counts as removed without an overwrite (its data stays
// reachable through them); otherwise the shared part and the moved part are counted apart.
// Its notes follow.
void countLeftBehind(TargetResult &result, const LeftBehind &file, int sign,
                     std::size_t maxNotes = 200);
// Stretches of the disk written in place since the walk (by a later walk of the run): taken
// out of the target's files left behind, whose counts and notes follow; a file with nothing
// left is dropped from the list.
void settleWrittenInPlace(TargetResult &result, const std::vector<Stretch> &written);

// A target's result once the helper has walked again what the first walk could not reach:
// what the first walk removed stays counted, everything still there is as the helper found it,
// and what a stopped helper did not meet is as the first walk left it. A helper that did not
// walk (refused, changed) leaves the first result as it was.
[[nodiscard]] TargetResult mergedWithAdmin(const TargetResult &first, const TargetResult &admin);

// The file system that defeats overwriting of the folder's contents ("btrfs", "overlay", ...),
// empty when overwriting reaches the blocks.
[[nodiscard]] std::string copyingFileSystem(int folderFd, bool *overlay);

// The results as lines of text, for the helper to hand back, and read again; reading fails
// (none) on anything but a complete answer for exactly count targets.
[[nodiscard]] std::string encodeResults(const std::vector<TargetResult> &results);
[[nodiscard]] std::optional<std::vector<TargetResult>> decodeResults(const std::string &text,
                                                                     std::size_t count);

// Bytes as hexadecimal digits and back (paths cross the helper's command line and output
// this way, whatever bytes they hold).
[[nodiscard]] std::string toHex(const std::string &bytes);
[[nodiscard]] std::optional<std::string> fromHex(const std::string &hex);

// A target as the helper's command line carries it ("<device>:<inode>:<hex path>", "-:-:" for
// no identity), and back.
[[nodiscard]] std::string encodeTarget(const Target &target);
[[nodiscard]] std::optional<Target> decodeTarget(const std::string &text);

// A file's identity as the helper's command line carries it ("<device>:<inode>"), and back.
[[nodiscard]] std::string encodeFileKey(const FileKey &key);
[[nodiscard]] std::optional<FileKey> decodeFileKey(const std::string &text);

// A stretch of a disk as the helper's command line carries it ("<device>:<begin>:<end>", begin
// before end), and back.
[[nodiscard]] std::string encodeStretch(const Stretch &stretch);
[[nodiscard]] std::optional<Stretch> decodeStretch(const std::string &text);

} // namespace SecureEraser
