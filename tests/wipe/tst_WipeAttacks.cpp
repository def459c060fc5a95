#include "AdminCommand.h"
#include "Counted.h"
#include "DescriptorWalk.h"
#include "Files.h"
#include "LeaseGate.h"
#include "MountInfo.h"
#include "MountNamespace.h"
#include "NativePath.h"
#include "SecureEraser.h"
#include "SecureWipeModel.h"
#include "TempHome.h"
#include "WipeGuard.h"
#include "WipePlan.h"

#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sched.h>
#include <set>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

// The secure wipe against what could make it reach more than the user named, or claim more
// than it did: every case runs the real model over a small tree, with a decoy tree beside the
// targets that must stay byte for byte as it was, and counts what was really overwritten.

namespace {

enum class Attack {
    PlainFolder,
    HardLinkInFolder,
    HardLinksInsideAndOut,
    SparseFile,
    HardLinkAsFile,
    HardLinksBothInside,
    HomeThroughLinkedParent,
    HomeItselfALink,
    ParentSwappedBeforeWipe,
    FolderSwappedBeforeEntered,
    FolderSwappedWhileWalked,
    ReadOnlyFile,
    AlreadyGone,
    Fifo,
    DeviceNode,
    EmptyFolder,
    OddNames,
    LinkToOutside,
    LinkAsTarget,
    NonUtf8Target,
    TwoNamesAsTwoTargets,
    EmptyFileTwoNamesAsTwoTargets,
};

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

void writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// Every entry under root (links not followed): kind, mode, and the bytes of a file or the
// target of a link, so any change shows.
QMap<QByteArray, QByteArray> snapshot(const QByteArray &root)
{
    QMap<QByteArray, QByteArray> tree;
    QList<QByteArray> pending{QByteArray()};
    while (!pending.isEmpty()) {
        const QByteArray relative = pending.takeFirst();
        const QByteArray path = relative.isEmpty() ? root : root + '/' + relative;
        struct stat st = {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        QByteArray value = QByteArray::number(st.st_mode, 8) + ':';
        if (S_ISREG(st.st_mode)) {
            QFile file(QFile::decodeName(path));
            if (file.open(QIODevice::ReadOnly))
                value += file.readAll();
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.constData(), target, sizeof(target));
            value += QByteArray(target, n > 0 ? int(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            if (DIR *dir = ::opendir(path.constData())) {
                while (const dirent *entry = ::readdir(dir)) {
                    const QByteArray name(entry->d_name);
                    if (name != "." && name != "..")
                        pending.append(relative.isEmpty() ? name : relative + '/' + name);
                }
                ::closedir(dir);
            }
        }
        tree.insert(relative, value);
    }
    return tree;
}

// Whether the folder lists some name starting with prefix before every one of names.
bool listedBefore(const QByteArray &folder, const QByteArray &prefix,
                  const QList<QByteArray> &names)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool before = false;
    bool done = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (done)
            continue;
        if (names.contains(name))
            done = true;
        else if (name.startsWith(prefix))
            before = done = true;
    }
    ::closedir(dir);
    return before;
}

bool exists(const QByteArray &path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0;
}

// Holds a file open so that, once it is gone, what was written to it can still be read.
class Probe
{
public:
    explicit Probe(const QByteArray &path)
        : m_fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW))
    {
    }
    ~Probe()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;
    // The file's bytes now are all zero (the last pass) and it has no name left.
    [[nodiscard]] bool overwrittenAndGone() const
    {
        struct stat st = {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_nlink != 0 || st.st_size == 0)
            return false;
        QByteArray bytes(qsizetype(st.st_size), 'x');
        if (::pread(m_fd, bytes.data(), size_t(bytes.size()), 0) != ssize_t(bytes.size()))
            return false;
        return bytes.count('\0') == bytes.size();
    }

private:
    int m_fd;
};

bool waitChecked(SecureWipeModel &model, const QList<QUrl> &urls)
{
    QSignalSpy checked(&model, &SecureWipeModel::addChecked);
    model.add(urls);
    // The check may end before add() returns.
    return !checked.isEmpty() || checked.wait(kTryLimitMs);
}

bool wipeAndWait(SecureWipeModel &model)
{
    QSignalSpy finished(&model, &SecureWipeModel::wipeFinished);
    model.wipe();
    return !finished.isEmpty() || finished.wait(60000);
}

// A runner of the administrator path that asks for nothing: it records what it was asked.
class NoAdmin
{
public:
    NoAdmin()
    {
        setAdminBackendForTesting([this](const QString &command) {
            commands.append(command);
            return ShellResult{1, QStringLiteral("not in this test")};
        });
    }
    ~NoAdmin() { setAdminBackendForTesting({}); }
    QStringList commands;
};

class HomeOverride
{
public:
    explicit HomeOverride(const QByteArray &home) : m_old(qgetenv("HOME"))
    {
        qputenv("HOME", home);
    }
    ~HomeOverride() { qputenv("HOME", m_old); }

private:
    QByteArray m_old;
};

QString helperProgram()
{
    return QFileInfo(QStringLiteral(KORVANE_BINARY)).absolutePath() +
           QStringLiteral("/korvane-wipe");
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromStdString(SecureEraser::toHex(bytes.toStdString()));
}

SecureEraser::Target targetOf(const QByteArray &path)
{
    SecureEraser::Target target{path.toStdString(), std::nullopt};
    struct stat st = {};
    if (::lstat(path.constData(), &st) == 0)
        target.identity = std::make_pair(quint64(st.st_dev), quint64(st.st_ino));
    return target;
}

std::string readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<none>");
}

bool writeText(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// Something this user can't remove without more rights: a folder it may not write to (for the
// system's administrator, one marked immutable). Undone with on false; false where it can't be
// made here.
bool obstructFolder(const QByteArray &folder, bool on)
{
    if (::geteuid() != 0)
        return ::chmod(folder.constData(), on ? 0555 : 0755) == 0;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Runs body in a child process with a mount namespace of its own, where a small XFS image
// (which shares blocks between reflinked files) made in folder is mounted at folder/xfs. The
// answer is what body returned, or "skip: why" where that can't be done here (not the
// system's administrator, no mkfs.xfs, no loop device). The mount goes with the child.
QByteArray onXfsImage(const QByteArray &folder,
                      const std::function<std::string(const std::string &)> &body)
{
    if (::geteuid() != 0)
        return "skip: only the system's administrator can mount an XFS image";
    const QString mkfs =
        QStandardPaths::findExecutable("mkfs.xfs", {"/usr/sbin", "/sbin", "/usr/bin"});
    if (mkfs.isEmpty())
        return "skip: mkfs.xfs is not installed";
    const QByteArray image = folder + "/xfs.img";
    const std::string mountPoint = (folder + "/xfs").toStdString();
    // XFS wants 300 MB at least; the image is sparse, so it takes a few.
    const int fd = ::open(image.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, off_t(320) << 20) != 0 ||
        ::mkdir(mountPoint.c_str(), 0755) != 0) {
        if (fd >= 0)
            ::close(fd);
        return "skip: the image can't be made here";
    }
    ::close(fd);
    QProcess format;
    format.start(mkfs, {"-q", "-f", "-m", "reflink=1", QFile::decodeName(image)});
    if (!format.waitForFinished(60000) || format.exitCode() != 0)
        return "skip: mkfs.xfs failed: " + format.readAllStandardError().left(200);
    // The mount lives in a namespace of a child of its own, so it goes with the child.
    return answerFromChild([&] {
        std::string answer;
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int number = control < 0 ? -1 : ::ioctl(control, LOOP_CTL_GET_FREE);
        const std::string loop = "/dev/loop" + std::to_string(number);
        const int device = number < 0 ? -1 : ::open(loop.c_str(), O_RDWR | O_CLOEXEC);
        const int backing = ::open(image.constData(), O_RDWR | O_CLOEXEC);
        loop_info64 info = {};
        info.lo_flags = LO_FLAGS_AUTOCLEAR; // the device goes when its mount does
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            answer = std::string("skip: no mount namespace (") + std::strerror(errno) + ")";
        else if (device < 0 || backing < 0 || ::ioctl(device, LOOP_SET_FD, backing) != 0 ||
                 ::ioctl(device, LOOP_SET_STATUS64, &info) != 0)
            answer = std::string("skip: no loop device (") + std::strerror(errno) + ")";
        else if (::mount(loop.c_str(), mountPoint.c_str(), "xfs", 0, nullptr) != 0)
            answer =
                std::string("skip: the XFS image can't be mounted (") + std::strerror(errno) + ")";
        else
            answer = body(mountPoint);
        if (backing >= 0)
            ::close(backing);
        if (device >= 0)
            ::close(device);
        ::umount2(mountPoint.c_str(), MNT_DETACH);
        return answer;
    });
}

// The first folder in a folder (by the order it lists them), as a path; empty when none.
std::string firstFolderIn(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        struct stat st = {};
        if (name != "." && name != ".." && ::lstat((folder + '/' + name).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode)) {
            found = folder + '/' + name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Whether a file holds only zero bytes (the overwrite's last pass), at least as many as it held
// before (the overwrite reaches to the end of the last block).
bool allZeros(const QByteArray &path, qsizetype size)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.size() >= size && bytes.count('\0') == bytes.size();
}

// The distinct "<prefix>NN|" marks anywhere in the stretches of a file that hold data (an
// image's free space included), sorted.
std::vector<std::string> markedBlocks(const std::string &path,
                                      const std::string &prefix = "korvane-partial-block-")
{
    const std::size_t markSize = prefix.size() + 3;
    std::set<std::string> marks;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {"<unreadable>"};
    std::vector<char> chunk(std::size_t(4) << 20);
    off_t position = 0;
    for (;;) {
        const off_t data = ::lseek(fd, position, SEEK_DATA);
        if (data < 0)
            break;
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        for (off_t at = data; at < hole;) {
            const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
            if (got <= 0)
                break;
            const std::string_view view(chunk.data(), std::size_t(got));
            for (std::size_t i = view.find(prefix); i != std::string_view::npos;
                 i = view.find(prefix, i + 1)) {
                if (i + markSize <= view.size())
                    marks.insert(std::string(view.substr(i, markSize)));
            }
            // Stepping back a little, so a mark across two chunks is read whole.
            at += got > off_t(markSize) && at + got < hole ? got - off_t(markSize) : got;
        }
        position = hole;
    }
    ::close(fd);
    return {marks.begin(), marks.end()};
}

// Bytes of a number of 4 KiB blocks, each filled with "<prefix>NN|" for its number, so that
// markedBlocks finds whatever is left of them.
std::string markedBytes(const std::string &prefix, int blocks)
{
    std::string bytes;
    for (int block = 0; block < blocks; ++block) {
        char number[16];
        std::snprintf(number, sizeof(number), "%02d|", block);
        const std::string mark = prefix + number;
        while (bytes.size() < std::size_t(block + 1) * 4096)
            bytes += mark;
        bytes.resize(std::size_t(block + 1) * 4096);
    }
    return bytes;
}

// Runs a program and gives back what it printed (for a forked child, where QProcess can't be
// used); empty when it can't be started.
std::string outputOf(const std::vector<std::string> &words)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        std::vector<char *> argv;
        for (const std::string &word : words)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(chunk, std::size_t(n));
    }
    ::close(out[0]);
    while (child > 0 && ::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return text;
}

// A stand-in for a file system that shares blocks between files, and between places in one
// file, as XFS does, giving the extents the eraser reads: a file's block that others hold too
// moves to a new block when it is written, the last holder's is written where it lies. Files
// are known by inode; the eraser reads a file's map before its first pass and after it, so
// every second reading of a file comes after its writes.
class SharingDisk
{
public:
    static constexpr std::uint64_t kBlock = 4096;

    // The file's blocks, in its order, by number: the same number twice is one block held
    // twice. A file that movesOwn is moved off its own blocks too (a reservation the file
    // system kept from an earlier write).
    void place(const QByteArray &path, const QList<int> &blocks, bool movesOwn = false)
    {
        struct stat st = {};
        QVERIFY(::lstat(path.constData(), &st) == 0);
        File &file = m_files[st.st_ino];
        file.movesOwn = movesOwn;
        for (const int block : blocks) {
            file.blocks.push_back(std::uint64_t(block));
            ++m_holders[std::uint64_t(block)];
        }
    }

    std::optional<SecureEraser::ExtentMap> extents(int fd)
    {
        struct stat st = {};
        if (::fstat(fd, &st) != 0)
            return std::nullopt;
        const auto found = m_files.find(st.st_ino);
        if (found == m_files.end())
            return std::nullopt;
        File &file = found->second;
        if (++file.reads % 2 == 0) {
            for (std::uint64_t &block : file.blocks) {
                if (m_holders[block] > 1 || file.movesOwn) {
                    --m_holders[block];
                    block = m_fresh++;
                    m_holders[block] = 1;
                }
            }
        }
        SecureEraser::ExtentMap map;
        for (std::size_t i = 0; i < file.blocks.size(); ++i)
            map.push_back(
                {i * kBlock, file.blocks[i] * kBlock, kBlock, m_holders[file.blocks[i]] > 1, true});
        return map;
    }

private:
    struct File
    {
        std::vector<std::uint64_t> blocks;
        bool movesOwn = false;
        int reads = 0;
    };
    std::map<ino_t, File> m_files;
    std::map<std::uint64_t, int> m_holders;
    std::uint64_t m_fresh = 1000;
};

// A folder of files named f00, f01, ..., each with bytes of its own; their names in the order
// the folder lists them (the order a walk meets them).
QList<QByteArray> filesInListedOrder(const QByteArray &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QByteArray("f") + (i < 10 ? "0" : "") + QByteArray::number(i);
        writeBytes(folder + '/' + name, QByteArray(8192, char('A' + i % 26)) + name);
    }
    QList<QByteArray> listed;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                listed.append(name);
        }
        ::closedir(dir);
    }
    return listed;
}

} // namespace

class TestWipeAttacks : public QObject
{
    Q_OBJECT

private slots:
    void attackMatrix_data()
    {
        QTest::addColumn<int>("attack");
        QTest::addColumn<int>("overwritten");
        QTest::addColumn<int>("notOverwritten"); // removed, but the data not overwritten
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("targetGone");
        const auto row = [](const char *name, Attack attack, int overwritten, int notOverwritten,
                            bool refused, bool targetGone) {
            QTest::newRow(name) << int(attack) << overwritten << notOverwritten << refused
                                << targetGone;
        };
        row("plain folder", Attack::PlainFolder, 3, 0, false, true);
        row("hard link in a folder", Attack::HardLinkInFolder, 1, 1, false, true);
        row("hard link as the file", Attack::HardLinkAsFile, 0, 1, false, true);
        // Files are counted, not names: the decoy's one file behind eight names is one file.
        row("hard links inside and out", Attack::HardLinksInsideAndOut, 2, 1, false, true);
        row("a file that is all hole", Attack::SparseFile, 1, 0, false, true);
        row("both names of a file inside", Attack::HardLinksBothInside, 2, 0, false, true);
        row("home through a linked parent", Attack::HomeThroughLinkedParent, 0, 0, true, false);
        row("$HOME itself a link", Attack::HomeItselfALink, 0, 0, true, false);
        row("parent swapped between add and wipe", Attack::ParentSwappedBeforeWipe, 0, 0, false,
            false);
        row("folder swapped before it is entered", Attack::FolderSwappedBeforeEntered, 2, 0, false,
            true);
        row("folder swapped while it is walked", Attack::FolderSwappedWhileWalked, 4, 0, false,
            false);
        row("read-only file", Attack::ReadOnlyFile, 1, 0, false, true);
        row("already gone", Attack::AlreadyGone, 0, 0, false, true);
        row("named pipe", Attack::Fifo, 1, 0, false, true);
        row("device node", Attack::DeviceNode, 1, 0, false, true);
        row("empty folder", Attack::EmptyFolder, 0, 0, false, true);
        row("names with newline, quotes, dash, odd bytes", Attack::OddNames, 5, 0, false, true);
        row("link to a folder outside", Attack::LinkToOutside, 1, 0, false, true);
        row("a link as the target", Attack::LinkAsTarget, 0, 0, false, true);
        row("a folder named in odd bytes", Attack::NonUtf8Target, 1, 0, false, true);
        row("both names of a file as two targets", Attack::TwoNamesAsTwoTargets, 1, 0, false, true);
        row("both names of an empty file as two targets", Attack::EmptyFileTwoNamesAsTwoTargets, 0,
            0, false, true);
    }
    void attackMatrix()
    {
        QFETCH(int, attack);
        QFETCH(int, overwritten);
        QFETCH(int, notOverwritten);
        QFETCH(bool, refused);
        QFETCH(bool, targetGone);
        const Attack a = Attack(attack);
        TempHome home;
        NoAdmin admin;
        const QByteArray base = native(home.path());
        const QByteArray work = base + "/work";
        const QByteArray decoy = base + "/decoy";
        QVERIFY(::mkdir(work.constData(), 0755) == 0);
        QVERIFY(::mkdir(decoy.constData(), 0755) == 0);
        QVERIFY(::mkdir((decoy + "/sub").constData(), 0755) == 0);
        writeBytes(decoy + "/keep.txt", "the decoy's own bytes");
        writeBytes(decoy + "/shared.txt", "bytes a hard link shares");
        writeBytes(decoy + "/sub/deep.bin", QByteArray(5000, 'd'));
        // What must come out unchanged: the decoy, and whatever else a case names.
        QList<QByteArray> untouched{decoy};
        QList<QByteArray> targets;
        std::vector<std::unique_ptr<Probe>> probes;
        const auto probe = [&](const QByteArray &path) {
            probes.push_back(std::make_unique<Probe>(path));
        };
        std::optional<HomeOverride> homeOverride;
        SecureWipeModel model;
        std::function<void()> beforeWipe;
        const QByteArray t = work + "/t";

        switch (a) {
        case Attack::PlainFolder:
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            QVERIFY(::mkdir((t + "/inner").constData(), 0755) == 0);
            writeBytes(t + "/a.txt", "secret a");
            writeBytes(t + "/inner/b.txt", QByteArray(70000, 'b'));
            writeBytes(t + "/c.txt", "secret c");
            probe(t + "/a.txt");
            probe(t + "/inner/b.txt");
            targets = {t};
            break;
        case Attack::HardLinkInFolder:
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            writeBytes(t + "/a.txt", "secret a");
            QVERIFY(::link((decoy + "/shared.txt").constData(), (t + "/linked").constData()) == 0);
            probe(t + "/a.txt");
            targets = {t};
            break;
        case Attack::HardLinksInsideAndOut:
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            writeBytes(t + "/a.txt", "secret a");
            // Several names of a decoy's file, so that some are met before the other pair.
            for (int i = 1; i <= 8; ++i)
                QVERIFY(::link((decoy + "/shared.txt").constData(),
                               (t + "/linked" + QByteArray::number(i)).constData()) == 0);
            writeBytes(t + "/one", "one file, two names");
            QVERIFY(::link((t + "/one").constData(), (t + "/two").constData()) == 0);
            probe(t + "/one");
            // The pair is named so that the folder lists a decoy's name before either of its
            // names: the walk then notes that name before the pair's data is overwritten.
            for (int k = 0; k < 200 && !listedBefore(t, "linked", {"one", "two"}); ++k) {
                const QByteArray one = "one" + QByteArray::number(k);
                const QByteArray two = "two" + QByteArray::number(k);
                QVERIFY(::rename((t + "/one").constData(), (t + '/' + one).constData()) == 0);
                QVERIFY(::rename((t + "/two").constData(), (t + '/' + two).constData()) == 0);
                if (listedBefore(t, "linked", {one, two}))
                    break;
                QVERIFY(::rename((t + '/' + one).constData(), (t + "/one").constData()) == 0);
                QVERIFY(::rename((t + '/' + two).constData(), (t + "/two").constData()) == 0);
            }
            targets = {t};
            break;
        case Attack::SparseFile: {
            // 40 MB on paper, nothing on disk: nothing to overwrite, and nothing is written.
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            writeBytes(t + "/a.txt", "a");
            const int fd = ::open((t + "/hole").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0 && ::ftruncate(fd, off_t(40) << 20) == 0);
            ::close(fd);
            targets = {t};
            break;
        }
        case Attack::HardLinkAsFile:
            QVERIFY(::link((decoy + "/shared.txt").constData(), (work + "/linked").constData()) ==
                    0);
            targets = {work + "/linked"};
            break;
        case Attack::HardLinksBothInside:
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            writeBytes(t + "/one", "one file, two names");
            QVERIFY(::link((t + "/one").constData(), (t + "/two").constData()) == 0);
            writeBytes(t + "/other", "another");
            probe(t + "/one");
            targets = {t};
            break;
        case Attack::HomeThroughLinkedParent: {
            // The common layout: /home is a link to /var/home, and HOME is spelled through it.
            const QByteArray real = base + "/var/home";
            QVERIFY(QDir().mkpath(QFile::decodeName(real + "/me/Documents")));
            writeBytes(real + "/me/Documents/letter.txt", "dear");
            QVERIFY(::symlink((base + "/var/home").constData(), (base + "/home").constData()) == 0);
            homeOverride.emplace(base + "/home/me");
            untouched.append(real);
            targets = {base + "/home/me", base + "/var/home", base + "/home/me/Documents/.."};
            break;
        }
        case Attack::HomeItselfALink: {
            const QByteArray real = base + "/realhome";
            QVERIFY(::mkdir(real.constData(), 0755) == 0);
            writeBytes(real + "/notes.txt", "mine");
            QVERIFY(::symlink(real.constData(), (base + "/linkhome").constData()) == 0);
            homeOverride.emplace(base + "/linkhome");
            untouched.append(real);
            untouched.append(base + "/linkhome");
            targets = {base + "/linkhome", real, base + "/linkhome/."};
            break;
        }
        case Attack::ParentSwappedBeforeWipe: {
            const QByteArray parent = work + "/p";
            QVERIFY(::mkdir(parent.constData(), 0755) == 0);
            QVERIFY(::mkdir((parent + "/t").constData(), 0755) == 0);
            writeBytes(parent + "/t/a.txt", "named by the user");
            // The decoy holds a folder of the same name, which the swap points the path at.
            QVERIFY(::mkdir((decoy + "/t").constData(), 0755) == 0);
            writeBytes(decoy + "/t/a.txt", "not named by anyone");
            targets = {parent + "/t"};
            beforeWipe = [parent, decoy] {
                QVERIFY(::rename(parent.constData(), (parent + "-old").constData()) == 0);
                QVERIFY(::symlink(decoy.constData(), parent.constData()) == 0);
            };
            break;
        }
        case Attack::FolderSwappedBeforeEntered:
        case Attack::FolderSwappedWhileWalked: {
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            QVERIFY(::mkdir((t + "/sub").constData(), 0755) == 0);
            writeBytes(t + "/a.txt", "a");
            writeBytes(t + "/z.txt", "z");
            writeBytes(t + "/sub/s1", "s1");
            writeBytes(t + "/sub/s2", "s2");
            targets = {t};
            const bool whileWalked = a == Attack::FolderSwappedWhileWalked;
            const QByteArray moved = work + "/moved";
            auto swapped = std::make_shared<bool>(false);
            // At the chosen point the folder is moved away and a link to the decoy put in its
            // place.
            model.setBeforeEntryForTesting([=](const std::string &path) {
                const QByteArray p = QByteArray::fromStdString(path);
                const bool here = whileWalked ? p.startsWith(t + "/sub/") : p == t + "/sub";
                if (*swapped || !here)
                    return;
                *swapped = true;
                ::rename((t + "/sub").constData(), moved.constData());
                ::symlink(decoy.constData(), (t + "/sub").constData());
            });
            if (!whileWalked) {
                // Never entered: what was moved away is left as it was.
                beforeWipe = [moved] { QVERIFY(!exists(moved)); };
            }
            break;
        }
        case Attack::ReadOnlyFile:
            writeBytes(work + "/ro.txt", "read only, still mine");
            QVERIFY(::chmod((work + "/ro.txt").constData(), 0444) == 0);
            probe(work + "/ro.txt");
            targets = {work + "/ro.txt"};
            break;
        case Attack::AlreadyGone:
            writeBytes(work + "/gone.txt", "soon gone");
            targets = {work + "/gone.txt"};
            beforeWipe = [work] { QVERIFY(::unlink((work + "/gone.txt").constData()) == 0); };
            break;
        case Attack::Fifo:
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            QVERIFY(::mkfifo((t + "/pipe").constData(), 0600) == 0);
            writeBytes(t + "/a.txt", "a");
            targets = {t};
            break;
        case Attack::DeviceNode:
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            if (::mknod((t + "/zero").constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
                QSKIP("device nodes can't be made here (no permission)");
            writeBytes(t + "/a.txt", "a");
            targets = {t};
            break;
        case Attack::EmptyFolder:
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            targets = {t};
            break;
        case Attack::OddNames: {
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            for (const QByteArray &name :
                 {QByteArray("-rf"), QByteArray("a\nb"), QByteArray("it's \"quoted\""),
                  QByteArray("\xff\xfe.bin"), QByteArray("$(touch pwned)")}) {
                writeBytes(t + '/' + name, "odd " + name);
                probe(t + '/' + name);
            }
            targets = {t};
            break;
        }
        case Attack::LinkToOutside:
            QVERIFY(::mkdir(t.constData(), 0755) == 0);
            writeBytes(t + "/a.txt", "a");
            QVERIFY(::symlink(decoy.constData(), (t + "/out").constData()) == 0);
            targets = {t};
            break;
        case Attack::LinkAsTarget:
            QVERIFY(::symlink((decoy + "/keep.txt").constData(), (work + "/link").constData()) ==
                    0);
            targets = {work + "/link"};
            break;
        case Attack::NonUtf8Target: {
            const QByteArray odd = work + "/\xff\xfe-folder";
            QVERIFY(::mkdir(odd.constData(), 0755) == 0);
            writeBytes(odd + "/x.txt", "x");
            probe(odd + "/x.txt");
            targets = {odd};
            break;
        }
        case Attack::TwoNamesAsTwoTargets:
            // The first name is removed while the file still has the second; the second is
            // then overwritten, and with it the data both named.
            writeBytes(work + "/one", "one file, two names");
            QVERIFY(::link((work + "/one").constData(), (work + "/two").constData()) == 0);
            probe(work + "/one");
            targets = {work + "/one", work + "/two"};
            break;
        case Attack::EmptyFileTwoNamesAsTwoTargets:
            writeBytes(work + "/one", QByteArray());
            QVERIFY(::link((work + "/one").constData(), (work + "/two").constData()) == 0);
            targets = {work + "/one", work + "/two"};
            break;
        }

        QMap<QByteArray, QMap<QByteArray, QByteArray>> before;
        for (const QByteArray &path : std::as_const(untouched))
            before.insert(path, snapshot(path));
        QList<QUrl> urls;
        for (const QByteArray &path : std::as_const(targets))
            urls.append(NativePath::toUrl(path));
        QVERIFY(waitChecked(model, urls));
        if (refused) {
            QVERIFY(model.targets().isEmpty());
            QVERIFY(model.refusal().contains("can't be wiped"));
            model.wipe(); // nothing to wipe: no run starts
            QVERIFY(!model.isBusy());
            QVERIFY(model.steps().isEmpty());
        } else {
            QCOMPARE(model.targetCount(), int(targets.size()));
            if (beforeWipe)
                beforeWipe();
            QVERIFY(wipeAndWait(model));
            const SecureEraser::Tally tally = WipePlan::runTally(model.lastRun());
            QCOMPARE(int(tally.overwritten), overwritten);
            QCOMPARE(int(tally.removedNotOverwritten), notOverwritten);
            for (const auto &p : probes)
                QVERIFY(p->overwrittenAndGone());
            // A step that overwrote nothing never reads as done, and a done step names the
            // files it really overwrote.
            const WipeStep &overwrite = model.steps().at(0);
            if (overwrite.state == WipeStep::State::Done)
                QCOMPARE(overwrite.detail, QStringLiteral("Overwrote ") +
                                               counted(overwritten, QStringLiteral("file")) +
                                               QStringLiteral(" three times before deleting"));
            QVERIFY(overwritten > 0 || overwrite.state != WipeStep::State::Done);
            if (notOverwritten > 0 || !targetGone || a == Attack::AlreadyGone)
                QVERIFY(!model.verdictGood());
            for (const QByteArray &path : std::as_const(targets))
                QCOMPARE(!exists(path), targetGone);
            QVERIFY(admin.commands.isEmpty());
        }
        for (const QByteArray &path : std::as_const(untouched))
            QCOMPARE(snapshot(path), before.value(path));

        // Case by case, what else must hold.
        switch (a) {
        case Attack::HardLinkInFolder:
        case Attack::HardLinkAsFile:
            QVERIFY(model.verdict().value_or(QString()).contains(
                "1 file has other names, so its data stays reachable"));
            break;
        case Attack::HardLinksInsideAndOut: {
            // Only the names whose data stays reachable are named, each by its own path,
            // whatever order the walk met them in.
            QStringList named;
            for (const SecureEraser::Note &note : model.lastRun().first().result.notes)
                named.append(QString::fromStdString(note.path));
            named.sort();
            QStringList expected;
            for (int i = 1; i <= 8; ++i)
                expected.append(QFile::decodeName(t + "/linked" + QByteArray::number(i)));
            QCOMPARE(named, expected);
            break;
        }
        case Attack::SparseFile:
            QCOMPARE(WipePlan::runTally(model.lastRun()).bytesOverwritten, quint64(3 * 4096));
            break;
        case Attack::ParentSwappedBeforeWipe:
            QCOMPARE(snapshot(work + "/p-old/t").value("a.txt"),
                     QByteArray("100644:named by the user"));
            QVERIFY(model.steps().at(1).detail.contains("changed since it was added"));
            QCOMPARE(model.targetCount(), 1); // still listed: it was not wiped
            break;
        case Attack::FolderSwappedBeforeEntered:
            QCOMPARE(snapshot(work + "/moved").size(), 3); // the folder and its two files
            break;
        case Attack::FolderSwappedWhileWalked:
            // The walk went on in the folder it had opened, wherever it was moved, and never
            // into what took its place.
            QCOMPARE(snapshot(work + "/moved").size(), 1);
            QVERIFY(exists(t + "/sub"));
            break;
        case Attack::AlreadyGone:
            QCOMPARE(model.verdict().value_or(QString()),
                     QStringLiteral("Nothing was wiped: 1 item was already gone, so nothing "
                                    "of it was overwritten; local snapshots could not be "
                                    "checked; backups could not be checked."));
            break;
        case Attack::EmptyFolder:
            QCOMPARE(model.steps().at(0).state, WipeStep::State::Skipped);
            QCOMPARE(model.steps().at(1).detail, QStringLiteral("Removed 0 files and 1 folder"));
            break;
        case Attack::OddNames:
            QVERIFY(!exists(base + "/pwned") && !exists(work + "/pwned"));
            break;
        case Attack::TwoNamesAsTwoTargets: {
            QString shown = model.verdict().value_or(QString());
            for (const WipeStep &step : model.steps())
                shown += u'\n' + step.detail;
            QVERIFY2(!shown.contains("other names"), qPrintable(shown));
            QCOMPARE(model.steps().at(0).state, WipeStep::State::Done);
            for (const WipePlan::RunTarget &run : model.lastRun())
                QVERIFY(run.result.notes.empty());
            QCOMPARE(model.steps().at(1).detail, QStringLiteral("Removed 1 file and 0 folders"));
            break;
        }
        case Attack::HardLinksBothInside:
            QCOMPARE(model.steps().at(1).detail, QStringLiteral("Removed 2 files and 1 folder"));
            break;
        case Attack::EmptyFileTwoNamesAsTwoTargets:
            QCOMPARE(int(WipePlan::runTally(model.lastRun()).removedNoData), 1);
            QCOMPARE(model.steps().at(1).detail, QStringLiteral("Removed 1 file and 0 folders"));
            break;
        default:
            break;
        }
    }

    // A drive mounted inside a target, for real, in a namespace of the test's own: a folder
    // holding it is refused, a mount appearing while the walk runs is left alone (a bind mount
    // of the same file system too), and a file on an overlay is not claimed as overwritten.
    // A bind mount also gives a folder a second path: the home reached through the folder that
    // is bound where homes are, or a system folder under a bound root, is still what it is.
    void mountsInsideTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder holding a mount point") << "holds";
        QTest::newRow("a drive mounted while the walk runs") << "during";
        QTest::newRow("a bind mount while the walk runs") << "bind";
        QTest::newRow("a file on an overlay") << "overlay";
        QTest::newRow("the home through the folder bound where homes are") << "home alias";
        QTest::newRow("system folders under a bound root") << "root alias";
        QTest::newRow("a system folder bound outside the home") << "bound system folder";
    }
    void mountsInsideTargets()
    {
        QFETCH(QString, kind);
        TempHome home;
        const std::string base = QFile::encodeName(home.path()).toStdString();
        const std::string target = base + "/t";
        const std::string decoy = base + "/decoy";
        QVERIFY(::mkdir(target.c_str(), 0755) == 0);
        QVERIFY(::mkdir((target + "/inner").c_str(), 0755) == 0);
        QVERIFY(::mkdir(decoy.c_str(), 0755) == 0);
        QVERIFY(writeText(target + "/f.txt", "on the target"));
        QVERIFY(writeText(decoy + "/keep.txt", "the decoy's own"));
        const auto decoyBefore = snapshot(QByteArray::fromStdString(decoy));
        const std::string k = kind.toStdString();
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            WipeGuard::Context context;
            WipeGuard::addHome(context, base);
            SecureEraser::Options options;
            std::string ovl;
            if (k == "home alias") {
                // A data folder whose "homes" is bound onto base/homes, where HOME points.
                const std::string data = base + "/data";
                const std::string me = base + "/homes/me";
                for (const std::string &dir :
                     {data, data + "/homes", data + "/homes/me", base + "/homes"})
                    ::mkdir(dir.c_str(), 0755);
                if (!writeText(data + "/homes/me/letter.txt", "dear") ||
                    !writeText(data + "/junk.txt", "junk"))
                    return "fail: the homes can't be made";
                if (::mount((data + "/homes").c_str(), (base + "/homes").c_str(), nullptr, MS_BIND,
                            nullptr) != 0)
                    return std::string("skip: a bind mount can't be made here (") +
                           std::strerror(errno) + ")";
                WipeGuard::Context homes;
                WipeGuard::addHome(homes, me);
                WipeGuard::addSystemItems(homes);
                if (const auto mounts = MountInfo::read())
                    homes.mountPoints = MountInfo::mountPoints(*mounts);
                for (const std::string &alias : {data + "/homes/me", data + "/homes"}) {
                    if (WipeGuard::refusalFor(alias, homes) != WipeGuard::Refusal::HomeOrHoldsHome)
                        return "fail: " + alias + " was not refused as the home";
                }
                // A folder holding the bound folder: walked, the home in it left alone.
                const SecureEraser::TargetResult result = SecureEraser::eraseTarget(
                    targetOf(QByteArray::fromStdString(data)), homes, options);
                if (readAll(me + "/letter.txt") != "dear")
                    return "fail: the home was wiped through its second path";
                if (result.state != SecureEraser::TargetState::Walked ||
                    result.tally.leftAlone != 1 || result.tally.overwritten != 1 ||
                    readAll(data + "/junk.txt") != "<none>")
                    return "fail: the rest of the folder was not wiped as it should be";
                return "ok";
            }
            if (k == "root alias") {
                // Only refusals are asked here: nothing is walked under the bound root. The
                // machine may have anything mounted below /usr; here something is, where it
                // can be, so each folder must be refused for what it is, whatever is mounted
                // inside it.
                const std::string share = firstFolderIn("/usr/share");
                for (const std::string &folder : {std::string("/usr/local"), share}) {
                    if (!folder.empty())
                        ::mount("none", folder.c_str(), "tmpfs", MS_RDONLY, nullptr);
                }
                const std::string view = base + "/rootview";
                ::mkdir(view.c_str(), 0755);
                // Recursive: a user namespace may not bind a root whose mounts are locked alone.
                if (::mount("/", view.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
                    ::mount(nullptr, view.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                            nullptr) != 0)
                    return std::string("skip: the root can't be bound read-only here (") +
                           std::strerror(errno) + ")";
                WipeGuard::addSystemItems(context);
                if (const auto mounts = MountInfo::read())
                    context.mountPoints = MountInfo::mountPoints(*mounts);
                if (WipeGuard::refusalFor(view + "/usr/share", context) !=
                    WipeGuard::Refusal::SystemFolder)
                    return "fail: a system folder under a bound root was not refused";
                if (WipeGuard::refusalFor(view + "/usr", context) != WipeGuard::Refusal::TopLevel)
                    return "fail: a top-level folder under a bound root was not refused";
                if (!share.empty() && WipeGuard::refusalFor(view + share, context) !=
                                          WipeGuard::Refusal::SystemFolder)
                    return "fail: a system folder with a drive mounted on it under a bound root "
                           "was not refused as the system's";
                return "ok";
            }
            if (k == "bound system folder") {
                // /usr/share shown at base/y, outside the home of the user (base/home/me); its
                // folders are the system's under either name.
                const std::string y = base + "/y";
                const std::string sub = firstFolderIn("/usr/share");
                ::mkdir(y.c_str(), 0755);
                if (sub.empty() ||
                    ::mount("/usr/share", y.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
                    ::mount(nullptr, y.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                            nullptr) != 0)
                    return std::string("skip: /usr/share can't be bound read-only here (") +
                           std::strerror(errno) + ")";
                WipeGuard::Context user;
                const std::string me = base + "/home/me";
                ::mkdir((base + "/home").c_str(), 0755);
                ::mkdir(me.c_str(), 0755);
                WipeGuard::addHome(user, me);
                WipeGuard::addSystemItems(user);
                WipeGuard::setMounts(user, MountInfo::read());
                const std::string inside = y + sub.substr(std::string("/usr/share").size());
                for (const std::string &path : {inside, y}) {
                    if (WipeGuard::refusalFor(path, user) != WipeGuard::Refusal::SystemFolder)
                        return "fail: " + path + " was not refused as the system's folder";
                }
                const SecureEraser::TargetResult result = SecureEraser::eraseTarget(
                    targetOf(QByteArray::fromStdString(inside)), user, options);
                if (result.state != SecureEraser::TargetState::Refused ||
                    result.refusal != WipeGuard::Refusal::SystemFolder)
                    return "fail: the wipe took a system folder through its bound name";
                return "ok";
            }
            if (k == "holds") {
                if (::mount("none", (target + "/inner").c_str(), "tmpfs", 0, nullptr) != 0)
                    return "skip: tmpfs can't be mounted here";
                if (!writeText(target + "/inner/drive.txt", "on the drive"))
                    return "fail: the drive can't be written";
            } else if (k == "during" || k == "bind") {
                options.beforeEntry = [&](const std::string &path) {
                    if (path != target + "/inner")
                        return;
                    if (k == "during") {
                        if (::mount("none", path.c_str(), "tmpfs", 0, nullptr) == 0)
                            writeText(path + "/drive.txt", "on the drive");
                    } else {
                        ::mount(decoy.c_str(), path.c_str(), nullptr, MS_BIND, nullptr);
                    }
                };
            } else {
                // An overlay whose lower layer is the decoy: the target lies inside it.
                ovl = base + "/merged";
                for (const char *dir : {"/upper", "/work", "/merged"})
                    ::mkdir((base + dir).c_str(), 0755);
                if (::mkdir((decoy + "/t").c_str(), 0755) != 0 ||
                    !writeText(decoy + "/t/lower.txt", "kept by the lower layer"))
                    return "fail: the lower layer can't be made";
                const std::string options_ =
                    "lowerdir=" + decoy + ",upperdir=" + base + "/upper,workdir=" + base + "/work";
                if (::mount("overlay", ovl.c_str(), "overlay", 0, options_.c_str()) != 0)
                    return std::string("skip: an overlay can't be mounted here (") +
                           std::strerror(errno) + ")";
            }
            if (const auto mounts = MountInfo::read())
                context.mountPoints = MountInfo::mountPoints(*mounts);
            const std::string wiped = k == "overlay" ? ovl + "/t" : target;
            const SecureEraser::TargetResult result = SecureEraser::eraseTarget(
                targetOf(QByteArray::fromStdString(wiped)), context, options);
            if (k == "holds") {
                if (result.state != SecureEraser::TargetState::Refused ||
                    result.refusal != WipeGuard::Refusal::HoldsMountPoint)
                    return "fail: a folder holding a mount point was not refused";
                if (readAll(target + "/inner/drive.txt") != "on the drive" ||
                    readAll(target + "/f.txt") != "on the target")
                    return "fail: something was touched";
                return "ok";
            }
            if (k == "overlay") {
                if (result.tally.overwritten != 0 || result.tally.notOverwrittenCopied != 1 ||
                    result.fileSystem != "overlay")
                    return "fail: a file on an overlay was counted as overwritten";
                return "ok";
            }
            if (result.state != SecureEraser::TargetState::Walked || result.tally.leftAlone != 1 ||
                result.tally.overwritten != 1)
                return "fail: the mount inside was not left alone (left alone " +
                       std::to_string(result.tally.leftAlone) + ", overwritten " +
                       std::to_string(result.tally.overwritten) + ")";
            if (k == "during" && readAll(target + "/inner/drive.txt") != "on the drive")
                return "fail: the drive mounted inside was touched";
            if (k == "bind" && readAll(target + "/inner/keep.txt") != "the decoy's own")
                return "fail: the bind-mounted decoy was touched";
            return "ok";
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QVERIFY2(answer == "ok", answer.constData());
        QCOMPARE(snapshot(QByteArray::fromStdString(decoy)).value("keep.txt"),
                 decoyBefore.value("keep.txt"));
        if (k == "overlay")
            QCOMPARE(readAll(decoy + "/t/lower.txt"), std::string("kept by the lower layer"));
    }

    // The refusal of mount points read from a recorded mount table: at Add, and again when the
    // run starts (a drive mounted inside since); an unreadable table refuses everything.
    void recordedMountTable()
    {
        TempHome home;
        NoAdmin admin;
        const QByteArray base = native(home.path());
        const QByteArray disk = base + "/My Disk";
        const QByteArray other = base + "/other";
        QVERIFY(QDir().mkpath(QFile::decodeName(disk + "/inner")));
        QVERIFY(QDir().mkpath(QFile::decodeName(other + "/x")));
        writeBytes(other + "/x/a.txt", "a");
        writeBytes(other + "/b.txt", "b");
        const QString table = home.file("mountinfo");
        const auto record = [&](const QByteArray &mountPoint) {
            QFile file(table);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
            if (!mountPoint.isEmpty()) {
                // The kernel writes a blank in a mount point as \040.
                QByteArray escaped = mountPoint;
                escaped.replace(' ', "\\040");
                file.write("40 22 0:50 / " + escaped + " rw - tmpfs none rw\n");
            }
        };
        SecureWipeModel model;
        model.setMountInfoPathForTesting(table);

        record(disk + "/inner");
        QVERIFY(waitChecked(model, {NativePath::toUrl(disk)}));
        QVERIFY(model.refusal().contains("a drive is mounted inside it"));
        QVERIFY(waitChecked(model, {NativePath::toUrl(disk + "/inner")}));
        QVERIFY(model.refusal().contains("it is a mounted drive"));
        QVERIFY(model.targets().isEmpty());

        record({});
        QVERIFY(waitChecked(model, {NativePath::toUrl(other)}));
        QCOMPARE(model.targetCount(), 1);
        const auto before = snapshot(other);
        record(other + "/x");
        QVERIFY(wipeAndWait(model));
        QCOMPARE(snapshot(other), before);
        QVERIFY(model.steps().at(1).detail.contains("a drive is mounted inside it"));
        QVERIFY(model.verdict().value_or(QString()).startsWith("Nothing was wiped: "));
        QCOMPARE(model.targetCount(), 1);

        // No table to trust: nothing is taken.
        SecureWipeModel blind;
        const QByteArray pipe = base + "/pipe";
        QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
        for (const QString &path : {QFile::decodeName(pipe), home.file("missing")}) {
            blind.setMountInfoPathForTesting(path);
            QVERIFY(waitChecked(blind, {NativePath::toUrl(other + "/b.txt")}));
            QVERIFY(blind.refusal().contains("list of mounted drives can't be read"));
            QVERIFY(blind.targets().isEmpty());
        }
        QCOMPARE(snapshot(other), before);
    }

    // What only administrator rights can remove goes to the wipe helper, by argument list and
    // once for all; a dismissed prompt reads as cancelled and keeps everything that was left.
    void administratorRights_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("granted") << "granted";
        QTest::newRow("prompt dismissed") << "dismissed";
        QTest::newRow("no helper installed") << "missing";
        QTest::newRow("refused by the helper") << "refused";
    }
    void administratorRights()
    {
        QFETCH(QString, answer);
        TempHome home;
        const QByteArray base = native(home.path());
        const QByteArray t = base + "/t";
        const QByteArray decoy = base + "/decoy";
        QVERIFY(::mkdir(t.constData(), 0755) == 0);
        QVERIFY(::mkdir(decoy.constData(), 0755) == 0);
        writeBytes(t + "/a.txt", "secret a");
        writeBytes(t + "/b.txt", "secret b");
        writeBytes(decoy + "/keep.txt", "the decoy's own");
        const auto decoyBefore = snapshot(decoy);
        const auto obstruct = [&](bool on) { return obstructFolder(t, on); };
        if (!obstruct(true))
            QSKIP("no folder can be made that this user can't write to here");
        const auto cleanup = qScopeGuard([&] { obstruct(false); });
        QStringList asked;
        setAdminBackendForTesting([&](const QString &command) {
            asked.append(command);
            if (answer == "dismissed")
                return ShellResult{126, QStringLiteral("Error executing command as another user: "
                                                       "Request dismissed\nUser canceled. (-128)")};
            obstruct(false); // what the administrator's rights overcome
            if (answer != "refused")
                return runShellBlocking(command);
            // The item passed to another user since it was added.
            uint other = ::getuid() + 1;
            if (::geteuid() == 0 && ::chown(t.constData(), 4242, gid_t(-1)) == 0)
                other = 4243;
            return runShellBlocking("PKEXEC_UID=" + QString::number(other) + ' ' + command);
        });
        const auto restore = qScopeGuard([] { setAdminBackendForTesting({}); });
        SecureWipeModel model;
        if (answer != "missing")
            model.setHelperProgramForTesting(helperProgram());
        const QString encodedTarget =
            QString::fromStdString(SecureEraser::encodeTarget(targetOf(t)));
        QVERIFY(waitChecked(model, {NativePath::toUrl(t)}));
        QVERIFY(wipeAndWait(model));
        const SecureEraser::Tally tally = WipePlan::runTally(model.lastRun());
        QString shown;
        for (const WipeStep &step : model.steps())
            shown += step.detail + u'\n';
        shown += model.verdict().value_or(QString());
        QVERIFY2(!shown.contains("-128"), qPrintable(shown));
        if (answer == "granted") {
            QCOMPARE(asked.size(), 1);
            // The helper itself, its words quoted, the item by its identity: no shell command.
            QVERIFY(asked.first().startsWith(u'\'' + helperProgram() + u'\''));
            QVERIFY(asked.first().contains("'--' '" + encodedTarget + "'"));
            QVERIFY(!asked.first().contains("rm "));
            QVERIFY(!exists(t));
            QCOMPARE(int(tally.overwritten), 2);
            QCOMPARE(model.steps().at(0).state, WipeStep::State::Done);
            QCOMPARE(model.steps().at(1).detail, QStringLiteral("Removed 2 files and 1 folder"));
        } else {
            QCOMPARE(asked.size(), answer == "missing" ? 0 : 1);
            QVERIFY(exists(t + "/a.txt") && exists(t + "/b.txt"));
            QCOMPARE(tally.removed(), quint64(0));
            // The files' data was overwritten before their removal failed, and that is what
            // the report says: overwritten, names kept.
            QVERIFY(allZeros(t + "/a.txt", 8) && allZeros(t + "/b.txt", 8));
            QCOMPARE(int(tally.overwrittenKept), 2);
            QCOMPARE(model.steps().at(0).state, WipeStep::State::Done);
            QVERIFY2(!shown.contains("not overwritten"), qPrintable(shown));
            QVERIFY2(model.verdict().value_or(QString()).contains(
                         "2 files were overwritten, but their names remain"),
                     qPrintable(shown));
            QCOMPARE(model.steps().at(1).state, WipeStep::State::Failed);
            const QString why = answer == "dismissed" ? "administrator rights were not given"
                                : answer == "refused"
                                    ? "the administrator helper did not take \u201ct\u201d: it "
                                      "belongs to another user"
                                    : "helper that works with administrator rights is not "
                                      "installed";
            QVERIFY2(model.steps().at(1).detail.contains(why),
                     qPrintable(model.steps().at(1).detail));
            QVERIFY(model.steps().at(1).detail.contains("needs administrator rights"));
            QCOMPARE(model.targetCount(), 1);
            QVERIFY(!model.verdictGood());
        }
        QCOMPARE(snapshot(decoy), decoyBefore);
    }

    // One file with two names, one of them where only administrator rights can remove it: the
    // helper, which finishes what the app's walk could not, knows the names the app removed.
    // The file is counted once, wherever its data was overwritten, and no report says its
    // data stays reachable once the helper overwrote it.
    void oneFileNamedWhereOnlyTheHelperReaches_data()
    {
        QTest::addColumn<bool>("lockedFirst");
        QTest::newRow("the locked name first") << true;
        QTest::newRow("the user's own name first") << false;
    }
    void oneFileNamedWhereOnlyTheHelperReaches()
    {
        QFETCH(bool, lockedFirst);
        TempHome home;
        const QByteArray base = native(home.path());
        const QByteArray locked = base + "/locked";
        const QByteArray mine = base + "/mine";
        const QByteArray decoy = base + "/decoy";
        for (const QByteArray &folder : {locked, mine, decoy})
            QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        writeBytes(locked + "/f", "one file, named in two folders");
        QVERIFY(::link((locked + "/f").constData(), (mine + "/f2").constData()) == 0);
        writeBytes(locked + "/keep.txt", "beside the locked name");
        writeBytes(decoy + "/keep.txt", "the decoy's own");
        const auto decoyBefore = snapshot(decoy);
        const auto besideBefore = snapshot(locked + "/keep.txt");
        Probe probe(locked + "/f");
        if (!obstructFolder(locked, true))
            QSKIP("no folder can be made that this user can't write to here");
        const auto cleanup = qScopeGuard([&] { obstructFolder(locked, false); });
        QStringList asked;
        setAdminBackendForTesting([&](const QString &command) {
            asked.append(command);
            obstructFolder(locked, false); // what the administrator's rights overcome
            return runShellBlocking(command);
        });
        const auto restore = qScopeGuard([] { setAdminBackendForTesting({}); });
        SecureWipeModel model;
        model.setHelperProgramForTesting(helperProgram());
        const QList<QByteArray> targets = lockedFirst
                                              ? QList<QByteArray>{locked + "/f", mine + "/f2"}
                                              : QList<QByteArray>{mine + "/f2", locked + "/f"};
        QVERIFY(waitChecked(model,
                            {NativePath::toUrl(targets.at(0)), NativePath::toUrl(targets.at(1))}));
        QCOMPARE(model.targetCount(), 2);
        QVERIFY(wipeAndWait(model));
        QCOMPARE(asked.size(), 1);
        QVERIFY(probe.overwrittenAndGone());
        QVERIFY(!exists(locked + "/f") && !exists(mine + "/f2"));
        const SecureEraser::Tally tally = WipePlan::runTally(model.lastRun());
        QString shown;
        for (const WipeStep &step : model.steps())
            shown += step.detail + u'\n';
        shown += model.verdict().value_or(QString());
        QCOMPARE(int(tally.overwritten), 1);
        QCOMPARE(int(tally.removed()), 1);
        QCOMPARE(int(tally.notOverwrittenLinked), 0);
        QVERIFY2(!shown.contains("other names") && !shown.contains("stays reachable"),
                 qPrintable(shown));
        QCOMPARE(model.steps().at(0).detail,
                 QStringLiteral("Overwrote 1 file three times before deleting"));
        QCOMPARE(model.steps().at(1).detail, QStringLiteral("Removed 1 file and 0 folders"));
        QCOMPARE(model.targetCount(), 0);
        QCOMPARE(snapshot(decoy), decoyBefore);
        QCOMPARE(snapshot(locked + "/keep.txt"), besideBefore);
    }

    // Stopping keeps everything the walk had not reached, unchanged, and tells only what was
    // done.
    void stopKeepsWhatWasNotReached()
    {
        TempHome home;
        NoAdmin admin;
        const QByteArray t = native(home.path()) + "/t";
        QVERIFY(::mkdir(t.constData(), 0755) == 0);
        QMap<QByteArray, QByteArray> files;
        for (int i = 0; i < 6; ++i) {
            const QByteArray name = "f" + QByteArray::number(i);
            files.insert(name, "content of " + name);
            writeBytes(t + '/' + name, files.value(name));
        }
        SecureWipeModel model;
        auto met = std::make_shared<int>(0);
        model.setBeforeEntryForTesting([&model, met](const std::string &) {
            if (++*met == 3)
                QMetaObject::invokeMethod(
                    &model, [&model] { model.stop(); }, Qt::BlockingQueuedConnection);
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { model.setBeforeEntryForTesting({}); });
        QVERIFY(waitChecked(model, {NativePath::toUrl(t)}));
        QVERIFY(wipeAndWait(model));
        int gone = 0;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (!exists(t + '/' + it.key())) {
                ++gone;
                continue;
            }
            QCOMPARE(snapshot(t + '/' + it.key()).value(""), "100644:" + it.value());
        }
        QVERIFY(gone > 0 && gone < files.size());
        QCOMPARE(int(WipePlan::runTally(model.lastRun()).overwritten), gone);
        QCOMPARE(model.targetCount(), 1);
        QVERIFY(!model.verdictGood());
        QVERIFY(model.verdict().value_or(QString()).contains("stopped before it reached"));
        QCOMPARE(model.steps().at(2).detail, QStringLiteral("not done: the wipe was stopped"));
        QVERIFY(!model.isBusy() && !model.stopRequested());
    }

    // A file whose data was overwritten but whose name could not be removed (the user's own
    // file in a folder they can't write) is told as overwritten and kept, in every step and
    // in the verdict, never as untouched; the file beside it stays as it was.
    void overwrittenButNotRemoved()
    {
        TempHome home;
        NoAdmin admin;
        const QByteArray folder = native(home.path()) + "/locked";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        writeBytes(folder + "/s.txt", "the secret");
        writeBytes(folder + "/keep.txt", "the decoy's own");
        SecureWipeModel model;
        QVERIFY(waitChecked(model, {NativePath::toUrl(folder + "/s.txt")}));
        QCOMPARE(model.targetCount(), 1);
        if (!obstructFolder(folder, true))
            QSKIP("no folder can be made that this user can't write to here");
        const auto cleanup = qScopeGuard([&] { obstructFolder(folder, false); });
        const auto decoyBefore = snapshot(folder + "/keep.txt");
        QVERIFY(wipeAndWait(model));
        QVERIFY(allZeros(folder + "/s.txt", 10));
        QCOMPARE(snapshot(folder + "/keep.txt"), decoyBefore);
        const SecureEraser::Tally tally = WipePlan::runTally(model.lastRun());
        QCOMPARE(int(tally.overwritten), 0);
        QCOMPARE(int(tally.overwrittenKept), 1);
        const WipeStep &overwrite = model.steps().at(0);
        const WipeStep &removal = model.steps().at(1);
        QCOMPARE(overwrite.state, WipeStep::State::Done);
        QCOMPARE(overwrite.detail,
                 QStringLiteral("Overwrote 1 file three times; 1 of them could not be deleted "
                                "afterwards"));
        QCOMPARE(removal.state, WipeStep::State::Failed);
        QVERIFY2(removal.detail.contains("s.txt (overwritten; removing it needs administrator "
                                         "rights)"),
                 qPrintable(removal.detail));
        const QString verdict = model.verdict().value_or(QString());
        QVERIFY2(verdict.startsWith("Overwritten, but not removed: 1 file was overwritten, "
                                    "but its name remains"),
                 qPrintable(verdict));
        QVERIFY(!model.verdictGood());
        QCOMPARE(model.targetCount(), 1); // its name is still there
    }

    // A folder deeper than the walk goes is never reached: it is an outcome of its own, the
    // overwrite step never reads done, and what it holds is left exactly as it was.
    void tooDeepIsNotReached()
    {
        TempHome home;
        NoAdmin admin;
        const QByteArray base = native(home.path());
        const QByteArray t = base + "/t";
        QVERIFY(::mkdir(t.constData(), 0755) == 0);
        writeBytes(t + "/top.txt", "near the top");
        QByteArray level = t;
        for (int depth = 0; depth < 300; ++depth) {
            level += "/d";
            QVERIFY(::mkdir(level.constData(), 0755) == 0);
        }
        writeBytes(level + "/deep.txt", "three hundred folders down");
        const QByteArray decoy = base + "/decoy.txt";
        writeBytes(decoy, "the decoy's own");
        const auto decoyBefore = snapshot(decoy);
        SecureWipeModel model;
        QVERIFY(waitChecked(model, {NativePath::toUrl(t)}));
        QVERIFY(wipeAndWait(model));
        QCOMPARE(snapshot(level + "/deep.txt").value(""),
                 QByteArray("100644:three hundred folders down"));
        QVERIFY(!exists(t + "/top.txt"));
        QCOMPARE(snapshot(decoy), decoyBefore);
        const SecureEraser::Tally tally = WipePlan::runTally(model.lastRun());
        QCOMPARE(int(tally.overwritten), 1);
        QCOMPARE(int(tally.notReached), 1);
        const WipeStep &overwrite = model.steps().at(0);
        QCOMPARE(overwrite.state, WipeStep::State::Failed);
        QVERIFY2(overwrite.detail.startsWith("Overwrote 1 file three times; not overwritten: d "
                                             "(not reached: too deep, with all it holds)"),
                 qPrintable(overwrite.detail));
        QCOMPARE(model.steps().at(1).state, WipeStep::State::Failed);
        QVERIFY(model.verdict().value_or(QString()).contains(
            "1 item was not reached, so nothing in it was overwritten"));
        QCOMPARE(model.targetCount(), 1);
    }

    // A file whose blocks another file shares (a reflink copy) keeps its data there whatever
    // is written to it: it is removed, never counted overwritten, and the file it shares with
    // is left as it was. Needs a file system that shares blocks (XFS, btrfs) under the home.
    void sharedBlocksAreNotOverwritten()
    {
        TempHome home;
        NoAdmin admin;
        const QByteArray base = native(home.path());
        const QByteArray original = base + "/original.bin";
        const QByteArray copy = base + "/copy.bin";
        writeBytes(original, QByteArray(64 * 1024, 's'));
        const int from = ::open(original.constData(), O_RDONLY | O_CLOEXEC);
        const int to = ::open(copy.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(from >= 0 && to >= 0);
        const bool cloned = ::ioctl(to, FICLONE, from) == 0;
        ::close(from);
        ::close(to);
        if (!cloned)
            QSKIP("no file system here shares a file's blocks with another (FICLONE)");
        const auto originalBefore = snapshot(original);
        SecureWipeModel model;
        QVERIFY(waitChecked(model, {NativePath::toUrl(copy)}));
        QVERIFY(wipeAndWait(model));
        const SecureEraser::Tally tally = WipePlan::runTally(model.lastRun());
        QCOMPARE(int(tally.overwritten), 0);
        QVERIFY(!exists(copy));
        QCOMPARE(snapshot(original), originalBefore);
        QVERIFY(!model.verdictGood());
        if (tally.notOverwrittenCopied == 0) { // btrfs is told as copy-on-write as a whole
            QCOMPARE(int(tally.notOverwrittenShared), 1);
            QVERIFY(model.steps().at(0).detail.contains(
                "copy.bin (shares its data with files that were not wiped)"));
        }
    }

    // The same on a real XFS image, where reflinks share blocks. A wholly reflinked copy whose
    // original is not named has nothing of its own: writing it gives it new blocks, so it is
    // counted as not overwritten and said to share its data, and the original keeps every
    // byte. A file that shares one 4 KiB block of 256 KiB with another
    // is overwritten: its own blocks where they lie (the image holds none of their bytes
    // afterwards, in use or free), the shared block only in the file itself, which the other
    // file keeps as it was; the shared part is named as what stays. A plain file beside them is
    // overwritten as ever.
    void sharedBlocksOnAnXfsImage()
    {
        TempHome home;
        const QByteArray base = native(home.path());
        const QByteArray image = base + "/xfs.img";
        // 64 blocks, each marked with its number, so the image can be searched for them.
        std::string partialBytes;
        for (int block = 0; block < 64; ++block) {
            char mark[32];
            std::snprintf(mark, sizeof(mark), "korvane-partial-block-%02d|", block);
            while (partialBytes.size() < std::size_t(block + 1) * 4096)
                partialBytes += mark;
            partialBytes.resize(std::size_t(block + 1) * 4096);
        }
        const QByteArray answer = onXfsImage(base, [&](const std::string &xfs) -> std::string {
            const std::string original = xfs + "/original.bin";
            const std::string copy = xfs + "/copy.bin";
            const std::string plain = xfs + "/plain.bin";
            const std::string partial = xfs + "/partial.bin";
            const std::string sharer = xfs + "/sharer.bin";
            std::string bytes(64 * 1024, 's');
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = char('a' + i % 26);
            std::string sharerBytes(8192, 'o');
            if (!writeText(original, bytes) || !writeText(plain, "korvane-plain-secret") ||
                !writeText(partial, partialBytes) || !writeText(sharer, sharerBytes))
                return "fail: the files can't be written";
            ::sync();
            const int from = ::open(original.c_str(), O_RDONLY | O_CLOEXEC);
            const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            const bool cloned = from >= 0 && to >= 0 && ::ioctl(to, FICLONE, from) == 0;
            ::close(from);
            ::close(to);
            if (!cloned)
                return std::string("skip: this XFS shares no blocks (") + std::strerror(errno) +
                       ")";
            // The sharer's first block becomes the partial file's first block.
            const int part = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
            const int share = ::open(sharer.c_str(), O_WRONLY | O_CLOEXEC);
            file_clone_range range = {};
            range.src_fd = part;
            range.src_offset = 0;
            range.src_length = 4096;
            range.dest_offset = 0;
            const bool rangeCloned =
                part >= 0 && share >= 0 && ::ioctl(share, FICLONERANGE, &range) == 0;
            ::close(part);
            ::close(share);
            if (!rangeCloned)
                return std::string("fail: one block can't be shared (") + std::strerror(errno) +
                       ")";
            sharerBytes.replace(0, 4096, partialBytes.substr(0, 4096));
            ::sync();
            WipeGuard::Context context;
            WipeGuard::addHome(context, base.toStdString());
            WipeGuard::addSystemItems(context);
            WipeGuard::setMounts(context, MountInfo::read());
            const auto results =
                SecureEraser::eraseTargets({targetOf(QByteArray::fromStdString(copy)),
                                            targetOf(QByteArray::fromStdString(plain)),
                                            targetOf(QByteArray::fromStdString(partial))},
                                           context, SecureEraser::Options());
            if (readAll(original) != bytes)
                return "fail: the original that shared the copy's blocks was changed";
            if (readAll(sharer) != sharerBytes)
                return "fail: the file that shared a block with the partial one was changed";
            if (readAll(copy) != "<none>" || readAll(plain) != "<none>" ||
                readAll(partial) != "<none>")
                return "fail: the files were not removed";
            // Everything written reaches the image before it is searched.
            const int root = ::open(xfs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (root < 0 || ::syncfs(root) != 0)
                return "fail: the file system can't be synced";
            ::close(root);
            std::string found;
            for (const std::string &mark : markedBlocks(image.toStdString()))
                found += mark + ' ';
            return "ok\n" + found + '\n' + SecureEraser::encodeResults(results);
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QVERIFY2(answer.startsWith("ok\n"), answer.constData());
        const QList<QByteArray> parts = answer.mid(3).split('\n');
        // Only the shared block's mark is anywhere in the image: in the sharer.
        QCOMPARE(parts.at(0).trimmed(), QByteArray("korvane-partial-block-00|"));
        const auto results =
            SecureEraser::decodeResults(answer.mid(3 + parts.at(0).size() + 1).toStdString(), 3);
        QVERIFY(results);
        QCOMPARE(int(results->at(0).tally.overwritten), 0);
        QCOMPARE(int(results->at(0).tally.notOverwrittenShared), 1);
        QCOMPARE(int(results->at(1).tally.overwritten), 1);
        QCOMPARE(int(results->at(2).tally.overwritten), 1);
        QCOMPARE(int(results->at(2).tally.notOverwrittenShared), 0);
        QCOMPARE(int(results->at(2).tally.overwrittenPartShared), 1);
        QCOMPARE(results->at(2).tally.sharedBytes, quint64(4096));
        const QList<WipePlan::RunTarget> run{{"copy.bin", results->at(0)},
                                             {"plain.bin", results->at(1)},
                                             {"partial.bin", results->at(2)}};
        const WipePlan::StepText overwrite = WipePlan::overwriteStep(run);
        QCOMPARE(overwrite.state, WipeStep::State::Failed);
        QCOMPARE(overwrite.detail,
                 QStringLiteral("Overwrote 2 files three times; the part of 1 file that files "
                                "which were not wiped share (%1) stays with them; not "
                                "overwritten: copy.bin (shares its data with files that were "
                                "not wiped)")
                     .arg(formatBytes(4096)));
        const QStringList gaps = WipePlan::eraseGaps(run);
        QVERIFY(gaps.contains("1 file shared its data with files that were not wiped, so it "
                              "stays reachable through them"));
        QVERIFY2(gaps.contains(QStringLiteral("1 file shared %1 of its data with files that "
                                              "were not wiped, which still hold that part")
                                   .arg(formatBytes(4096))),
                 qPrintable(gaps.join('\n')));
        // The partial file alone: overwritten, its shared part the one gap.
        const QList<WipePlan::RunTarget> alone{{"partial.bin", results->at(2)}};
        QCOMPARE(WipePlan::overwriteStep(alone).state, WipeStep::State::Done);
        QCOMPARE(WipePlan::eraseGaps(alone),
                 QStringList{QStringLiteral("1 file shared %1 of its data with files that "
                                            "were not wiped, which still hold that part")
                                 .arg(formatBytes(4096))});
    }

    // On a real XFS image, blocks shared only among the items named end up overwritten where
    // they lie: a reflinked copy and its original named together, a file all of whose data
    // lies in one block, a file partly shared with itself, and a copy whose original only the
    // helper reaches (told what the app's walk left behind, it writes it in place and says
    // so). Afterwards no byte of any of them is anywhere in the image, in use or free; the
    // report names nothing left behind; a decoy keeps every byte.
    void sharedBlocksNamedTogetherOnAnXfsImage()
    {
        TempHome home;
        const QByteArray base = native(home.path());
        const QByteArray image = base + "/xfs.img";
        const std::string helper = QFile::encodeName(helperProgram()).toStdString();
        const std::vector<std::string> prefixes{"korvane-pair-block-", "korvane-one-block-",
                                                "korvane-half-block-", "korvane-late-block-"};
        const QByteArray answer = onXfsImage(base, [&](const std::string &xfs) -> std::string {
            const auto path = [&](const char *name) { return xfs + '/' + name; };
            const std::string pair = markedBytes(prefixes[0], 16);
            const std::string half = markedBytes(prefixes[2], 64);
            const std::string late = markedBytes(prefixes[3], 16);
            const std::string decoy = markedBytes("korvane-decoy-block-", 4);
            // Where a block is cloned into a file, a hole is left for it, so no old copy of
            // the file's own lies in the free space before the wipe.
            if (!writeText(path("original.bin"), pair) || !writeText(path("late.bin"), late) ||
                !writeText(path("decoy.bin"), decoy) ||
                !writeText(path("one.bin"), markedBytes(prefixes[1], 1)) ||
                !writeText(path("half.bin"), half.substr(0, 160 * 1024)))
                return "fail: the files can't be written";
            const int halfFd = ::open(path("half.bin").c_str(), O_WRONLY | O_CLOEXEC);
            const bool halfWritten = halfFd >= 0 && ::pwrite(halfFd, half.data() + 164 * 1024,
                                                             92 * 1024, 164 * 1024) == 92 * 1024;
            ::close(halfFd);
            if (!halfWritten)
                return "fail: the files can't be written";
            ::sync();
            const auto clone = [](const std::string &from, const std::string &to,
                                  std::uint64_t fromOffset, std::uint64_t toOffset,
                                  std::uint64_t length) {
                const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
                const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                file_clone_range range = {};
                range.src_fd = source;
                range.src_offset = fromOffset;
                range.src_length = length;
                range.dest_offset = toOffset;
                const bool done = source >= 0 && target >= 0 &&
                                  (length == 0 ? ::ioctl(target, FICLONE, source)
                                               : ::ioctl(target, FICLONERANGE, &range)) == 0;
                ::close(source);
                ::close(target);
                return done;
            };
            if (!clone(path("original.bin"), path("copy.bin"), 0, 0, 0))
                return std::string("skip: this XFS shares no blocks (") + std::strerror(errno) +
                       ")";
            // one.bin: one block, twice; half.bin: its first block again at 160 KiB, past the
            // stretch a copy-on-write reserves around a block by default.
            if (!clone(path("one.bin"), path("one.bin"), 0, 4096, 4096) ||
                !clone(path("half.bin"), path("half.bin"), 0, 160 * 1024, 4096) ||
                !clone(path("late.bin"), path("late-copy.bin"), 0, 0, 0))
                return std::string("fail: blocks can't be shared (") + std::strerror(errno) + ")";
            ::sync();
            WipeGuard::Context context;
            WipeGuard::addHome(context, base.toStdString());
            WipeGuard::addSystemItems(context);
            WipeGuard::setMounts(context, MountInfo::read());
            const auto targets = [&](std::initializer_list<const char *> names) {
                std::vector<SecureEraser::Target> list;
                for (const char *name : names)
                    list.push_back(targetOf(QByteArray::fromStdString(path(name))));
                return list;
            };
            std::vector<SecureEraser::TargetResult> results = SecureEraser::eraseTargets(
                targets({"copy.bin", "original.bin", "one.bin", "half.bin", "late-copy.bin"}),
                context, SecureEraser::Options());
            // The app's walk left late-copy.bin's old blocks to late.bin; the helper, given
            // them, wipes late.bin.
            std::vector<std::string> words{helper, "--home", hexOf(base).toStdString()};
            for (const SecureEraser::TargetResult &result : results) {
                for (const SecureEraser::LeftBehind &file : result.leftBehind) {
                    for (const auto &[begin, end] : file.shared) {
                        words.push_back("--left-behind");
                        words.push_back(SecureEraser::encodeStretch({file.device, begin, end}));
                    }
                }
            }
            words.push_back("--");
            words.push_back(SecureEraser::encodeTarget(targets({"late.bin"}).front()));
            const auto late2 = SecureEraser::decodeResults(outputOf(words), 1);
            if (!late2)
                return "fail: the helper gave no answer";
            for (SecureEraser::TargetResult &result : results)
                SecureEraser::settleWrittenInPlace(result, late2->front().wroteLeftBehind);
            results.push_back(late2->front());
            if (readAll(path("decoy.bin")) != decoy)
                return "fail: the decoy was changed";
            for (const char *name :
                 {"copy.bin", "original.bin", "one.bin", "half.bin", "late.bin", "late-copy.bin"})
                if (readAll(path(name)) != "<none>")
                    return std::string("fail: ") + name + " was not removed";
            const int root = ::open(xfs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (root < 0 || ::syncfs(root) != 0)
                return "fail: the file system can't be synced";
            ::close(root);
            std::string found;
            for (const std::string &prefix : prefixes)
                for (const std::string &mark : markedBlocks(image.toStdString(), prefix))
                    found += mark + ' ';
            // The decoy is found where it lies: the search sees the image.
            if (markedBlocks(image.toStdString(), "korvane-decoy-block-").size() != 4)
                return "fail: the image search does not see the decoy";
            return "ok\n" + found + '\n' + SecureEraser::encodeResults(results);
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QVERIFY2(answer.startsWith("ok\n"), answer.constData());
        const QList<QByteArray> parts = answer.mid(3).split('\n');
        QVERIFY2(parts.at(0).trimmed().isEmpty(), parts.at(0).constData());
        const auto results =
            SecureEraser::decodeResults(answer.mid(3 + parts.at(0).size() + 1).toStdString(), 6);
        QVERIFY(results);
        QList<WipePlan::RunTarget> run;
        for (const SecureEraser::TargetResult &result : *results)
            run.append({QStringLiteral("t"), result});
        const SecureEraser::Tally tally = WipePlan::runTally(run);
        QCOMPARE(tally.overwritten, quint64(6));
        QCOMPARE(tally.removedNotOverwritten, quint64(0));
        QCOMPARE(tally.overwrittenPartShared + tally.overwrittenPartMoved, quint64(0));
        QCOMPARE(WipePlan::eraseGaps(run), QStringList());
        QCOMPARE(WipePlan::overwriteStep(run).detail,
                 QStringLiteral("Overwrote 6 files three times before deleting"));
    }

    // A reflink copy changed in place (cp a.bin b.bin, then 64 KiB of b.bin rewritten where it
    // lies), on a real XFS image, and the folder holding both wiped: XFS keeps a reservation
    // around the rewritten stretch from that earlier copy-on-write, into which a later write
    // goes even once the blocks there are no longer shared. Whichever stretch was changed (of
    // the copy, or of the original, which the walk meets first), and whether other descriptors
    // hold the files open meanwhile, no byte of either file is anywhere in the image once it is
    // unmounted, the report names no file that was not wiped, and a decoy beside the folder
    // keeps every byte.
    void aCopyChangedInPlaceOnAnXfsImage_data()
    {
        QTest::addColumn<int>("changedBlock"); // where the 16 rewritten blocks of 64 begin
        QTest::addColumn<bool>("held");        // descriptors held open through the wipe
        // The original changed instead, after the copy was made: the walk meets it first.
        QTest::addColumn<bool>("originalChanged");
        for (const bool held : {false, true}) {
            const char *const heldText = held ? ", the files held open" : "";
            QTest::addRow("its first 64 KiB changed%s", heldText) << 0 << held << false;
            QTest::addRow("64 KiB in its middle changed%s", heldText) << 24 << held << false;
            QTest::addRow("its last 64 KiB changed%s", heldText) << 48 << held << false;
            QTest::addRow("64 KiB in the middle of the original changed%s", heldText)
                << 24 << held << true;
        }
    }
    void aCopyChangedInPlaceOnAnXfsImage()
    {
        QFETCH(int, changedBlock);
        QFETCH(bool, held);
        QFETCH(bool, originalChanged);
        TempHome home;
        const QByteArray base = native(home.path());
        const std::string image = (base + "/xfs.img").toStdString();
        const std::string shared = "korvane-shared-block-";
        const std::string changed = "korvane-changed-block-";
        const std::string decoyMark = "korvane-decoy-block-";
        const QByteArray answer = onXfsImage(base, [&](const std::string &xfs) -> std::string {
            const std::string folder = xfs + "/pair";
            const std::string original = folder + "/a.bin";
            const std::string copy = folder + "/b.bin";
            const std::string decoy = markedBytes(decoyMark, 4);
            if (::mkdir(folder.c_str(), 0755) != 0 ||
                !writeText(original, markedBytes(shared, 64)) ||
                !writeText(xfs + "/decoy.bin", decoy))
                return "fail: the files can't be written";
            ::sync();
            const int from = ::open(original.c_str(), O_RDWR | O_CLOEXEC);
            const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            const bool cloned = from >= 0 && to >= 0 && ::ioctl(to, FICLONE, from) == 0;
            // Changed where it lies, as a program that rewrites part of a file does.
            const std::string change = markedBytes(changed, 16);
            const int changing = originalChanged ? from : to;
            const bool rewritten = cloned &&
                                   ::pwrite(changing, change.data(), change.size(),
                                            off_t(changedBlock) * 4096) == ssize_t(change.size()) &&
                                   ::fsync(changing) == 0;
            ::close(from);
            ::close(to);
            if (!cloned)
                return std::string("skip: this XFS shares no blocks (") + std::strerror(errno) +
                       ")";
            if (!rewritten)
                return "fail: the copy can't be changed";
            ::sync();
            std::vector<int> holders;
            if (held) {
                for (const std::string &path : {original, copy})
                    holders.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            }
            WipeGuard::Context context;
            WipeGuard::addHome(context, base.toStdString());
            WipeGuard::addSystemItems(context);
            WipeGuard::setMounts(context, MountInfo::read());
            const auto results = SecureEraser::eraseTargets(
                {targetOf(QByteArray::fromStdString(folder))}, context, SecureEraser::Options());
            for (const int fd : holders)
                ::close(fd);
            if (std::find(holders.begin(), holders.end(), -1) != holders.end())
                return "fail: the files can't be held open";
            if (readAll(xfs + "/decoy.bin") != decoy)
                return "fail: the decoy was changed";
            struct stat st = {};
            if (::lstat(folder.c_str(), &st) == 0)
                return "fail: the folder was not removed";
            // Unmounted, so everything written is in the image when it is searched.
            if (::umount2(xfs.c_str(), 0) != 0)
                return std::string("fail: the image can't be unmounted (") + std::strerror(errno) +
                       ")";
            std::string found;
            for (const std::string &prefix : {shared, changed})
                for (const std::string &mark : markedBlocks(image, prefix))
                    found += mark + ' ';
            // The decoy is found where it lies: the search sees the image.
            if (markedBlocks(image, decoyMark).size() != 4)
                return "fail: the image search does not see the decoy";
            return "ok\n" + found + '\n' + SecureEraser::encodeResults(results);
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QVERIFY2(answer.startsWith("ok\n"), answer.constData());
        const QList<QByteArray> parts = answer.mid(3).split('\n');
        QVERIFY2(parts.at(0).trimmed().isEmpty(), parts.at(0).constData());
        const auto results =
            SecureEraser::decodeResults(answer.mid(3 + parts.at(0).size() + 1).toStdString(), 1);
        QVERIFY(results);
        const QList<WipePlan::RunTarget> run{{QStringLiteral("pair"), results->at(0)}};
        const SecureEraser::Tally tally = WipePlan::runTally(run);
        QCOMPARE(tally.overwritten, quint64(2));
        QCOMPARE(tally.removedNotOverwritten, quint64(0));
        QCOMPARE(tally.overwrittenPartShared + tally.sharedBytes, quint64(0));
        QCOMPARE(tally.overwrittenPartMoved + tally.movedBytes, quint64(0));
        QVERIFY(results->at(0).leftBehind.empty());
        QCOMPARE(WipePlan::eraseGaps(run), QStringList());
        QCOMPARE(WipePlan::overwriteStep(run).detail,
                 QStringLiteral("Overwrote 2 files three times before deleting"));
    }

    // What FIEMAP says of a file's extents, page by page: which extents are shared (the part
    // of the file that overwriting can't take from the other file), how much is mapped; the
    // last extent ends the reading.
    void extentPages_data()
    {
        QTest::addColumn<QList<quint32>>("flags"); // one per extent, each 4 KiB long
        QTest::addColumn<quint32>("pageSize");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("last");
        QTest::addColumn<quint64>("next");
        QTest::addColumn<quint64>("sharedBytes");
        const quint32 s = FIEMAP_EXTENT_SHARED;
        const quint32 l = FIEMAP_EXTENT_LAST;
        QTest::newRow("no extent: nothing mapped")
            << QList<quint32>{} << 8u << false << true << quint64(0) << quint64(0);
        QTest::newRow("own extents to the last")
            << QList<quint32>{0, 0, l} << 8u << false << true << quint64(3 * 4096) << quint64(0);
        QTest::newRow("one shared among own")
            << QList<quint32>{0, s | FIEMAP_EXTENT_ENCODED, l} << 8u << true << true
            << quint64(3 * 4096) << quint64(4096);
        QTest::newRow("the last one shared")
            << QList<quint32>{0, s | l} << 8u << true << true << quint64(2 * 4096) << quint64(4096);
        QTest::newRow("a full page: more to read") << QList<quint32>{0, 0, 0, 0} << 4u << false
                                                   << false << quint64(4 * 4096) << quint64(0);
        QTest::newRow("more mapped than the page holds: only the page is read")
            << QList<quint32>{0, 0, s} << 2u << false << false << quint64(2 * 4096) << quint64(0);
    }
    void extentPages()
    {
        QFETCH(QList<quint32>, flags);
        QFETCH(quint32, pageSize);
        QFETCH(bool, shared);
        QFETCH(bool, last);
        QFETCH(quint64, next);
        QFETCH(quint64, sharedBytes);
        const std::size_t count = std::max<std::size_t>(std::size_t(flags.size()), pageSize);
        std::vector<std::uint64_t> buffer(
            (sizeof(fiemap) + count * sizeof(fiemap_extent)) / sizeof(std::uint64_t) + 1, 0);
        auto *page = reinterpret_cast<fiemap *>(buffer.data());
        page->fm_extent_count = pageSize;
        page->fm_mapped_extents = quint32(flags.size());
        for (qsizetype i = 0; i < flags.size(); ++i) {
            page->fm_extents[i].fe_logical = quint64(i) * 4096;
            page->fm_extents[i].fe_physical = 1000000 + quint64(i) * 4096;
            page->fm_extents[i].fe_length = 4096;
            page->fm_extents[i].fe_flags = flags.at(i);
        }
        const SecureEraser::ExtentPage read = SecureEraser::readExtentPage(*page);
        quint64 mapped = 0;
        quint64 inShared = 0;
        for (std::size_t i = 0; i < read.extents.size(); ++i) {
            const SecureEraser::Extent &extent = read.extents[i];
            mapped += extent.length;
            inShared += extent.shared ? extent.length : 0;
            // Where an encoded extent lies says nothing of where its bytes are.
            QCOMPARE(extent.located, (flags.at(qsizetype(i)) & FIEMAP_EXTENT_ENCODED) == 0);
        }
        QCOMPARE(inShared > 0, shared);
        QCOMPARE(read.last, last);
        QCOMPARE(read.next, next);
        QCOMPARE(inShared, sharedBytes);
        QCOMPARE(mapped, std::min<quint64>(quint64(flags.size()), pageSize) * 4096);
        // A plain file here shares nothing (or the file system keeps no extent map).
        TempHome home;
        const QByteArray plain = native(home.path()) + "/plain.bin";
        writeBytes(plain, QByteArray(20000, 'p'));
        const int fd = ::open(plain.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto extents = SecureEraser::readExtents(fd).value_or(SecureEraser::ExtentMap());
        QVERIFY(std::none_of(extents.begin(), extents.end(),
                             [](const SecureEraser::Extent &e) { return e.shared; }));
        ::close(fd);
    }

    // A file's data split into its own stretches, overwritten first, and those another file
    // shares: together they are exactly the data, nothing left out, nothing written twice.
    void ownAndSharedStretches_data()
    {
        using R = SecureEraser::Ranges;
        QTest::addColumn<R>("data");
        QTest::addColumn<R>("shared");
        QTest::addColumn<R>("own");
        QTest::addColumn<R>("inShared");
        QTest::newRow("nothing shared") << R{{0, 8192}} << R{} << R{{0, 8192}} << R{};
        QTest::newRow("the first block shared")
            << R{{0, 262144}} << R{{0, 4096}} << R{{4096, 262144}} << R{{0, 4096}};
        QTest::newRow("a block in the middle, given out of order with another")
            << R{{0, 16384}} << R{{12288, 16384}, {4096, 8192}} << R{{0, 4096}, {8192, 12288}}
            << R{{4096, 8192}, {12288, 16384}};
        QTest::newRow("a shared extent over a hole and two stretches")
            << R{{0, 4096}, {8192, 12288}} << R{{2048, 10240}} << R{{0, 2048}, {10240, 12288}}
            << R{{2048, 4096}, {8192, 10240}};
        QTest::newRow("shared beyond the data")
            << R{{0, 4096}} << R{{4096, 65536}} << R{{0, 4096}} << R{};
        QTest::newRow("all of it shared") << R{{0, 4096}} << R{{0, 8192}} << R{} << R{{0, 4096}};
    }
    void ownAndSharedStretches()
    {
        using R = SecureEraser::Ranges;
        QFETCH(R, data);
        QFETCH(R, shared);
        QFETCH(R, own);
        QFETCH(R, inShared);
        const auto [gotOwn, gotShared] = SecureEraser::splitShared(data, shared);
        QCOMPARE(gotOwn, own);
        QCOMPARE(gotShared, inShared);
    }

    // The stretches a run still leaves behind, gathered and given up as files are written:
    // touching stretches join, a stretch given up from the middle splits one, and a question
    // gets exactly the parts that lie in the set.
    void rangeSets_data()
    {
        using R = SecureEraser::Ranges;
        QTest::addColumn<R>("added");
        QTest::addColumn<R>("removed");
        QTest::addColumn<R>("asked");
        QTest::addColumn<R>("within");
        QTest::newRow("touching stretches join")
            << R{{0, 10}, {10, 20}} << R{} << R{{5, 15}} << R{{5, 15}};
        QTest::newRow("one added over several joins them")
            << R{{0, 10}, {20, 30}, {5, 25}} << R{} << R{{0, 100}} << R{{0, 30}};
        QTest::newRow("given up from the middle")
            << R{{0, 30}} << R{{10, 20}} << R{{0, 30}} << R{{0, 10}, {20, 30}};
        QTest::newRow("given up across several")
            << R{{0, 10}, {20, 30}, {40, 50}} << R{{5, 45}} << R{{0, 50}} << R{{0, 5}, {45, 50}};
        QTest::newRow("given up whole") << R{{0, 10}} << R{{0, 10}} << R{{0, 10}} << R{};
        QTest::newRow("nothing outside it")
            << R{{100, 200}} << R{} << R{{0, 100}, {200, 300}} << R{};
    }
    void rangeSets()
    {
        using R = SecureEraser::Ranges;
        QFETCH(R, added);
        QFETCH(R, removed);
        QFETCH(R, asked);
        QFETCH(R, within);
        SecureEraser::RangeSet set;
        set.add(added);
        set.remove(removed);
        QCOMPARE(set.within(asked), within);
        for (const auto &[begin, end] : asked)
            QCOMPARE(set.overlaps(begin, end), !set.within({{begin, end}}).empty());
        QCOMPARE(set.empty(), set.within({{0, 1000}}).empty());
    }

    // Where a file's data lay before its first pass and where it lies after it: which old
    // blocks were written in place, which the file was moved off (shared or its own), and how
    // much of the disk its data held. Two pieces of one file in one block move once and are
    // written there once; what can't be placed is never claimed written.
    void extentMoves_data()
    {
        using M = SecureEraser::ExtentMap;
        using R = SecureEraser::Ranges;
        QTest::addColumn<M>("before");
        QTest::addColumn<M>("after");
        QTest::addColumn<R>("written");
        QTest::addColumn<R>("inPlace");
        QTest::addColumn<R>("movedShared");
        QTest::addColumn<R>("movedOwn");
        QTest::addColumn<quint64>("held");
        const std::uint64_t k = 4096;
        const auto at = [k](std::uint64_t logical, std::uint64_t physical, std::uint64_t blocks,
                            bool shared = false, bool located = true) {
            return SecureEraser::Extent{logical * k, physical * k, blocks * k, shared, located};
        };
        QTest::newRow("written where it lay")
            << M{at(0, 100, 2)} << M{at(0, 100, 2)} << R{{0, 2 * k}} << R{{100 * k, 102 * k}} << R{}
            << R{} << quint64(2 * k);
        QTest::newRow("a shared extent moved off")
            << M{at(0, 100, 2, true)} << M{at(0, 300, 2)} << R{{0, 2 * k}} << R{}
            << R{{100 * k, 102 * k}} << R{} << quint64(2 * k);
        QTest::newRow("own blocks moved off")
            << M{at(0, 100, 2)} << M{at(0, 100, 1), at(1, 300, 1)} << R{{0, 2 * k}}
            << R{{100 * k, 101 * k}} << R{} << R{{101 * k, 102 * k}} << quint64(2 * k);
        QTest::newRow("one block twice in the file: moved off once, written there once")
            << M{at(0, 100, 1, true), at(1, 200, 1), at(2, 100, 1, true)}
            << M{at(0, 300, 1), at(1, 200, 1), at(2, 100, 1)} << R{{0, 3 * k}}
            << R{{100 * k, 101 * k}, {200 * k, 201 * k}} << R{} << R{} << quint64(2 * k);
        QTest::newRow("one block twice in the file, moved off both times")
            << M{at(0, 100, 1, true), at(1, 100, 1, true)} << M{at(0, 300, 1), at(1, 301, 1)}
            << R{{0, 2 * k}} << R{} << R{{100 * k, 101 * k}} << R{} << quint64(k);
        QTest::newRow("a part no extent maps now is not claimed written")
            << M{at(0, 100, 2)} << M{at(0, 100, 1)} << R{{0, 2 * k}} << R{{100 * k, 101 * k}} << R{}
            << R{{101 * k, 102 * k}} << quint64(2 * k);
        QTest::newRow("a place unknown now is not claimed written")
            << M{at(0, 100, 1, true)} << M{at(0, 100, 1, false, false)} << R{{0, k}} << R{}
            << R{{100 * k, 101 * k}} << R{} << quint64(k);
        QTest::newRow("an extent whose place was unknown is left out")
            << M{at(0, 0, 1, false, false)} << M{at(0, 0, 1, false, false)} << R{{0, k}} << R{}
            << R{} << R{} << quint64(0);
        QTest::newRow("only the stretches written count")
            << M{at(0, 100, 4, true)} << M{at(0, 300, 1), at(1, 101, 3, true)} << R{{0, k}} << R{}
            << R{{100 * k, 101 * k}} << R{} << quint64(k);
        QTest::newRow("extents given out of order")
            << M{at(1, 101, 1), at(0, 100, 1, true)} << M{at(1, 101, 1), at(0, 300, 1)}
            << R{{0, 2 * k}} << R{{101 * k, 102 * k}} << R{{100 * k, 101 * k}} << R{}
            << quint64(2 * k);
    }
    void extentMoves()
    {
        using M = SecureEraser::ExtentMap;
        using R = SecureEraser::Ranges;
        QFETCH(M, before);
        QFETCH(M, after);
        QFETCH(R, written);
        QFETCH(R, inPlace);
        QFETCH(R, movedShared);
        QFETCH(R, movedOwn);
        QFETCH(quint64, held);
        const SecureEraser::ExtentMoves moves =
            SecureEraser::compareExtents(before, after, written);
        QCOMPARE(moves.inPlace, inPlace);
        QCOMPARE(moves.movedShared, movedShared);
        QCOMPARE(moves.movedOwn, movedOwn);
        QCOMPARE(moves.held, held);
    }

    // Blocks shared only among the items named are overwritten in the end: writing a shared
    // block moves the writer off it, and the last holder among the items writes it where it
    // lies, whatever order they come in, in one walk or two (the helper's after the app's,
    // told what the first left behind). What files that were not named still hold, and old
    // blocks the file system moved a file off, are what the report names, and nothing else.
    // A stand-in gives the extents; the files are real, and the sharer that was not named and
    // a decoy stay as they were.
    void sharedBlocksAmongTheItemsNamed_data()
    {
        using Layout = QMap<QString, QList<int>>;
        QTest::addColumn<Layout>("layout"); // the blocks of t/a, t/b and other/c
        QTest::addColumn<QStringList>("movesOwn");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("laterWalk"); // the helper's targets, when it runs
        // Overwritten, not overwritten as all shared, overwritten but part shared and those
        // bytes, overwritten but part moved and those bytes.
        QTest::addColumn<QList<quint64>>("counts");
        QTest::addColumn<QStringList>("gaps");
        const QList<int> own{9, 10, 11, 12};
        const Layout copies{{"a", {1, 2, 3, 4}}, {"b", {1, 2, 3, 4}}, {"c", own}};
        const QList<quint64> bothClean{2, 0, 0, 0, 0, 0};
        QTest::newRow("a copy and its original, both named")
            << copies << QStringList() << QStringList{"t/a", "t/b"} << QStringList() << bothClean
            << QStringList();
        QTest::newRow("the original named first")
            << copies << QStringList() << QStringList{"t/b", "t/a"} << QStringList() << bothClean
            << QStringList();
        QTest::newRow("the folder holding both") << copies << QStringList() << QStringList{"t"}
                                                 << QStringList() << bothClean << QStringList();
        QTest::newRow("the original where only the helper reaches it")
            << copies << QStringList() << QStringList{"t/a"} << QStringList{"t/b"} << bothClean
            << QStringList();
        QTest::newRow("a copy whose original is not named")
            << Layout{{"a", {1, 2, 3, 4}}, {"b", {5, 6, 7, 8}}, {"c", {1, 2, 3, 4}}}
            << QStringList() << QStringList{"t/a"} << QStringList()
            << QList<quint64>{0, 1, 0, 0, 0, 0}
            << QStringList{"1 file shared its data with files that were not wiped, so it "
                           "stays reachable through them"};
        QTest::newRow("two copies named, their original not")
            << Layout{{"a", {1, 2, 3, 4}}, {"b", {1, 2, 3, 4}}, {"c", {1, 2, 3, 4}}}
            << QStringList() << QStringList{"t"} << QStringList()
            << QList<quint64>{0, 2, 0, 0, 0, 0}
            << QStringList{"2 files shared their data with files that were not wiped, so it "
                           "stays reachable through them"};
        QTest::newRow("one block twice in a file")
            << Layout{{"a", {1, 2, 1, 3}}, {"b", {5, 6, 7, 8}}, {"c", own}} << QStringList()
            << QStringList{"t/a"} << QStringList() << QList<quint64>{1, 0, 0, 0, 0, 0}
            << QStringList();
        QTest::newRow("all of a file in one block")
            << Layout{{"a", {1, 1, 1, 1}}, {"b", {5, 6, 7, 8}}, {"c", own}} << QStringList()
            << QStringList{"t/a"} << QStringList() << QList<quint64>{1, 0, 0, 0, 0, 0}
            << QStringList();
        QTest::newRow("partly with itself, partly with a file not named")
            << Layout{{"a", {1, 1, 5, 6}}, {"b", {10, 11, 12, 13}}, {"c", {5, 14, 15, 16}}}
            << QStringList() << QStringList{"t/a"} << QStringList()
            << QList<quint64>{1, 0, 1, 4096, 0, 0}
            << QStringList{QStringLiteral("1 file shared %1 of its data with files that were "
                                          "not wiped, which still hold that part")
                               .arg(formatBytes(4096))};
        // Once the original has moved off the blocks they shared, the copy holds them alone:
        // the file system moving it off them too leaves them in the free space, which is what
        // is said, and no file that was not wiped is said to hold them.
        QTest::newRow("a copy and its original named, the later one moved off what they shared")
            << copies << QStringList{"b"} << QStringList{"t/a", "t/b"} << QStringList()
            << QList<quint64>{2, 0, 0, 0, 1, 16384}
            << QStringList{QStringLiteral("the file system moved 1 file off %1 of its old "
                                          "blocks instead of overwriting them, so they stay in "
                                          "the free space")
                               .arg(formatBytes(16384))};
        QTest::newRow("moved off its own blocks")
            << Layout{{"a", {1, 2, 3, 4}}, {"b", {5, 6, 7, 8}}, {"c", own}} << QStringList{"a"}
            << QStringList{"t/a"} << QStringList() << QList<quint64>{1, 0, 0, 0, 1, 16384}
            << QStringList{QStringLiteral("the file system moved 1 file off %1 of its old "
                                          "blocks instead of overwriting them, so they stay in "
                                          "the free space")
                               .arg(formatBytes(16384))};
    }
    void sharedBlocksAmongTheItemsNamed()
    {
        using Layout = QMap<QString, QList<int>>;
        QFETCH(Layout, layout);
        QFETCH(QStringList, movesOwn);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, laterWalk);
        QFETCH(QList<quint64>, counts);
        QFETCH(QStringList, gaps);
        TempHome home;
        const QByteArray base = native(home.path());
        for (const char *folder : {"/t", "/other", "/decoy"})
            QVERIFY(::mkdir((base + folder).constData(), 0755) == 0);
        const QMap<QString, QByteArray> paths{
            {"a", base + "/t/a"}, {"b", base + "/t/b"}, {"c", base + "/other/c"}};
        SharingDisk disk;
        for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
            writeBytes(it.value(), QByteArray(16384, it.key().at(0).toLatin1()));
            disk.place(it.value(), layout.value(it.key()), movesOwn.contains(it.key()));
        }
        writeBytes(base + "/decoy/keep.txt", "the decoy's own");
        const auto otherBefore = snapshot(base + "/other");
        const auto decoyBefore = snapshot(base + "/decoy");
        WipeGuard::Context context;
        WipeGuard::addHome(context, base.toStdString());
        WipeGuard::addSystemItems(context);
        WipeGuard::setMounts(context, MountInfo::read());
        SecureEraser::Options options;
        options.extents = [&disk](int fd) { return disk.extents(fd); };
        const auto targetsOf = [&](const QStringList &names) {
            std::vector<SecureEraser::Target> list;
            for (const QString &name : names)
                list.push_back(targetOf(base + '/' + name.toUtf8()));
            return list;
        };
        std::vector<SecureEraser::TargetResult> results =
            SecureEraser::eraseTargets(targetsOf(targets), context, options);
        if (!laterWalk.isEmpty()) {
            SecureEraser::Options later = options;
            for (const SecureEraser::TargetResult &result : results) {
                for (const SecureEraser::LeftBehind &file : result.leftBehind) {
                    for (const SecureEraser::Ranges *ranges : {&file.shared, &file.moved}) {
                        for (const auto &[begin, end] : *ranges)
                            later.leftElsewhere.push_back({file.device, begin, end});
                    }
                }
            }
            // The helper's answer crosses as text.
            const auto answer =
                SecureEraser::decodeResults(SecureEraser::encodeResults(SecureEraser::eraseTargets(
                                                targetsOf(laterWalk), context, later)),
                                            std::size_t(laterWalk.size()));
            QVERIFY(answer);
            std::vector<SecureEraser::Stretch> written;
            for (const SecureEraser::TargetResult &result : *answer)
                written.insert(written.end(), result.wroteLeftBehind.begin(),
                               result.wroteLeftBehind.end());
            for (SecureEraser::TargetResult &result : results)
                SecureEraser::settleWrittenInPlace(result, written);
            results.insert(results.end(), answer->begin(), answer->end());
        }
        QList<WipePlan::RunTarget> run;
        for (const SecureEraser::TargetResult &result : results)
            run.append({QStringLiteral("t"), result});
        const SecureEraser::Tally t = WipePlan::runTally(run);
        QCOMPARE((QList<quint64>{t.overwritten, t.notOverwrittenShared, t.overwrittenPartShared,
                                 t.sharedBytes, t.overwrittenPartMoved, t.movedBytes}),
                 counts);
        QCOMPARE(WipePlan::eraseGaps(run), gaps);
        for (const QString &name : targets + laterWalk)
            QVERIFY2(!exists(base + '/' + name.toUtf8()), qPrintable(name));
        QCOMPARE(snapshot(base + "/other"), otherBefore);
        QCOMPARE(snapshot(base + "/decoy"), decoyBefore);
    }

    // The helper, told a stretch of the disk the app's walk left behind, says which of it it
    // wrote in place (here a plain file's own blocks, written where they lie) and nothing of a
    // stretch it never wrote.
    void helperSaysWhatItWroteInPlace()
    {
        TempHome home;
        const QByteArray base = native(home.path());
        const QByteArray t = base + "/t";
        writeBytes(t, QByteArray(12288, 'w'));
        writeBytes(base + "/decoy.txt", "the decoy's own");
        const auto decoyBefore = snapshot(base + "/decoy.txt");
        struct stat st = {};
        QVERIFY(::lstat(t.constData(), &st) == 0);
        const int fd = ::open(t.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto extents = SecureEraser::readExtents(fd);
        ::close(fd);
        if (!extents || extents->empty() || !extents->front().located)
            QSKIP("the file system here keeps no extent map");
        const SecureEraser::Extent &first = extents->front();
        const SecureEraser::Stretch own{quint64(st.st_dev), first.physical,
                                        first.physical + std::min<quint64>(first.length, 12288)};
        // A stretch of the disk far from the file.
        const SecureEraser::Stretch elsewhere{quint64(st.st_dev), own.end + (quint64(1) << 30),
                                              own.end + (quint64(1) << 30) + 4096};
        QProcess helper;
        helper.start(helperProgram(),
                     {"--home", hexOf(base), "--left-behind",
                      QString::fromStdString(SecureEraser::encodeStretch(own)), "--left-behind",
                      QString::fromStdString(SecureEraser::encodeStretch(elsewhere)), "--",
                      QString::fromStdString(SecureEraser::encodeTarget(targetOf(t)))});
        QVERIFY(helper.waitForFinished(kTryLimitMs));
        QCOMPARE(helper.exitCode(), 0);
        const auto results =
            SecureEraser::decodeResults(helper.readAllStandardOutput().toStdString(), 1);
        QVERIFY(results);
        QCOMPARE(results->at(0).tally.overwritten, quint64(1));
        QVERIFY(results->at(0).wroteLeftBehind == std::vector<SecureEraser::Stretch>{own});
        QVERIFY(!exists(t));
        QCOMPARE(snapshot(base + "/decoy.txt"), decoyBefore);
    }

    // Stop reaches the helper while it runs: it runs with rights the app lacks, so the app
    // can't signal it, and its standard input is the channel (pkexec hands it on). The helper
    // is held at the eleventh of 41 files, at the very open of it, while the stop is sent; it
    // then stops before writing a byte of that file, and its answer counts the ten it wiped.
    // Every file it did not reach is as it was, and so is a decoy beside them.
    void helperStopsWhenTold_data()
    {
        QTest::addColumn<bool>("stopLine");
        QTest::newRow("the app closes the pipe") << false;
        QTest::newRow("a stop line") << true;
    }
    void helperStopsWhenTold()
    {
        QFETCH(bool, stopLine);
        TempHome home;
        const QByteArray base = native(home.path());
        const QByteArray t = base + "/t";
        QVERIFY(::mkdir(t.constData(), 0755) == 0);
        const QList<QByteArray> listed = filesInListedOrder(t, 41);
        QCOMPARE(listed.size(), 41);
        writeBytes(base + "/decoy.txt", "the decoy's own");
        const auto decoyBefore = snapshot(base + "/decoy.txt");
        const auto before = snapshot(t);
        LeaseGate gate(t + '/' + listed.at(10));
        if (!gate.failure().isEmpty())
            QSKIP(qPrintable(gate.failure()));
        int stop[2];
        QVERIFY(::pipe2(stop, O_CLOEXEC) == 0);
        ProcessOptions options;
        options.standardInput = stop[0];
        QFuture<ShellResult> run = QtConcurrent::run([&] {
            const ShellResult answer =
                runCollected(helperProgram(),
                             {"--home", hexOf(base), "--",
                              QString::fromStdString(SecureEraser::encodeTarget(targetOf(t)))},
                             options);
            gate.ended();
            return answer;
        });
        const bool held = gate.waitForWriter();
        if (stopLine)
            QCOMPARE(::write(stop[1], "stop\n", 5), ssize_t(5));
        else
            ::close(stop[1]);
        gate.release();
        const ShellResult answer = run.result();
        if (stopLine)
            ::close(stop[1]);
        ::close(stop[0]);
        QVERIFY2(held, "the helper ended before it reached the eleventh file");
        QCOMPARE(answer.status, 0);
        const auto results = SecureEraser::decodeResults(answer.output.toStdString(), 1);
        QVERIFY2(results, qPrintable(answer.output));
        const SecureEraser::TargetResult &result = results->at(0);
        QCOMPARE(int(result.state), int(SecureEraser::TargetState::Stopped));
        QCOMPARE(result.tally.overwritten, quint64(10));
        QCOMPARE(result.tally.removed(), quint64(10));
        QCOMPARE(result.tally.kept, quint64(0));
        for (qsizetype i = 0; i < listed.size(); ++i) {
            if (i < 10)
                QVERIFY2(!exists(t + '/' + listed.at(i)), listed.at(i).constData());
            else
                QCOMPARE(snapshot(t + '/' + listed.at(i)).value(""), before.value(listed.at(i)));
        }
        QCOMPARE(snapshot(base + "/decoy.txt"), decoyBefore);
    }

    // The same through the app: Stop pressed while the administrator helper works on what the
    // app's own walk could not remove reaches it through its standard input. The report counts
    // what was really removed, says the run was stopped, and the rest stays.
    void stopReachesTheAdministratorHelper()
    {
        TempHome home;
        const QByteArray base = native(home.path());
        const QByteArray t = base + "/t";
        QVERIFY(::mkdir(t.constData(), 0755) == 0);
        const QList<QByteArray> listed = filesInListedOrder(t, 41);
        QCOMPARE(listed.size(), 41);
        writeBytes(base + "/decoy.txt", "the decoy's own");
        const auto decoyBefore = snapshot(base + "/decoy.txt");
        if (!obstructFolder(t, true))
            QSKIP("no folder can be made that this user can't write to here");
        const auto cleanup = qScopeGuard([&] { obstructFolder(t, false); });
        SecureWipeModel model;
        model.setHelperProgramForTesting(helperProgram());
        bool held = false;
        QString gateFailure;
        setAdminProgramBackendForTesting(
            [&](const QString &program, const QStringList &arguments, int standardInput) {
                obstructFolder(t, false); // what the administrator's rights overcome
                LeaseGate gate(t + '/' + listed.at(10));
                gateFailure = gate.failure();
                ProcessOptions options;
                options.standardInput = standardInput;
                QFuture<ShellResult> run = QtConcurrent::run([&] {
                    const ShellResult answer = runCollected(program, arguments, options);
                    gate.ended();
                    return answer;
                });
                held = gate.waitForWriter();
                if (held)
                    QMetaObject::invokeMethod(
                        &model, [&model] { model.stop(); }, Qt::BlockingQueuedConnection);
                gate.release();
                return run.result();
            });
        const auto restore = qScopeGuard([] { setAdminProgramBackendForTesting({}); });
        QVERIFY(waitChecked(model, {NativePath::toUrl(t)}));
        QVERIFY(wipeAndWait(model));
        if (!gateFailure.isEmpty())
            QSKIP(qPrintable(gateFailure));
        QVERIFY2(held, "the helper ended before it reached the eleventh file");
        int gone = 0;
        for (const QByteArray &name : listed)
            gone += exists(t + '/' + name) ? 0 : 1;
        QCOMPARE(gone, 10);
        QVERIFY(exists(t + '/' + listed.at(10)));
        const SecureEraser::Tally tally = WipePlan::runTally(model.lastRun());
        QCOMPARE(tally.removed(), quint64(10));
        // The app's own walk overwrote every file before the helper was needed.
        QCOMPARE(tally.overwrittenKept, quint64(31));
        QCOMPARE(model.steps().at(0).detail,
                 QStringLiteral("Overwrote 41 files three times; stopped before the end"));
        QCOMPARE(model.steps().at(1).state, WipeStep::State::Failed);
        QVERIFY2(model.steps().at(1).detail.startsWith("Removed 10 files and 0 folders"),
                 qPrintable(model.steps().at(1).detail));
        QVERIFY(model.steps().at(1).detail.contains("stopped before the end"));
        // The rights were given: what the helper never reached was left by the stop.
        QVERIFY2(model.steps().at(1).detail.contains(
                     "(overwritten; not removed: the wipe was stopped first)") &&
                     !model.steps().at(1).detail.contains("administrator rights"),
                 qPrintable(model.steps().at(1).detail));
        QCOMPARE(model.steps().at(2).detail, QStringLiteral("not done: the wipe was stopped"));
        const QString verdict = model.verdict().value_or(QString());
        QVERIFY2(verdict.contains("31 files were overwritten, but their names remain") &&
                     verdict.contains("stopped before it reached"),
                 qPrintable(verdict));
        QCOMPARE(model.targetCount(), 1);
        QCOMPARE(snapshot(base + "/decoy.txt"), decoyBefore);
    }

    // Add takes only what is there now, by a path the system can look up; the reason is told.
    void addRefusesWhatCantBeLookedUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing there") << "missing"
                                       << "nothing is there";
        QTest::newRow("a folder on the way missing") << "missing folder"
                                                     << "nothing is there";
        QTest::newRow("a path longer than the system allows")
            << "long path"
            << "is longer than this system allows";
        QTest::newRow("a name longer than the system allows")
            << "long name"
            << "is longer than this system allows";
        QTest::newRow("a file on the way instead of a folder") << "file on the way"
                                                               << "nothing is there";
    }
    void addRefusesWhatCantBeLookedUp()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TempHome home;
        NoAdmin admin;
        const QByteArray base = native(home.path());
        writeBytes(base + "/keep.txt", "the decoy's own");
        const auto before = snapshot(base);
        QByteArray path;
        if (kind == "missing")
            path = base + "/never-made.txt";
        else if (kind == "missing folder")
            path = base + "/no-folder/x.txt";
        else if (kind == "long path")
            path = base + QByteArray("/a").repeated(PATH_MAX / 2 + 10);
        else if (kind == "long name")
            path = base + '/' + QByteArray(NAME_MAX + 1, 'n');
        else
            path = base + "/keep.txt/x";
        SecureWipeModel model;
        QVERIFY(waitChecked(model, {NativePath::toUrl(path)}));
        QVERIFY(model.targets().isEmpty());
        QVERIFY2(model.refusal().contains("can't be wiped") && model.refusal().contains(reason),
                 qPrintable(model.refusal().left(600)));
        // The user's own text is cut for the label.
        QVERIFY(model.refusal().size() < 1000);
        model.wipe();
        QVERIFY(!model.isBusy());
        QCOMPARE(snapshot(base), before);
    }

    // Every add is answered, also one that brings nothing new (a chooser that handed over
    // nothing, or a file listed already): what waits for the answer is never left waiting.
    void addOfNothingNewIsAnsweredAtOnce()
    {
        TempHome home;
        NoAdmin admin;
        const QString file = home.write("Movies/clip.mov", "clip");
        const QString decoy = home.write("Movies/keep.mov", "the decoy's own");
        SecureWipeModel model;
        QVERIFY(waitChecked(model, {QUrl::fromLocalFile(file)}));
        QCOMPARE(model.targets().size(), 1);
        QSignalSpy checked(&model, &SecureWipeModel::addChecked);
        model.add({QUrl::fromLocalFile(file)});
        QCOMPARE(checked.size(), 1);
        model.add({});
        QCOMPARE(checked.size(), 2);
        QCOMPARE(model.targets().size(), 1);
        QCOMPARE(TempHome::readNative(QFile::encodeName(decoy)).value_or("<gone>"),
                 QByteArray("the decoy's own"));
        QCOMPARE(TempHome::readNative(QFile::encodeName(file)).value_or("<gone>"),
                 QByteArray("clip"));
    }

    // The helper's answer is read only when it is whole and well formed.
    void helperAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("read");
        SecureEraser::TargetResult result;
        result.tally.overwritten = 3;
        result.tally.bytesOverwritten = 12288;
        result.tally.overwrittenKept = 4;
        result.tally.notReached = 5;
        result.tally.notOverwrittenShared = 6;
        result.tally.overwrittenPartShared = 7;
        result.tally.sharedBytes = 8192;
        result.tally.overwrittenPartMoved = 9;
        result.tally.movedBytes = 16384;
        result.reachedLinked = {{2049, 77}};
        result.wroteLeftBehind = {{2049, 4096, 12288}};
        result.met = {{2049, 78}};
        result.fileSystem = "btrfs";
        result.notes.push_back({"/t/a\nb\xff", SecureEraser::Outcome::Kept,
                                SecureEraser::Why::RemoveFailed, EACCES, false});
        SecureEraser::TargetResult refused;
        refused.state = SecureEraser::TargetState::Refused;
        refused.refusal = WipeGuard::Refusal::HoldsMountPoint;
        const QByteArray good =
            QByteArray::fromStdString(SecureEraser::encodeResults({result, refused}));
        QTest::newRow("whole") << good << true;
        QTest::newRow("after the prompt's own lines") << "pkexec said something\n" + good << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut short") << good.left(good.size() - 4) << false;
        QTest::newRow("for another count")
            << QByteArray(good).replace("results 1 2", "results 1 3") << false;
        QTest::newRow("a target twice")
            << QByteArray(good).replace("target 1 ", "target 0 ") << false;
        QTest::newRow("a note for no target")
            << QByteArray(good).replace("note 0 ", "note 7 ") << false;
        QTest::newRow("an unknown outcome")
            << QByteArray(good).replace("note 0 3 ", "note 0 9 ") << false;
        QTest::newRow("a path that is not hex")
            << QByteArray(good).replace("2f742f", "zz742f") << false;
        QTest::newRow("a count beyond 64 bits")
            << QByteArray(good).replace(" 12288 ", " 99999999999999999999 ") << false;
        QTest::newRow("a file reached for no target")
            << QByteArray(good).replace("reached 0 ", "reached 5 ") << false;
        QTest::newRow("a file reached without its inode")
            << QByteArray(good).replace("reached 0 2049 77", "reached 0 2049") << false;
        QTest::newRow("a stretch written for no target")
            << QByteArray(good).replace("wrote 0 ", "wrote 4 ") << false;
        QTest::newRow("a stretch written that ends where it begins")
            << QByteArray(good).replace("wrote 0 2049 4096 12288", "wrote 0 2049 4096 4096")
            << false;
        QTest::newRow("a stretch written without its end")
            << QByteArray(good).replace("wrote 0 2049 4096 12288", "wrote 0 2049 4096") << false;
        QTest::newRow("a file met without its inode")
            << QByteArray(good).replace("met 0 2049 78", "met 0 2049") << false;
        QTest::newRow("a stray line")
            << QByteArray(good).replace("end\n", "rm -rf /\nend\n") << false;
    }
    void helperAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, read);
        const auto decoded = SecureEraser::decodeResults(answer.toStdString(), 2);
        QCOMPARE(decoded.has_value(), read);
        if (read) {
            QCOMPARE(decoded->at(0).tally.overwritten, quint64(3));
            QCOMPARE(decoded->at(0).tally.overwrittenKept, quint64(4));
            QCOMPARE(decoded->at(0).tally.notReached, quint64(5));
            QCOMPARE(decoded->at(0).tally.notOverwrittenShared, quint64(6));
            QCOMPARE(decoded->at(0).tally.overwrittenPartShared, quint64(7));
            QCOMPARE(decoded->at(0).tally.sharedBytes, quint64(8192));
            QCOMPARE(decoded->at(0).tally.overwrittenPartMoved, quint64(9));
            QCOMPARE(decoded->at(0).tally.movedBytes, quint64(16384));
            const std::vector<SecureEraser::Stretch> wrote{{2049, 4096, 12288}};
            QVERIFY(decoded->at(0).wroteLeftBehind == wrote);
            QVERIFY((decoded->at(0).met == std::vector<SecureEraser::FileKey>{{2049, 78}}));
            const std::vector<SecureEraser::FileKey> reached{{2049, 77}};
            QVERIFY(decoded->at(0).reachedLinked == reached);
            QCOMPARE(decoded->at(0).notes.at(0).path, std::string("/t/a\nb\xff"));
            QCOMPARE(decoded->at(0).notes.at(0).error, EACCES);
            QCOMPARE(decoded->at(0).fileSystem, std::string("btrfs"));
            QVERIFY(decoded->at(1).refusal == WipeGuard::Refusal::HoldsMountPoint);
        }
    }

    // A tree deeper than the descriptors the helper may hold: the walk holds one per level,
    // so it stops where none is left, says so, and leaves the rest as it was.
    void deeperThanTheDescriptorLimit()
    {
        TempHome home;
        const QByteArray base = native(home.path());
        const QByteArray t = base + "/work/t";
        QByteArray level = t;
        for (int depth = 0; depth < 60; ++depth) {
            level += "/d";
            QVERIFY(QDir().mkpath(QFile::decodeName(level)));
            writeBytes(level + "/f", "x");
        }
        const QByteArray decoy = base + "/work/decoy.txt";
        writeBytes(decoy, "decoy");
        const auto decoyBefore = snapshot(decoy);
        QProcess helper;
        helper.setChildProcessModifier([] {
            const struct rlimit few = {24, 24};
            ::setrlimit(RLIMIT_NOFILE, &few);
        });
        helper.start(helperProgram(),
                     {"--home", hexOf(base), "--",
                      QString::fromStdString(SecureEraser::encodeTarget(targetOf(t)))});
        QVERIFY(helper.waitForFinished(kTryLimitMs));
        QCOMPARE(helper.exitCode(), 0);
        const auto results =
            SecureEraser::decodeResults(helper.readAllStandardOutput().toStdString(), 1);
        QVERIFY(results);
        const SecureEraser::TargetResult &result = results->at(0);
        QVERIFY(!result.fullyRemoved());
        QVERIFY(result.tally.kept > 0);
        QVERIFY(result.tally.overwritten > 0 && result.tally.overwritten < 60);
        QVERIFY(exists(level + "/f"));
        QCOMPARE(snapshot(decoy), decoyBefore);
    }

    // The helper, running with rights the app lacks, checks everything itself.
    void helperChecksForItself_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("state"); // -1: a wrong call, nothing done
        QTest::newRow("the item as added") << "valid" << int(SecureEraser::TargetState::Walked);
        QTest::newRow("the home folder") << "home" << int(SecureEraser::TargetState::Refused);
        QTest::newRow("a path that is not canonical")
            << "dotted" << int(SecureEraser::TargetState::Changed);
        QTest::newRow("another item at the path")
            << "identity" << int(SecureEraser::TargetState::Changed);
        QTest::newRow("an item never seen") << "unseen" << int(SecureEraser::TargetState::Changed);
        QTest::newRow("a relative path") << "relative" << int(SecureEraser::TargetState::Refused);
        QTest::newRow("the home folder spelled with a NUL byte after it")
            << "nul" << int(SecureEraser::TargetState::Refused);
        QTest::newRow("an item of the user who asked")
            << "asker" << int(SecureEraser::TargetState::Walked);
        QTest::newRow("an item of another user than the one who asked")
            << "otherAsker" << int(SecureEraser::TargetState::Refused);
        QTest::newRow("a wrong call") << "garbage" << -1;
        QTest::newRow("a linked file that is no identity") << "badLinked" << -1;
        QTest::newRow("a linked file it never meets")
            << "linked" << int(SecureEraser::TargetState::Walked);
        QTest::newRow("an asker that is no user id") << "badAsker" << -1;
        QTest::newRow("an asker with a blank before its digits") << "blankAsker" << -1;
        QTest::newRow("an asker with a plus sign") << "plusAsker" << -1;
        QTest::newRow("an asker beyond 32 bits") << "hugeAsker" << -1;
    }
    void helperChecksForItself()
    {
        QFETCH(QString, call);
        QFETCH(int, state);
        TempHome home;
        const QByteArray base = native(home.path());
        const QByteArray t = base + "/work/t";
        QVERIFY(QDir().mkpath(QFile::decodeName(t)));
        writeBytes(t + "/a.txt", "a");
        const auto before = snapshot(base);
        SecureEraser::Target target = targetOf(t);
        if (call == "home")
            target = targetOf(base);
        else if (call == "nul")
            target = {base.toStdString() + std::string(1, '\0') + "x", targetOf(base).identity};
        else if (call == "relative")
            target.path = t.mid(1).toStdString();
        else if (call == "dotted")
            target.path = (base + "/work/../work/t").toStdString();
        else if (call == "identity")
            target.identity->second += 1;
        else if (call == "unseen")
            target.identity.reset();
        const QString encoded = call == "garbage"
                                    ? QStringLiteral("12:34")
                                    : QString::fromStdString(SecureEraser::encodeTarget(target));
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The item's owner is never root here (root's items are taken for anyone): run as
        // root, the test hands the item to a user of its own.
        const bool asked = call.endsWith("Asker") || call == "asker";
        if (::getuid() == 0 && asked)
            QCOMPARE(::chown(t.constData(), 4242, gid_t(-1)), 0);
        struct stat item = {};
        QCOMPARE(::lstat(t.constData(), &item), 0);
        if (call == "asker")
            environment.insert("PKEXEC_UID", QString::number(item.st_uid));
        else if (call == "otherAsker")
            environment.insert("PKEXEC_UID", QString::number(item.st_uid + 1));
        else if (call == "badAsker")
            environment.insert("PKEXEC_UID", QString::number(item.st_uid) + "x");
        else if (call == "blankAsker")
            environment.insert("PKEXEC_UID", ' ' + QString::number(item.st_uid));
        else if (call == "plusAsker")
            environment.insert("PKEXEC_UID", '+' + QString::number(item.st_uid));
        else if (call == "hugeAsker")
            environment.insert("PKEXEC_UID", QString::number(item.st_uid + (quint64(1) << 32)));
        helper.setProcessEnvironment(environment);
        QStringList arguments{"--home", hexOf(base)};
        if (call == "badLinked")
            arguments << "--linked"
                      << "12:3x";
        else if (call == "linked")
            arguments << "--linked"
                      << "12:34";
        helper.start(helperProgram(), arguments + QStringList{"--", encoded});
        QVERIFY(helper.waitForFinished(kTryLimitMs));
        if (state < 0) {
            QCOMPARE(helper.exitCode(), 2);
            QCOMPARE(snapshot(base), before);
            return;
        }
        QCOMPARE(helper.exitCode(), 0);
        const auto results =
            SecureEraser::decodeResults(helper.readAllStandardOutput().toStdString(), 1);
        QVERIFY(results);
        QCOMPARE(int(results->at(0).state), state);
        if (state == int(SecureEraser::TargetState::Walked)) {
            QVERIFY(!exists(t));
            QCOMPARE(results->at(0).tally.overwritten, quint64(1));
        } else {
            QCOMPARE(snapshot(base), before);
        }
    }
};

QTEST_MAIN(TestWipeAttacks)
#include "tst_WipeAttacks.moc"
