#include "SecureEraser.h"

#include "DescriptorWalk.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/random.h>
#include <sys/vfs.h>
#elif defined(__APPLE__)
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace SecureEraser {

namespace {

using DescriptorWalk::Entry;
using DescriptorWalk::ItemStat;
using DescriptorWalk::UniqueFd;

constexpr std::size_t kEraseChunk = std::size_t(1) << 20;
// Progress is told at least this often while one large file is overwritten.
constexpr std::uint64_t kEraseProgressBytes = std::uint64_t(64) << 20;
// The helper's answer holds at most this many notes per target (it sends fewer).
constexpr std::size_t kDecodeNotesCap = 10000;
// A stopped helper lists every file it met; its output is capped well below this many lines.
constexpr std::size_t kDecodeMetCap = std::size_t(1) << 22;

bool isPermissionError(int error)
{
    return error == EACCES || error == EPERM;
}

bool runStopped(const Options &options)
{
    return (options.stop && options.stop->load()) || (options.stopAsked && options.stopAsked());
}

// A pass of random bytes, reused for every file of a run: what matters is that the old bytes
// are replaced, not that each pass differs.
std::vector<char> randomPattern()
{
    std::vector<char> pattern(kEraseChunk);
    std::size_t filled = 0;
#ifdef __linux__
    while (filled < pattern.size()) {
        const ssize_t got = ::getrandom(pattern.data() + filled, pattern.size() - filled, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        filled += std::size_t(got);
    }
#endif
    if (filled < pattern.size()) {
        // Without the kernel's generator a fixed mix still replaces every old byte.
        std::uint32_t state = 0x9e3779b9u;
        for (std::size_t i = filled; i < pattern.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            pattern[i] = char(state & 0xff);
        }
    }
    return pattern;
}

bool writeAllAt(int fd, const char *data, std::size_t size, off_t offset, int *error)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (written == 0) {
            *error = EIO;
            return false;
        }
        data += written;
        size -= std::size_t(written);
        offset += written;
    }
    return true;
}

// The stretches of a file that hold data (holes of a sparse file hold none, and writing them
// would only fill the disk), the last one rounded up to a whole block so its tail goes too.
std::vector<std::pair<off_t, off_t>> dataRanges(int fd, off_t size)
{
    std::vector<std::pair<off_t, off_t>> ranges;
    off_t position = 0;
    while (position < size) {
        const off_t data = ::lseek(fd, position, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;                   // nothing but a hole after position
            ranges.assign(1, {0, size}); // the file system can't tell: all of it
            break;
        }
        if (data >= size)
            break;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        if (hole <= data)
            break;
        ranges.emplace_back(data, hole);
        position = hole;
    }
    if (!ranges.empty() && ranges.back().second == size) {
        constexpr off_t block = 4096;
        ranges.back().second = (size + block - 1) / block * block;
    }
    return ranges;
}

// The target of a name removed by a walk of another process (Options::linkedElsewhere).
constexpr std::size_t kElsewhere = std::size_t(-1);

FileKey keyOf(const ItemStat &stat)
{
    return FileKey(std::uint64_t(stat.device), std::uint64_t(stat.inode));
}

// What the targets of one run share: their results, the run's progress, the names removed
// while their file had other names, and the files without data already counted, so that a
// file is counted once among all targets, whichever of its names they hold.
struct RunState
{
    RunState(std::size_t count, const Options &options) : results(count)
    {
        for (const FileKey &key : options.linkedElsewhere)
            linked[key].push_back(LinkedName{kElsewhere, std::string(), false, true});
        for (const Stretch &stretch : options.leftElsewhere)
            leftElsewhere[stretch.device].add({{stretch.begin, stretch.end}});
    }

    std::vector<TargetResult> results;
    Progress progress;
    LinkedNames linked;
    std::set<FileKey> countedNoData;
    // The files whose overwrite left old blocks unwritten, with their target, in the order
    // they were met; what later files write in place is taken out as the run goes, and they
    // are counted at its end. All they still leave, by device, to tell at once whether a file
    // written in place touches any of it.
    std::vector<std::pair<std::size_t, LeftBehind>> leftBehind;
    std::map<std::uint64_t, RangeSet> stillLeft;
    // What an earlier walk of another process left behind, by device, not yet written here.
    std::map<std::uint64_t, RangeSet> leftElsewhere;
    std::vector<char> random = randomPattern();
    std::vector<char> zeros = std::vector<char>(kEraseChunk, '\0');
};

class EraseVisitor : public DescriptorWalk::Visitor
{
public:
    EraseVisitor(const Options &options, const WipeGuard::Context &context, RunState &run,
                 std::size_t index)
        : m_options(options), m_context(context), m_run(run), m_index(index),
          m_result(run.results[index]), m_random(run.random), m_zeros(run.zeros),
          m_progress(run.progress)
    {
    }

    bool stopRequested() override { return stopping(); }

    void beforeEntry(const std::string &path) override
    {
        if (m_options.beforeEntry)
            m_options.beforeEntry(path);
    }

    bool enterFolder(const Entry &entry, int) override
    {
        // The source of a bind mount (a folder that holds a home, or a system folder, shown
        // at another path too) is that folder itself, whatever it is called here.
        if (!m_context.isKnownItem(std::uint64_t(entry.stat.device),
                                   std::uint64_t(entry.stat.inode)))
            return true;
        ++m_result.tally.leftAlone;
        note(entry.path, Outcome::LeftAlone, Why::KnownFolder, 0, true);
        return false;
    }

    void leaveFolder(const Entry &entry, int) override
    {
        int error = 0;
        const auto named = DescriptorWalk::statEntry(entry.folderFd, entry.name, &error);
        if (!named) {
            if (error != ENOENT)
                keptFolder(entry.path, Why::Unreadable, error);
            return;
        }
        if (!named->sameItem(entry.stat)) {
            keptFolder(entry.path, Why::Replaced, 0);
            return;
        }
        if (::unlinkat(entry.folderFd, entry.name.c_str(), AT_REMOVEDIR) == 0) {
            ++m_result.tally.foldersRemoved;
            return;
        }
        error = errno;
        if (error == ENOTEMPTY || error == EEXIST) {
            // What it still holds is named on its own; only the target itself is named here.
            ++m_result.tally.foldersKept;
            if (entry.depth == 0)
                note(entry.path, Outcome::Kept, Why::NotEmpty, 0, true);
        } else {
            keptFolder(entry.path, Why::RemoveFailed, error);
        }
    }

    void visitItem(const Entry &entry) override
    {
        // Stopped just now: this entry is not reached either.
        if (stopping())
            return;
        m_untouched = false;
        if (entry.stat.isRegular())
            eraseFile(entry);
        else
            removeName(entry, Outcome::RemovedNoData, Why::None, 0);
        if (m_options.tellMet && !m_untouched)
            m_result.met.push_back(keyOf(entry.stat));
        ++m_progress.files;
        tell();
    }

    void otherFileSystem(const Entry &entry) override
    {
        ++m_result.tally.leftAlone;
        note(entry.path, Outcome::LeftAlone, Why::OtherFileSystem, 0, entry.stat.isFolder());
    }

    void unreached(const std::string &path, DescriptorWalk::Unreached why, int error) override
    {
        switch (why) {
        case DescriptorWalk::Unreached::Vanished:
            return; // someone else removed it: nothing of it is claimed
        case DescriptorWalk::Unreached::TooDeep:
            notReached(path, Why::TooDeep, true);
            return;
        case DescriptorWalk::Unreached::Replaced:
            notReached(path, Why::Replaced, true);
            return;
        case DescriptorWalk::Unreached::Unreadable:
            break;
        }
        if (isPermissionError(error) && m_options.adminCanFollow) {
            ++m_result.tally.needsAdmin;
            note(path, Outcome::NeedsAdmin, Why::Unreadable, error, false);
        } else {
            ++m_result.tally.kept;
            note(path, Outcome::Kept, Why::Unreadable, error, false);
        }
    }

    [[nodiscard]] bool stopping() const { return runStopped(m_options); }

private:
    void tell()
    {
        if (m_options.progress)
            m_options.progress(m_progress);
    }

    // False when the notes are full and it was only counted.
    bool note(const std::string &path, Outcome outcome, Why why, int error, bool isFolder)
    {
        if (m_result.notes.size() >= m_options.maxNotes) {
            ++m_result.notesLeftOut;
            return false;
        }
        m_result.notes.push_back(Note{path, outcome, why, error, isFolder});
        return true;
    }

    // Never opened: nothing of it (of a folder, nothing it holds) was overwritten or removed.
    void notReached(const std::string &path, Why why, bool isFolder)
    {
        ++m_result.tally.notReached;
        note(path, Outcome::NotReached, why, 0, isFolder);
    }

    // Its data is overwritten, but its name could not be removed.
    void overwrittenKept(const Entry &entry, Why why, int error, std::uint64_t bytesBefore)
    {
        ++m_result.tally.overwrittenKept;
        m_result.tally.bytesOverwritten += m_progress.bytes - bytesBefore;
        if (why == Why::RemoveFailed && isPermissionError(error) && m_options.adminCanFollow) {
            ++m_result.tally.overwrittenNeedsAdmin;
            why = Why::RemoveNeedsAdmin;
        }
        keptFile(entry, Outcome::OverwrittenKept, why, error);
        keepLeftBehind(true, bytesBefore);
        dataOverwritten(entry.stat);
    }

    void keptFolder(const std::string &path, Why why, int error)
    {
        ++m_result.tally.foldersKept;
        if (isPermissionError(error) && m_options.adminCanFollow) {
            ++m_result.tally.foldersNeedAdmin;
            note(path, Outcome::NeedsAdmin, why, error, true);
        } else {
            note(path, Outcome::Kept, why, error, true);
        }
    }

    void kept(const Entry &entry, Why why, int error)
    {
        if (isPermissionError(error) && m_options.adminCanFollow) {
            ++m_result.tally.needsAdmin;
            keptFile(entry, Outcome::NeedsAdmin, why, error);
        } else {
            ++m_result.tally.kept;
            keptFile(entry, Outcome::Kept, why, error);
        }
    }

    // A file still there, noted, and kept on record with its identity: a later walk of the
    // run that stops before it meets the file leaves it counted as this walk left it.
    void keptFile(const Entry &entry, Outcome outcome, Why why, int error)
    {
        const bool noted = note(entry.path, outcome, why, error, false);
        // The path only where the note has one: a run may keep many files.
        m_result.keptFiles.push_back(
            KeptFile{keyOf(entry.stat),
                     Note{noted ? entry.path : std::string(), outcome, why, error, false}, noted});
    }

    // Removes an entry's name without overwriting; counted as outcome once it is gone.
    void removeName(const Entry &entry, Outcome outcome, Why why, int error)
    {
        if (::unlinkat(entry.folderFd, entry.name.c_str(), 0) != 0) {
            const int removeError = errno;
            if (removeError != ENOENT)
                kept(entry, Why::RemoveFailed, removeError);
            return;
        }
        if (outcome == Outcome::RemovedNoData) {
            // Another name of it, met earlier in the run, counted the file already.
            const FileKey key = keyOf(entry.stat);
            if (m_run.countedNoData.count(key) == 0)
                ++m_result.tally.removedNoData;
            if (entry.stat.links > 1)
                m_run.countedNoData.insert(key);
            return;
        }
        if (why == Why::OtherNames) {
            const bool noted = note(entry.path, Outcome::RemovedNotOverwritten, why, error, false);
            // The file is counted once, where its first name was met; if its last other name
            // is inside this target or a later one, it is overwritten there, and this name's
            // data with it.
            std::vector<LinkedName> &names = m_run.linked[keyOf(entry.stat)];
            const bool counted = std::none_of(names.begin(), names.end(),
                                              [](const LinkedName &n) { return n.counted; });
            if (counted) {
                ++m_result.tally.removedNotOverwritten;
                ++m_result.tally.notOverwrittenLinked;
            }
            names.push_back(LinkedName{m_index, entry.path, noted, counted});
            return;
        }
        ++m_result.tally.removedNotOverwritten;
        if (why == Why::CopyOnWrite || why == Why::Overlay)
            ++m_result.tally.notOverwrittenCopied;
        if (why == Why::SharesData)
            ++m_result.tally.notOverwrittenShared;
        note(entry.path, Outcome::RemovedNotOverwritten, why, error, false);
    }

    // The overwrite reached this file's data, which is counted here: its names removed
    // earlier, in any target of the run, leave their counts and notes.
    void dataOverwritten(const ItemStat &stat)
    {
        const FileKey key = keyOf(stat);
        const auto found = m_run.linked.find(key);
        if (found == m_run.linked.end())
            return;
        std::vector<LinkedName> here;
        for (const LinkedName &name : found->second) {
            if (name.target != kElsewhere)
                here.push_back(name);
            else if (std::find(m_result.reachedLinked.begin(), m_result.reachedLinked.end(), key) ==
                     m_result.reachedLinked.end())
                m_result.reachedLinked.push_back(key);
        }
        settleLinkedNames(
            here, [this](std::size_t target) -> TargetResult & { return m_run.results[target]; });
        m_run.linked.erase(found);
    }

    // The file system of the target, asked once: overwriting is pointless where it writes
    // every change to new blocks, and harmful on an overlay, where writing copies a lower
    // layer's file up first.
    const std::string &fileSystemOf(int folderFd, bool *overlay)
    {
        if (!m_fileSystemKnown) {
            m_fileSystem = copyingFileSystem(folderFd, &m_overlay);
            m_fileSystemKnown = true;
        }
        *overlay = m_overlay;
        return m_fileSystem;
    }

    // Opens the checked file for writing. The file is first held without being opened (so a
    // device or pipe swapped in is never opened), checked, and then opened through that hold,
    // never by its name again.
    UniqueFd openForOverwrite(const Entry &entry, int *error, mode_t *restoreMode)
    {
        const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
#ifdef __linux__
        UniqueFd handle(
            ::openat(entry.folderFd, entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!handle.valid()) {
            *error = errno;
            return handle;
        }
        const auto held = DescriptorWalk::statDescriptor(handle.get(), error);
        if (!held)
            return UniqueFd();
        if (!held->isRegular() || !held->sameItem(entry.stat)) {
            *error = ESTALE;
            return UniqueFd();
        }
        const std::string magic = "/proc/self/fd/" + std::to_string(handle.get());
        UniqueFd fd(::open(magic.c_str(), flags));
        if (fd.valid())
            return fd;
        *error = errno;
        if (*error == ENOENT) {
            // No /proc: by name once more, never following a link; checked after the open.
            fd.reset(::openat(entry.folderFd, entry.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK));
            if (!fd.valid())
                *error = errno;
            return fd;
        }
        if (!isPermissionError(*error) || held->owner != ::geteuid())
            return fd;
        // One's own read-only file (git keeps its objects so) is made writable for the
        // overwrite, through the hold.
        const mode_t mode = held->mode & 07777;
        if (::chmod(magic.c_str(), mode | S_IWUSR) != 0)
            return fd;
        fd.reset(::open(magic.c_str(), flags));
        if (!fd.valid()) {
            *error = errno;
            ::chmod(magic.c_str(), mode);
            return fd;
        }
        *restoreMode = mode;
        return fd;
#else
        (void)restoreMode;
        UniqueFd fd(::openat(entry.folderFd, entry.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.valid())
            *error = errno;
        return fd;
#endif
    }

    // Every pass writes the file's own blocks and syncs them before it writes any block
    // another file shares: writing a shared block gives the file a new one, and the file
    // system may then move the blocks around it to new places too, leaving the old ones,
    // unwritten, to the free space. In the first pass, a shared piece whose old blocks a piece
    // written before it in that pass also lay in is written only once that piece has its new
    // blocks (synced): the blocks then belong to this piece alone and are written where they
    // lie. afterFirstPass is called once the first pass is on the disk.
    bool overwrite(int fd, const Ranges &own, const std::vector<SharedPiece> &shared,
                   const std::function<void()> &afterFirstPass, int *error, bool *stopped)
    {
        const int passes = std::max(1, m_options.passes);
        std::uint64_t sinceTold = 0;
        const auto sync = [&] {
            if (::fdatasync(fd) == 0)
                return true;
            *error = errno;
            return false;
        };
        const auto write = [&](std::uint64_t begin, std::uint64_t end, const char *pattern) {
            for (std::uint64_t offset = begin; offset < end;) {
                if (stopping()) {
                    *stopped = true;
                    return false;
                }
                const std::size_t length =
                    std::size_t(std::min<std::uint64_t>(kEraseChunk, end - offset));
                if (!writeAllAt(fd, pattern, length, off_t(offset), error))
                    return false;
                offset += length;
                m_progress.bytes += length;
                sinceTold += length;
                if (sinceTold >= kEraseProgressBytes) {
                    sinceTold = 0;
                    tell();
                }
            }
            return true;
        };
        for (int pass = 0; pass < passes; ++pass) {
            const char *pattern =
                passes > 1 && pass == passes - 1 ? m_zeros.data() : m_random.data();
            for (const auto &[begin, end] : own) {
                if (!write(begin, end, pattern))
                    return false;
            }
            if (!sync())
                return false;
            RangeSet writtenBefore;
            bool piecesWritten = false;
            for (const SharedPiece &piece : shared) {
                const std::uint64_t length = piece.end - piece.begin;
                const bool mayLieThere =
                    !piece.physical ||
                    writtenBefore.overlaps(*piece.physical, *piece.physical + length);
                if (pass == 0 && piecesWritten && mayLieThere && !sync())
                    return false;
                if (!write(piece.begin, piece.end, pattern))
                    return false;
                piecesWritten = true;
                if (piece.physical)
                    writtenBefore.add({{*piece.physical, *piece.physical + length}});
            }
            if (!shared.empty() && !sync())
                return false;
            if (pass == 0)
                afterFirstPass();
        }
        return true;
    }

    void eraseFile(const Entry &entry)
    {
        const ItemStat &stat = entry.stat;
        m_leftBehind.reset();
        if (stat.size == 0) {
            removeName(entry, Outcome::RemovedNoData, Why::None, 0);
            return;
        }
        if (stat.links > 1) {
            removeName(entry, Outcome::RemovedNotOverwritten, Why::OtherNames, 0);
            return;
        }
        bool overlay = false;
        const std::string &fileSystem = fileSystemOf(entry.folderFd, &overlay);
        if (!fileSystem.empty()) {
            m_result.fileSystem = fileSystem;
            removeName(entry, Outcome::RemovedNotOverwritten,
                       overlay ? Why::Overlay : Why::CopyOnWrite, 0);
            return;
        }
        int error = 0;
        mode_t restoreMode = mode_t(-1);
        UniqueFd fd = openForOverwrite(entry, &error, &restoreMode);
        if (!fd.valid()) {
            if (error == ENOENT)
                return;
            if (error == ESTALE || error == ELOOP || error == ENXIO)
                notReached(entry.path, Why::Replaced, false);
            else
                kept(entry, Why::NotWritable, error);
            return;
        }
        const auto restore = [&] {
            if (restoreMode != mode_t(-1))
                ::fchmod(fd.get(), restoreMode);
        };
        // Everything from here is decided on the opened file itself.
        const auto held = DescriptorWalk::statDescriptor(fd.get(), &error);
        if (!held || !held->isRegular() || !held->sameItem(stat)) {
            restore();
            notReached(entry.path, Why::Replaced, false);
            return;
        }
        if (held->links > 1 || held->size == 0) {
            restore();
            fd.reset();
            removeName(entry,
                       held->size == 0 ? Outcome::RemovedNoData : Outcome::RemovedNotOverwritten,
                       held->size == 0 ? Why::None : Why::OtherNames, 0);
            return;
        }
        // Shared data is overwritten too: writing it gives this file new blocks there and
        // leaves the old ones to the files that share them, unless none does any more (an
        // earlier file of the run, or an earlier piece of this one, has moved off them). Where
        // the data lay before the first pass and lies after it tells which old blocks were
        // written in place and which were left behind.
        const auto readData = [&] {
            Ranges ranges;
            for (const auto &[begin, end] : dataRanges(fd.get(), held->size))
                ranges.emplace_back(std::uint64_t(begin), std::uint64_t(end));
            return ranges;
        };
        Ranges data = readData();
        std::optional<ExtentMap> before = extentsOf(fd.get());
        // A reservation left from an earlier copy-on-write would take this file's writes off
        // blocks it holds alone, and leave them unwritten: it goes first.
        if (before && dropWriteReservations(fd.get(), *before) == Reservations::Shifted) {
            data = readData();
            before = extentsOf(fd.get());
        }
        if (before)
            holdsAlone(std::uint64_t(held->device), *before, data);
        const std::vector<SharedPiece> shared =
            before ? sharedPieces(*before, data) : std::vector<SharedPiece>();
        if (!shared.empty())
            copyOnlyWhatIsWritten(fd.get());
        Ranges sharedStretches;
        for (const SharedPiece &piece : shared)
            sharedStretches.emplace_back(piece.begin, piece.end);
        const auto afterFirstPass = [&] {
            if (!before)
                return;
            const std::optional<ExtentMap> after = extentsOf(fd.get());
            // A map that can't be read now claims nothing was written in place.
            const ExtentMoves moves = after ? compareExtents(*before, *after, data)
                                            : compareExtents(*before, ExtentMap(), data);
            wroteInPlace(std::uint64_t(held->device), moves.inPlace);
            if (moves.movedShared.empty() && moves.movedOwn.empty())
                return;
            LeftBehind left;
            left.path = entry.path;
            left.device = std::uint64_t(held->device);
            left.held = moves.held;
            left.shared = moves.movedShared;
            left.moved = moves.movedOwn;
            m_leftBehind = std::move(left);
        };
        bool stopped = false;
        const std::uint64_t bytesBefore = m_progress.bytes;
        if (!overwrite(fd.get(), without(data, sharedStretches), shared, afterFirstPass, &error,
                       &stopped)) {
            m_leftBehind.reset();
            if (stopped) {
                restore();
                // Untouched when the stop came before its first block.
                if (m_progress.bytes != bytesBefore)
                    kept(entry, Why::Stopped, 0);
                else
                    m_untouched = true;
                return;
            }
            // Part of it may be overwritten; it goes all the same, and is said not to be.
            fd.reset();
            removeName(entry, Outcome::RemovedNotOverwritten, Why::OverwriteFailed, error);
            return;
        }
        // Removed only while its name still names the file that was overwritten.
        const auto named = DescriptorWalk::statEntry(entry.folderFd, entry.name, &error);
        if (!named && error == ENOENT) {
            countOverwritten(*held, bytesBefore);
            return;
        }
        if (!named || !named->sameItem(*held)) {
            restore();
            overwrittenKept(entry, Why::Replaced, 0, bytesBefore);
            return;
        }
        if (::unlinkat(entry.folderFd, entry.name.c_str(), 0) != 0) {
            error = errno;
            if (error == ENOENT) {
                countOverwritten(*held, bytesBefore);
                return;
            }
            restore();
            if (m_progress.bytes == bytesBefore)
                kept(entry, Why::RemoveFailed, error); // all of it a hole: nothing was written
            else
                overwrittenKept(entry, Why::RemoveFailed, error, bytesBefore);
            return;
        }
        countOverwritten(*held, bytesBefore);
    }

    std::optional<ExtentMap> extentsOf(int fd) const
    {
        return m_options.extents ? m_options.extents(fd) : readExtents(fd);
    }

    // Old blocks an earlier file of the run was moved off, still held then by the files it
    // shared them with, that this file now holds alone: no file that was not wiped holds them
    // any more. They are this file's to write where they lie (or to leave behind, which its
    // own report then says), no longer a part the earlier file shares with files not wiped.
    void holdsAlone(std::uint64_t device, const ExtentMap &map, const Ranges &data)
    {
        const auto left = m_run.stillLeft.find(device);
        if (left == m_run.stillLeft.end() || left->second.empty())
            return;
        Ranges alone;
        const Ranges sorted = normalized(data);
        for (const Extent &extent : map) {
            if (!extent.located || extent.shared)
                continue;
            for (const auto &[from, to] :
                 intersected({{extent.logical, extent.logical + extent.length}}, sorted))
                alone.emplace_back(extent.physical + (from - extent.logical),
                                   extent.physical + (to - extent.logical));
        }
        alone = left->second.within(alone);
        if (alone.empty())
            return;
        for (auto &[target, file] : m_run.leftBehind) {
            if (file.device == device)
                file.shared = without(file.shared, alone);
        }
    }

    // Stretches of the disk this file's first pass wrote where they lay: no longer left behind
    // by an earlier file of the run, nor by an earlier walk of another process.
    void wroteInPlace(std::uint64_t device, const Ranges &inPlace)
    {
        const auto left = m_run.stillLeft.find(device);
        if (left != m_run.stillLeft.end() && !left->second.within(inPlace).empty()) {
            for (auto &[target, file] : m_run.leftBehind) {
                if (file.device != device)
                    continue;
                file.shared = without(file.shared, inPlace);
                file.moved = without(file.moved, inPlace);
            }
            left->second.remove(inPlace);
        }
        const auto elsewhere = m_run.leftElsewhere.find(device);
        if (elsewhere == m_run.leftElsewhere.end())
            return;
        for (const auto &[begin, end] : elsewhere->second.within(inPlace))
            m_result.wroteLeftBehind.push_back(Stretch{device, begin, end});
        elsewhere->second.remove(inPlace);
    }

    void countOverwritten(const ItemStat &stat, std::uint64_t bytesBefore)
    {
        if (m_progress.bytes == bytesBefore) {
            // All of it a hole: it held no data, so nothing was overwritten.
            ++m_result.tally.removedNoData;
            return;
        }
        ++m_result.tally.overwritten;
        m_result.tally.bytesOverwritten += m_progress.bytes - bytesBefore;
        keepLeftBehind(false, bytesBefore);
        dataOverwritten(stat);
    }

    // The old blocks the overwrite left unwritten are counted at the end of the run, once no
    // later file can write them any more.
    void keepLeftBehind(bool nameKept, std::uint64_t bytesBefore)
    {
        if (!m_leftBehind)
            return;
        m_leftBehind->kept = nameKept;
        m_leftBehind->written = m_progress.bytes - bytesBefore;
        RangeSet &left = m_run.stillLeft[m_leftBehind->device];
        left.add(m_leftBehind->shared);
        left.add(m_leftBehind->moved);
        m_run.leftBehind.emplace_back(m_index, std::move(*m_leftBehind));
        m_leftBehind.reset();
    }

    const Options &m_options;
    const WipeGuard::Context &m_context;
    RunState &m_run;
    std::size_t m_index;
    TargetResult &m_result;
    const std::vector<char> &m_random;
    const std::vector<char> &m_zeros;
    Progress &m_progress;
    // What the overwrite of the file in hand left unwritten.
    std::optional<LeftBehind> m_leftBehind;
    // The stop came before the file in hand was touched: it was not met at all.
    bool m_untouched = false;
    bool m_fileSystemKnown = false;
    bool m_overlay = false;
    std::string m_fileSystem;
};

} // namespace

Tally &Tally::operator+=(const Tally &other)
{
    overwritten += other.overwritten;
    removedNoData += other.removedNoData;
    removedNotOverwritten += other.removedNotOverwritten;
    notOverwrittenLinked += other.notOverwrittenLinked;
    notOverwrittenCopied += other.notOverwrittenCopied;
    notOverwrittenShared += other.notOverwrittenShared;
    kept += other.kept;
    needsAdmin += other.needsAdmin;
    foldersNeedAdmin += other.foldersNeedAdmin;
    leftAlone += other.leftAlone;
    foldersRemoved += other.foldersRemoved;
    foldersKept += other.foldersKept;
    bytesOverwritten += other.bytesOverwritten;
    overwrittenKept += other.overwrittenKept;
    overwrittenNeedsAdmin += other.overwrittenNeedsAdmin;
    notReached += other.notReached;
    overwrittenPartShared += other.overwrittenPartShared;
    sharedBytes += other.sharedBytes;
    overwrittenPartMoved += other.overwrittenPartMoved;
    movedBytes += other.movedBytes;
    return *this;
}

bool TargetResult::fullyRemoved() const
{
    return state == TargetState::Walked && tally.kept == 0 && tally.needsAdmin == 0 &&
           tally.foldersNeedAdmin == 0 && tally.leftAlone == 0 && tally.foldersKept == 0 &&
           tally.overwrittenKept == 0 && tally.notReached == 0;
}

TargetResult mergedWithAdmin(const TargetResult &first, const TargetResult &admin)
{
    if (admin.state != TargetState::Walked && admin.state != TargetState::Stopped &&
        admin.state != TargetState::Gone)
        return first;
    TargetResult merged = admin;
    if (admin.state == TargetState::Gone)
        merged.state = first.state;
    // What the first walk removed is gone for good; what it kept the helper met again.
    Tally &t = merged.tally;
    t.overwritten += first.tally.overwritten;
    t.removedNoData += first.tally.removedNoData;
    t.removedNotOverwritten += first.tally.removedNotOverwritten;
    t.notOverwrittenLinked += first.tally.notOverwrittenLinked;
    t.notOverwrittenCopied += first.tally.notOverwrittenCopied;
    t.notOverwrittenShared += first.tally.notOverwrittenShared;
    t.foldersRemoved += first.tally.foldersRemoved;
    t.bytesOverwritten += first.tally.bytesOverwritten;
    // A file the first walk overwrote has blocks of its own since: the helper finds none
    // shared, so what it left behind is told as the first walk found it (and kept, so that
    // what the helper wrote in place can still be taken out).
    t.overwrittenPartShared += first.tally.overwrittenPartShared;
    t.sharedBytes += first.tally.sharedBytes;
    t.overwrittenPartMoved += first.tally.overwrittenPartMoved;
    t.movedBytes += first.tally.movedBytes;
    merged.leftBehind = first.leftBehind;
    merged.notes.clear();
    for (const Note &note : first.notes) {
        if (note.outcome == Outcome::RemovedNotOverwritten || note.outcome == Outcome::Overwritten)
            merged.notes.push_back(note);
    }
    merged.notes.insert(merged.notes.end(), admin.notes.begin(), admin.notes.end());
    merged.notesLeftOut = first.notesLeftOut + admin.notesLeftOut;
    // Stopped, the helper met only some of what the first walk left: the rest is still as
    // the first walk left it (overwritten, or not), and counted so. What waited for the rights
    // the helper was given was not reached because of the stop, and is told so.
    if (admin.state == TargetState::Stopped) {
        const std::set<FileKey> met(admin.met.begin(), admin.met.end());
        for (KeptFile file : first.keptFiles) {
            if (met.count(file.file) > 0)
                continue;
            switch (file.note.outcome) {
            case Outcome::OverwrittenKept:
                ++t.overwrittenKept;
                if (file.note.why == Why::RemoveNeedsAdmin)
                    file.note.why = Why::Stopped;
                break;
            case Outcome::NeedsAdmin:
                ++t.notReached;
                file.note.outcome = Outcome::NotReached;
                file.note.why = Why::Stopped;
                break;
            default:
                ++t.kept;
                break;
            }
            if (file.noted)
                merged.notes.push_back(file.note);
            else
                ++merged.notesLeftOut;
            merged.keptFiles.push_back(file);
        }
    }
    if (merged.fileSystem.empty())
        merged.fileSystem = first.fileSystem;
    return merged;
}

std::string copyingFileSystem(int folderFd, bool *overlay)
{
    *overlay = false;
#ifdef __linux__
    struct statfs fs = {};
    if (::fstatfs(folderFd, &fs) != 0)
        return {};
    switch (static_cast<unsigned long>(fs.f_type) & 0xffffffffUL) {
    case 0x794c7630UL:
        *overlay = true;
        return "overlay";
    case 0x61756673UL:
        *overlay = true;
        return "aufs";
    case 0x9123683eUL:
        return "btrfs";
    case 0x2fc12fc1UL:
        return "ZFS";
    case 0xca451a4eUL:
        return "bcachefs";
    case 0x3434UL:
        return "NILFS";
    case 0xf2f52010UL:
        return "F2FS";
    default:
        return {};
    }
#elif defined(__APPLE__)
    struct statfs fs = {};
    if (::fstatfs(folderFd, &fs) != 0)
        return {};
    return std::strcmp(fs.f_fstypename, "apfs") == 0 ? std::string("APFS") : std::string();
#else
    (void)folderFd;
    return {};
#endif
}

namespace {

void eraseOne(const Target &target, const WipeGuard::Context &context, const Options &options,
              RunState &run, std::size_t index)
{
    TargetResult &result = run.results[index];
    const auto refuse = [&](WipeGuard::Refusal why) {
        result.state = TargetState::Refused;
        result.refusal = why;
    };
    if (const auto why = WipeGuard::refusalFor(target.path, context))
        return refuse(*why);
    if (runStopped(options)) {
        result.state = TargetState::Stopped;
        return;
    }
    const auto [folder, name] = DescriptorWalk::splitLast(target.path);
    int error = 0;
    // The folder is opened along the canonical path with no link on the way: a parent swapped
    // for a link since the item was added ends the matter here.
    UniqueFd parent = DescriptorWalk::openFolderNoLinks(folder, &error);
    if (!parent.valid()) {
        result.error = error;
        result.state = error == ENOENT                      ? TargetState::Gone
                       : error == ELOOP || error == ENOTDIR ? TargetState::Changed
                                                            : TargetState::Unreachable;
        return;
    }
    // Checked again on what the held folder is now.
    if (const auto held = DescriptorWalk::pathOfDescriptor(parent.get())) {
        if (*held != folder) {
            result.state = TargetState::Changed;
            return;
        }
        if (const auto why =
                WipeGuard::refusalFor(*held == "/" ? "/" + name : *held + "/" + name, context))
            return refuse(*why);
    }
    const auto start = DescriptorWalk::statEntry(parent.get(), name, &error);
    if (!start) {
        result.error = error;
        result.state = error == ENOENT ? TargetState::Gone : TargetState::Unreachable;
        return;
    }
    // It must still be the item that was added (an item added before it existed is never
    // taken: whatever appeared there since was not seen by the user).
    if (!target.identity || std::uint64_t(start->device) != target.identity->first ||
        std::uint64_t(start->inode) != target.identity->second) {
        result.state = TargetState::Changed;
        return;
    }
    if (start->mountRoot.value_or(false))
        return refuse(WipeGuard::Refusal::MountPoint);
    if (const auto why = WipeGuard::ownerRefusal(std::uint32_t(start->owner), context))
        return refuse(*why);
    EraseVisitor visitor(options, context, run, index);
    DescriptorWalk::walk(parent.get(), name, target.path, *start, visitor);
    result.state = visitor.stopping() ? TargetState::Stopped : TargetState::Walked;
    // Only a stopped walk's answer needs to say what it met.
    if (result.state != TargetState::Stopped)
        result.met = {};
}

} // namespace

std::vector<TargetResult> eraseTargets(const std::vector<Target> &targets,
                                       const WipeGuard::Context &context, const Options &options,
                                       LinkedNames *unresolved)
{
    RunState run(targets.size(), options);
    for (std::size_t i = 0; i < targets.size(); ++i)
        eraseOne(targets[i], context, options, run, i);
    // What no later file of the run wrote in place stays left behind.
    for (auto &[target, file] : run.leftBehind) {
        if (file.shared.empty() && file.moved.empty())
            continue;
        countLeftBehind(run.results[target], file, 1, options.maxNotes);
        run.results[target].leftBehind.push_back(std::move(file));
    }
    if (unresolved) {
        unresolved->clear();
        for (auto &[key, names] : run.linked) {
            names.erase(std::remove_if(names.begin(), names.end(),
                                       [](const LinkedName &n) { return n.target == kElsewhere; }),
                        names.end());
            if (!names.empty())
                (*unresolved)[key] = std::move(names);
        }
    }
    return std::move(run.results);
}

void settleLinkedNames(const std::vector<LinkedName> &names,
                       const std::function<TargetResult &(std::size_t)> &resultOf)
{
    for (const LinkedName &name : names) {
        TargetResult &result = resultOf(name.target);
        if (name.counted) {
            --result.tally.removedNotOverwritten;
            --result.tally.notOverwrittenLinked;
        }
        if (!name.noted) {
            --result.notesLeftOut;
            continue;
        }
        const auto note =
            std::find_if(result.notes.begin(), result.notes.end(), [&](const Note &n) {
                return n.why == Why::OtherNames && n.path == name.path;
            });
        if (note != result.notes.end())
            result.notes.erase(note);
    }
}

TargetResult eraseTarget(const Target &target, const WipeGuard::Context &context,
                         const Options &options)
{
    return eraseTargets({target}, context, options).front();
}

namespace {

const char *const kResultsHeader = "korvane-wipe-results 1";

bool readNumber(const std::string &text, std::uint64_t *value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

bool readSmall(const std::string &text, int limit, int *value)
{
    std::uint64_t number = 0;
    if (!readNumber(text, &number) || number >= std::uint64_t(limit))
        return false;
    *value = int(number);
    return true;
}

// The counts a target's line carries, in its order.
std::vector<std::uint64_t *> countFields(TargetResult &r)
{
    Tally &t = r.tally;
    return {&t.overwritten,
            &t.removedNoData,
            &t.removedNotOverwritten,
            &t.notOverwrittenLinked,
            &t.notOverwrittenCopied,
            &t.notOverwrittenShared,
            &t.kept,
            &t.needsAdmin,
            &t.foldersNeedAdmin,
            &t.leftAlone,
            &t.foldersRemoved,
            &t.foldersKept,
            &t.bytesOverwritten,
            &t.overwrittenKept,
            &t.overwrittenNeedsAdmin,
            &t.notReached,
            &t.overwrittenPartShared,
            &t.sharedBytes,
            &t.overwrittenPartMoved,
            &t.movedBytes,
            &r.notesLeftOut};
}
// "target", index, state, refusal, error, the counts, the file system.
constexpr std::size_t kTargetWords = 5 + 21 + 1;

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= line.size()) {
        const std::size_t end = std::min(line.find(' ', i), line.size());
        out.push_back(line.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

} // namespace

std::string toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0x0f];
    }
    return out;
}

std::optional<std::string> fromHex(const std::string &hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += char(high * 16 + low);
    }
    return out;
}

std::string encodeTarget(const Target &target)
{
    if (!target.identity)
        return "-:-:" + toHex(target.path);
    return encodeFileKey(*target.identity) + ':' + toHex(target.path);
}

std::optional<Target> decodeTarget(const std::string &text)
{
    const auto first = text.find(':');
    const auto second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    const std::string device = text.substr(0, first);
    const std::string inode = text.substr(first + 1, second - first - 1);
    const auto path = fromHex(text.substr(second + 1));
    if (!path || path->empty())
        return std::nullopt;
    Target target;
    target.path = *path;
    if (device == "-" && inode == "-")
        return target;
    std::uint64_t d = 0;
    std::uint64_t i = 0;
    if (!readNumber(device, &d) || !readNumber(inode, &i))
        return std::nullopt;
    target.identity = std::make_pair(d, i);
    return target;
}

std::string encodeFileKey(const FileKey &key)
{
    return std::to_string(key.first) + ':' + std::to_string(key.second);
}

std::optional<FileKey> decodeFileKey(const std::string &text)
{
    const auto colon = text.find(':');
    FileKey key;
    if (colon == std::string::npos || !readNumber(text.substr(0, colon), &key.first) ||
        !readNumber(text.substr(colon + 1), &key.second))
        return std::nullopt;
    return key;
}

std::string encodeStretch(const Stretch &stretch)
{
    return std::to_string(stretch.device) + ':' + std::to_string(stretch.begin) + ':' +
           std::to_string(stretch.end);
}

std::optional<Stretch> decodeStretch(const std::string &text)
{
    const auto last = text.rfind(':');
    if (last == std::string::npos)
        return std::nullopt;
    const auto start = decodeFileKey(text.substr(0, last));
    Stretch stretch;
    if (!start || !readNumber(text.substr(last + 1), &stretch.end) || stretch.end <= start->second)
        return std::nullopt;
    stretch.device = start->first;
    stretch.begin = start->second;
    return stretch;
}

std::string encodeResults(const std::vector<TargetResult> &results)
{
    std::string out = std::string(kResultsHeader) + ' ' + std::to_string(results.size()) + '\n';
    for (std::size_t i = 0; i < results.size(); ++i) {
        TargetResult r = results[i];
        out += "target " + std::to_string(i) + ' ' + std::to_string(int(r.state)) + ' ' +
               (r.refusal ? std::to_string(int(*r.refusal)) : std::string("-")) + ' ' +
               std::to_string(r.error < 0 ? 0 : r.error);
        for (const std::uint64_t *n : countFields(r))
            out += ' ' + std::to_string(*n);
        out += ' ' + (r.fileSystem.empty() ? std::string("-") : toHex(r.fileSystem)) + '\n';
        for (const Note &note : r.notes) {
            out += "note " + std::to_string(i) + ' ' + std::to_string(int(note.outcome)) + ' ' +
                   std::to_string(int(note.why)) + ' ' +
                   std::to_string(note.error < 0 ? 0 : note.error) + ' ' +
                   (note.isFolder ? "1" : "0") + ' ' + toHex(note.path) + '\n';
        }
        for (const FileKey &key : r.reachedLinked)
            out += "reached " + std::to_string(i) + ' ' + std::to_string(key.first) + ' ' +
                   std::to_string(key.second) + '\n';
        for (const FileKey &key : r.met)
            out += "met " + std::to_string(i) + ' ' + std::to_string(key.first) + ' ' +
                   std::to_string(key.second) + '\n';
        for (const Stretch &stretch : r.wroteLeftBehind)
            out += "wrote " + std::to_string(i) + ' ' + std::to_string(stretch.device) + ' ' +
                   std::to_string(stretch.begin) + ' ' + std::to_string(stretch.end) + '\n';
    }
    out += "end\n";
    return out;
}

std::optional<std::vector<TargetResult>> decodeResults(const std::string &text, std::size_t count)
{
    std::vector<TargetResult> results(count);
    std::vector<bool> seen(count, false);
    bool header = false;
    bool ended = false;
    std::size_t start = 0;
    while (start < text.size() && !ended) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!header) {
            // Whatever the prompt printed before the helper's answer is passed over.
            header = line == std::string(kResultsHeader) + ' ' + std::to_string(count);
            continue;
        }
        const std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        std::uint64_t index = 0;
        if (w[0] == "end") {
            ended = true;
        } else if (w[0] == "target" && w.size() == kTargetWords) {
            if (!readNumber(w[1], &index) || index >= count || seen[index])
                return std::nullopt;
            TargetResult &r = results[index];
            int state = 0;
            int error = 0;
            if (!readSmall(w[2], kTargetStateCount, &state) || !readSmall(w[4], 1 << 16, &error))
                return std::nullopt;
            r.state = TargetState(state);
            r.error = error;
            if (w[3] != "-") {
                int refusal = 0;
                if (!readSmall(w[3], WipeGuard::kRefusalCount, &refusal))
                    return std::nullopt;
                r.refusal = WipeGuard::Refusal(refusal);
            }
            const std::vector<std::uint64_t *> fields = countFields(r);
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (!readNumber(w[5 + f], fields[f]))
                    return std::nullopt;
            }
            if (w[kTargetWords - 1] != "-") {
                const auto fileSystem = fromHex(w[kTargetWords - 1]);
                if (!fileSystem || fileSystem->size() > 64)
                    return std::nullopt;
                r.fileSystem = *fileSystem;
            }
            seen[index] = true;
        } else if (w[0] == "note" && w.size() == 7) {
            if (!readNumber(w[1], &index) || index >= count)
                return std::nullopt;
            Note note;
            int outcome = 0;
            int why = 0;
            const auto path = fromHex(w[6]);
            if (!readSmall(w[2], kOutcomeCount, &outcome) || !readSmall(w[3], kWhyCount, &why) ||
                !readSmall(w[4], 1 << 16, &note.error) || (w[5] != "0" && w[5] != "1") || !path)
                return std::nullopt;
            note.outcome = Outcome(outcome);
            note.why = Why(why);
            note.isFolder = w[5] == "1";
            note.path = *path;
            if (results[index].notes.size() < kDecodeNotesCap)
                results[index].notes.push_back(std::move(note));
            else
                ++results[index].notesLeftOut;
        } else if (w[0] == "reached" && w.size() == 4) {
            FileKey key;
            if (!readNumber(w[1], &index) || index >= count || !readNumber(w[2], &key.first) ||
                !readNumber(w[3], &key.second))
                return std::nullopt;
            if (results[index].reachedLinked.size() < kDecodeNotesCap)
                results[index].reachedLinked.push_back(key);
        } else if (w[0] == "met" && w.size() == 4) {
            FileKey key;
            if (!readNumber(w[1], &index) || index >= count || !readNumber(w[2], &key.first) ||
                !readNumber(w[3], &key.second))
                return std::nullopt;
            if (results[index].met.size() < kDecodeMetCap)
                results[index].met.push_back(key);
        } else if (w[0] == "wrote" && w.size() == 5) {
            Stretch stretch;
            if (!readNumber(w[1], &index) || index >= count || !readNumber(w[2], &stretch.device) ||
                !readNumber(w[3], &stretch.begin) || !readNumber(w[4], &stretch.end) ||
                stretch.end <= stretch.begin)
                return std::nullopt;
            if (results[index].wroteLeftBehind.size() < kDecodeNotesCap)
                results[index].wroteLeftBehind.push_back(stretch);
        } else {
            return std::nullopt;
        }
    }
    if (!ended || std::find(seen.begin(), seen.end(), false) != seen.end())
        return std::nullopt;
    return results;
}

} // namespace SecureEraser
