#include "AdminCommand.h"
#include "DescriptorWalk.h"
#include "NativePath.h"
#include "SecureEraser.h"
#include "SecureWipeModel.h"
#include "TempHome.h"
#include "WipePlan.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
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
    return !checked.isEmpty() || checked.wait(30000);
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
    explicit HomeOverride(const QByteArray &home) : m_old(qgetenv("HOME")) { qputenv("HOME", home); }
    ~HomeOverride() { qputenv("HOME", m_old); }

private:
    QByteArray m_old;
};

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
        row("both names of a file inside", Attack::HardLinksBothInside, 3, 0, false, true);
        row("home through a linked parent", Attack::HomeThroughLinkedParent, 0, 0, true, false);
        row("$HOME itself a link", Attack::HomeItselfALink, 0, 0, true, false);
        row("parent swapped between add and wipe", Attack::ParentSwappedBeforeWipe, 0, 0, false,
            false);
        row("folder swapped before it is entered", Attack::FolderSwappedBeforeEntered, 2, 0,
            false, true);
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
        }

        QMap<QByteArray, QMap<QByteArray, QByteArray>> before;
        for (const QByteArray &path : std::as_const(untouched))
            before.insert(path, snapshot(path));
        QList<QUrl> urls;
        for (const QByteArray &path : std::as_const(targets))
            urls.append(urlOfNativePath(path));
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
                QCOMPARE(overwrite.detail,
                         QStringLiteral("Overwrote %1 file(s) three times before deleting")
                             .arg(overwritten));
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
            QVERIFY(model.verdict().value_or(QString()).contains("have other names"));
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
                     QStringLiteral("Nothing was wiped: 1 item(s) were already gone, so nothing "
                                    "of them was overwritten; local snapshots could not be "
                                    "checked; backups could not be checked."));
            break;
        case Attack::EmptyFolder:
            QCOMPARE(model.steps().at(0).state, WipeStep::State::Skipped);
            QCOMPARE(model.steps().at(1).detail,
                     QStringLiteral("Removed 0 file(s) and 1 folder(s)"));
            break;
        case Attack::OddNames:
            QVERIFY(!exists(base + "/pwned") && !exists(work + "/pwned"));
            break;
        default:
            break;
        }
    }
};

QTEST_MAIN(TestWipeAttacks)
#include "tst_WipeAttacks.moc"
