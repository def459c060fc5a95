#include "FakeMounts.h"
#include "Files.h"
#include "HostilePlist.h"
#include "ListedRows.h"
#include "MountNamespace.h"
#include "Plist.h"
#include "ScanListModel.h"
#include "Shell.h"
#include "SystemJunkScanner.h"
#include "SystemWords.h"
#include "TempHome.h"
#include "TrashError.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString deviceBackupsGroup =
    onThisSystem("Device backups on this Mac", "Device backups on this computer");

struct Fixture
{
    TempHome home;
    SystemJunkRoots roots;

    Fixture()
    {
        home.installFakeTool("du");
        roots.home = home.path();
        roots.systemLibrary = home.file("system/Library");
        roots.trash = home.file("Trash box/it's here/files");
        roots.now = QDateTime::currentDateTime();
        roots.now.setTime(
            QTime(roots.now.time().hour(), roots.now.time().minute(), roots.now.time().second()));
    }

    void sized(const QString &folder, int kilobytes) const
    {
        home.write(folder + "/.kb", QByteArray::number(kilobytes));
    }

    void aged(const QString &relative, qint64 seconds) const
    {
        const QString path = home.write(relative, "installer");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(roots.now.addSecs(-seconds), QFileDevice::FileModificationTime));
    }
};

QStringList titles(const QList<ScanItem> &rows, const QString &group)
{
    QStringList list;
    for (const ScanItem &row : rows) {
        if (row.group == group)
            list << row.title;
    }
    return list;
}

const ScanItem *find(const QList<ScanItem> &rows, const QString &title)
{
    for (const ScanItem &row : rows) {
        if (row.title == title)
            return &row;
    }
    return nullptr;
}

// The most memory this process has held at once so far, in bytes.
qint64 peakMemory()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestSystemJunkScanner : public QObject
{
    Q_OBJECT

private slots:
    void findsEachLocationWithItsGroupRiskAndSize()
    {
        Fixture f;
        f.sized("Library/Caches/big", 4883);
        f.sized("Library/Caches/small", 4882);
        f.sized("Library/Caches/Homebrew", 90000);
        f.sized("Library/Caches/.hidden", 90000);
        f.sized("Library/Caches/com.apple.QuickLook.thumbnailcache", 5000);
        f.home.write("Library/Caches/empty/.kb", "0");
        f.home.write("Library/Logs/app.log", "log");
        f.home.write("Library/Logs/DiagnosticReports/crash.ips", "crash");
        f.home.write("Library/Saved Application State/x.savedState/data", "state");
        f.sized("Library/Containers/com.big.app/Data/Library/Caches", 48829);
        f.sized("Library/Containers/com.small.app/Data/Library/Caches", 48828);
        f.home.write("Library/Containers/com.apple.mail/Data/Library/Mail Downloads/a.pdf", "%");
        const QString backups = "Library/Application Support/MobileSync/Backup/";
        f.home.write(backups + "plain/Manifest.db", "db");
        QVariantMap named{
            {"Device Name", "Ana's iPhone"},
            {"Display Name", "ignored"},
            {"Last Backup Date", QDateTime(QDate(2024, 1, 5), QTime(12, 0), Qt::UTC)}};
        f.home.write(backups + "named/Info.plist", Plist::toXml(named));
        f.home.write(backups + "display/Info.plist",
                     Plist::toXml(QVariantMap{{"Display Name", "iPad"}}));
        f.home.write(backups + "broken/Info.plist", "not a plist");
        f.aged("Downloads/old.DMG", 31 * 86400);
        f.aged("Downloads/exact.dmg", 30 * 86400);
        f.aged("Downloads/new.pkg", 86400);
        f.aged("Downloads/old.zip", 90 * 86400);
        f.aged("Downloads/old.iso", 40 * 86400);
        f.home.write("system/Library/Logs/system.log", "syslog");
        f.home.write("system/Library/Caches/com.apple.ATS/fonts", "ats");
        f.home.write("Trash box/it's here/files/deleted.txt", "gone");
        f.home.write("Trash box/it's here/info/deleted.txt.trashinfo", "[Trash Info]\n");

        const QList<ScanItem> rows = scanSystemJunk(f.roots);

        QStringList groups;
        for (const ScanItem &row : rows) {
            if (!groups.contains(row.group))
                groups << row.group;
        }
        QCOMPARE(groups,
                 (QStringList{"Application caches", "Logs & diagnostics", "Sandboxed app caches",
                              "Mail", deviceBackupsGroup, "Installer leftovers in Downloads",
                              "System caches", "Trash"}));
        QCOMPARE(sorted(titles(rows, "Application caches")),
                 (QStringList{"big", "com.apple.QuickLook.thumbnailcache"}));
        QCOMPARE(titles(rows, "Logs & diagnostics"),
                 (QStringList{"User logs", "Crash & diagnostic reports", "System logs (admin)",
                              "Saved application state"}));
        QCOMPARE(titles(rows, "Sandboxed app caches"), QStringList{"com.big.app"});
        QCOMPARE(titles(rows, "Mail"), QStringList{"Mail downloads"});
        QCOMPARE(sorted(titles(rows, deviceBackupsGroup)),
                 (QStringList{"Backup of Ana's iPhone", "Backup of broken", "Backup of iPad",
                              "Backup of plain"}));
        QCOMPARE(sorted(titles(rows, "Installer leftovers in Downloads")),
                 (QStringList{"old.DMG", "old.iso"}));
        QCOMPARE(titles(rows, "System caches"),
                 (QStringList{"QuickLook thumbnails", "Font caches (admin)"}));
        QCOMPARE(titles(rows, "Trash"), QStringList{"Empty the Trash"});

        const ScanItem *big = find(rows, "big");
        QCOMPARE(big->bytes, qint64(4883) * 1024);
        QCOMPARE(big->id, f.home.file("Library/Caches/big"));
        QCOMPARE(big->path, std::optional<QString>(big->id));
        QCOMPARE(big->subtitle, QStringLiteral("~/Library/Caches/big  ·  used today  ·  cache, "
                                               "rebuilt on demand"));
        QCOMPARE(find(rows, "com.big.app")->bytes, qint64(48829) * 1024);
        QCOMPARE(find(rows, "com.big.app")->path,
                 std::optional<QString>(
                     f.home.file("Library/Containers/com.big.app/Data/Library/Caches")));
        QCOMPARE(find(rows, "User logs")->subtitle,
                 QStringLiteral("~/Library/Logs  ·  used today"));

        // Both Quick Look rows stand for one folder, so they are ticked together.
        QCOMPARE(find(rows, "QuickLook thumbnails")->id,
                 find(rows, "com.apple.QuickLook.thumbnailcache")->id);

        const ScanItem *named_ = find(rows, "Backup of Ana's iPhone");
        QVERIFY(named_->subtitle.endsWith(
            "  ·  last backed up " +
            QLocale::system().toString(QDate(2024, 1, 5), QStringLiteral("MMM d, yyyy"))));
        QVERIFY(find(rows, "Backup of plain")->subtitle.endsWith("  ·  a full iPhone/iPad backup"));
        QVERIFY(
            find(rows, "Backup of broken")->subtitle.endsWith("  ·  a full iPhone/iPad backup"));
        QVERIFY(find(rows, "Backup of iPad")->subtitle.endsWith("  ·  a full iPhone/iPad backup"));

        const ScanItem *systemLogs = find(rows, "System logs (admin)");
        QCOMPARE(systemLogs->action, ScanItem::Action::Admin);
        QCOMPARE(systemLogs->command, removeEntriesCommand(f.roots.systemLibrary + "/Logs"));
        QVERIFY(systemLogs->subtitle.endsWith("  ·  needs your password"));
        QCOMPARE(find(rows, "Font caches (admin)")->command,
                 QStringLiteral("atsutil databases -remove"));

        // Exactly the caches, logs, saved state and thumbnails are safe picks.
        QStringList safe;
        for (const ScanItem &row : rows) {
            if (row.isSafePick())
                safe << row.title;
        }
        QCOMPARE(sorted(safe), (QStringList{"Crash & diagnostic reports", "QuickLook thumbnails",
                                            "Saved application state", "User logs", "big",
                                            "com.apple.QuickLook.thumbnailcache", "com.big.app"}));
        QCOMPARE(find(rows, "Mail downloads")->risk, ScanItem::Risk::Caution);
        QCOMPARE(find(rows, "old.DMG")->risk, ScanItem::Risk::Caution);

        // The Trash row empties a folder whose name holds a quote and a space, and keeps it.
        const ScanItem *trash = find(rows, "Empty the Trash");
        QCOMPARE(trash->id, QStringLiteral("empty-trash"));
        QCOMPARE(trash->action, ScanItem::Action::Command);
        QCOMPARE(trash->risk, ScanItem::Risk::Caution);
        QCOMPARE(trash->subtitle, prettyPath(f.roots.trash) +
                                      "  ·  this is permanent, unlike everything else in Korvane");
        QVERIFY(trash->command.isEmpty());
        const EmptiedTrash emptied = emptyTrash(*trash);
        QCOMPARE(emptied.refusal, QString());
        QCOMPARE(emptied.removal.items, 1);
        QVERIFY(QDir(f.roots.trash).exists());
        QVERIFY(
            QDir(f.roots.trash).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(QDir(f.home.file("Trash box/it's here/info"))
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // Empty the Trash deletes for good what "files" holds and each record with its item, and
    // counts what it deleted. A file system mounted at "files" (another folder bound there, as
    // the checks see it) is never emptied, whether it was there at the scan (the Trash is named
    // as left alone, with no row to empty it) or came after it (the row is refused when the
    // list cleans it): what it holds stays byte for byte and nothing counts as reclaimed. One
    // mounted inside a trashed folder is rightly left as it is, and the row is no failure.
    void emptyTheTrashNeverEmptiesAMountAtItsFolder_data()
    {
        QTest::addColumn<QString>("mounted"); // never, at the scan, after the scan, inside
        QTest::newRow("no mount") << "never";
        QTest::newRow("mounted at the scan") << "at the scan";
        QTest::newRow("mounted after the scan") << "after the scan";
        QTest::newRow("mounted inside a trashed folder") << "inside";
    }
    void emptyTheTrashNeverEmptiesAMountAtItsFolder()
    {
        QFETCH(QString, mounted);
        Fixture f;
        f.home.write("Trash box/it's here/files/a.txt", QByteArray(3000, 'a'));
        f.home.write("Trash box/it's here/files/Folder/b.txt", QByteArray(2000, 'b'));
        f.home.write("Trash box/it's here/info/a.txt.trashinfo", "[Trash Info]\n");
        f.home.write("Trash box/it's here/info/Folder.trashinfo", "[Trash Info]\n");
        f.sized("Trash box/it's here/files", 5);
        const QString trashFolder = f.home.file("Trash box/it's here");
        const QMap<QString, QString> before = treeState(trashFolder);
        std::optional<FakeMounts> mount;
        const auto mountNow = [&] {
            mount.emplace(QList<FakeMounts::Mount>{
                {f.roots.trash, FakeMounts::Kind::Bind, f.home.mkdir("Documents/decoy")}});
        };
        if (mounted == "at the scan")
            mountNow();
        if (mounted == "inside") {
            f.home.write("Trash box/it's here/files/Folder/inner/keep.txt", "another drive's");
            mount.emplace(QList<FakeMounts::Mount>{{f.roots.trash + "/Folder/inner"}});
        }
        const QMap<QString, QString> inner = treeState(f.roots.trash + "/Folder/inner");
        const QList<ScanItem> rows = scanSystemJunk(f.roots);
        const QString said = "“~/Trash box/it's here/files” is another file system mounted there";
        if (mounted == "at the scan") {
            QVERIFY(!find(rows, "Empty the Trash"));
            QCOMPARE(titles(rows, "Trash"), QStringList{"Not looked into"});
            QCOMPARE(find(rows, "Not looked into")->subtitle,
                     said + ", so nothing in it is listed or removed");
            QCOMPARE(treeDifferences(before, treeState(trashFolder)), QStringList());
            return;
        }
        const ScanItem *row = find(rows, "Empty the Trash");
        QVERIFY(row);
        ScanItem emptyRow = *row;
        ScanListModel list(Module::System, "b", {}, [emptyRow](const ScanOptionsMap &) {
            return QtFuture::makeReadyFuture(QList<ScanItem>{emptyRow});
        });
        QFuture<void> scanning = list.scan();
        QVERIFY(QTest::qWaitFor([&] { return scanning.isFinished(); }, 20000));
        list.toggle(emptyRow, true);
        if (mounted == "after the scan")
            mountNow();
        QFuture<void> cleaning = list.clean();
        QVERIFY(QTest::qWaitFor([&] { return cleaning.isFinished(); }, 20000));
        if (mounted == "after the scan") {
            QCOMPARE(list.status(), "Reclaimed 0 bytes · 1 left alone: " + said);
            QCOMPARE(list.reclaimedTotal(), 0);
            const QStringList changed = treeDifferences(before, treeState(trashFolder));
            QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
            return;
        }
        // What was deleted: the files' own sizes, not the row's estimate.
        QCOMPARE(list.status(), "Reclaimed " + formatBytes(3000 + 2000 + 1));
        if (mounted == "inside") {
            QCOMPARE(treeDifferences(inner, treeState(f.roots.trash + "/Folder/inner")),
                     QStringList());
            QCOMPARE(
                QDir(trashFolder + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                QStringList{"Folder"});
            return;
        }
        QCOMPARE(QDir(trashFolder + "/files")
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(QDir(trashFolder + "/info")
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // Items the user moved to the Trash from a drive mounted below the home (~/usb) went to
    // that drive's own Trash, the one Move to Trash picks: a row empties it, sized and emptied
    // by descriptor, counting what really went. A Trash the app would refuse (open to others)
    // is named and left as it is; another user's Trash on the drive, a Trash the app no longer
    // uses beside a shared one, the drive's other files and a file system mounted inside a
    // trashed folder stay as they were.
    void aDrivesTrashBelowTheHomeIsListedAndEmptied_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("answer"); // rows | what emptying said | left in "files"
        QTest::newRow("its own Trash at the top")
            << ""
            << "Empty the Trash|~/usb/.Trash-U/files  ·  this is permanent, unlike everything "
               "else in Korvane|16|emptied 2 items, 16 bytes, 0 left alone, 0 failed||";
        QTest::newRow("the user's Trash in a shared sticky one")
            << "sticky"
            << "Empty the Trash|~/usb/.Trash/U/files  ·  this is permanent, unlike everything "
               "else in Korvane|16|emptied 2 items, 16 bytes, 0 left alone, 0 failed||";
        QTest::newRow("an old Trash beside the shared one is not the app's")
            << "sticky, old"
            << "Empty the Trash|~/usb/.Trash/U/files  ·  this is permanent, unlike everything "
               "else in Korvane|16|emptied 2 items, 16 bytes, 0 left alone, 0 failed||";
        QTest::newRow("its Trash open to everyone")
            << "loose"
            << "Not looked into|“~/usb/.Trash-U” is open to others, so nothing in it is listed "
               "or removed|0|||old.txt,";
        QTest::newRow("a drive mounted inside a trashed folder")
            << "nested"
            << "Empty the Trash|~/usb/.Trash-U/files  ·  this is permanent, unlike everything "
               "else in Korvane|16|emptied 1 items, 16 bytes, 1 left alone, 0 failed||Album,";
    }
    void aDrivesTrashBelowTheHomeIsListedAndEmptied()
    {
        QFETCH(QString, layout);
        QFETCH(QString, answer);
        Fixture f;
        const QString top = f.home.mkdir("usb");
        const QByteArray said = inMountNamespace([&]() -> std::string {
            if (::mount("none", QFile::encodeName(top).constData(), "tmpfs", 0, "mode=0755") != 0)
                return "skip: no drive can be mounted here";
            const QString uid = QString::number(::getuid());
            f.home.write("usb/report.txt", "report text");
            f.home.write("usb/Album/a.jpg", "photo");
            f.home.write("usb/decoy/keep.txt", "keep");
            f.home.write("usb/.Trash-" + QString::number(::getuid() + 4242).toUtf8() +
                             "/files/theirs.txt",
                         "theirs");
            QString trash = top + "/.Trash-" + uid;
            if (layout.startsWith(u"sticky")) {
                QDir().mkpath(top + "/.Trash");
                ::chmod(QFile::encodeName(top + "/.Trash").constData(), 01777);
                trash = top + "/.Trash/" + uid;
                if (layout == u"sticky, old")
                    f.home.write("usb/.Trash-" + uid.toUtf8() + "/files/old.txt", "old");
            } else if (layout == u"loose") {
                f.home.write("usb/.Trash-" + uid.toUtf8() + "/files/old.txt", "old");
                QDir().mkpath(trash + "/info");
                ::chmod(QFile::encodeName(trash).constData(), 0777);
            }
            // Moved there by the app itself, as the user's Move to Trash does.
            for (const char *item : {"usb/report.txt", "usb/Album"}) {
                try {
                    (void)moveBytesToTrashNow(QFile::encodeName(f.home.file(item)),
                                              TrashPlace::ChosenItem);
                } catch (const TrashError &) {
                    if (layout != u"loose")
                        return "the move to the drive's Trash failed";
                }
            }
            const QString inner = trash + "/files/Album/inner";
            if (layout == u"nested") {
                QDir().mkpath(inner);
                if (::mount("none", QFile::encodeName(inner).constData(), "tmpfs", 0, nullptr) != 0)
                    return "skip: no second drive can be mounted here";
                f.home.write("usb/.Trash-" + uid.toUtf8() + "/files/Album/inner/keep.txt", "inner");
            }
            // Everything but the Trash emptied is a decoy.
            const QString emptied = QDir(top).relativeFilePath(trash);
            const QMap<QString, QString> decoys =
                treeState(top, layout == u"loose" ? QStringList{} : QStringList{emptied});
            const QMap<QString, QString> innerBefore = treeState(inner);

            QString text;
            for (const ScanItem &row : scanSystemJunk(f.roots)) {
                if (row.group != u"Trash")
                    continue;
                const QString shownUid =
                    row.subtitle.contains(u".Trash/") ? ".Trash/" + uid : ".Trash-" + uid;
                text +=
                    row.title + u'|' +
                    QString(row.subtitle).replace(shownUid, shownUid.chopped(uid.size()) + u'U') +
                    u'|' + QString::number(row.bytes) + u'|';
                if (!emptiesATrash(row.id))
                    continue;
                // As the list acts on a ticked row: looked at again, then emptied.
                const QString before = ListedRows::refusal(row);
                if (!before.isEmpty())
                    return "left alone before emptying: " + before.toStdString();
                const EmptiedTrash done = emptyTrash(row);
                if (!done.refusal.isEmpty())
                    return "refused: " + done.refusal.toStdString();
                text += QStringLiteral("emptied %1 items, %2 bytes, %3 left alone, %4 failed")
                            .arg(done.removal.items)
                            .arg(done.removal.bytes)
                            .arg(done.removal.leftAlone)
                            .arg(done.removal.failed);
            }
            text += u'|';
            text += u'|';
            for (const QString &left :
                 QDir(trash + "/files")
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
                text += left + u',';
            const QStringList changed = treeDifferences(
                decoys, treeState(top, layout == u"loose" ? QStringList{} : QStringList{emptied}));
            if (!changed.isEmpty())
                return "a decoy changed: " + changed.join(u' ').toStdString();
            if (!treeDifferences(innerBefore, treeState(inner)).isEmpty())
                return "the drive mounted inside the Trash changed";
            return text.toStdString();
        });
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(QString::fromUtf8(said), answer);
    }

    // A drive's Trash row is emptied only while the drive it listed is at ~/usb with the Trash
    // it listed: whatever stands there when Remove ticked runs instead (nothing, the drive
    // taken out; a plain folder holding a Trash-shaped ".Trash-<uid>"; a home folder holding
    // one bound there; another drive holding one) is refused and named, never opened as a path,
    // and loses nothing, nor does the listed drive, wherever it is now.
    void whatStandsAtTheDriveWhenRemoveRunsIsNeverEmptied_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("nothing, the drive taken out")
            << "nothing"
            << "no drive is mounted at ~/usb any more; plug it in and scan again";
        QTest::newRow("a plain folder holding a Trash-shaped one")
            << "folder"
            << "no drive is mounted at ~/usb any more; plug it in and scan again";
        QTest::newRow("a home folder holding one, bound there")
            << "bind"
            << "the drive at ~/usb is not the one listed: another stands there now; scan again";
        QTest::newRow("another drive holding one")
            << "drive"
            << "the drive at ~/usb is not the one listed: another stands there now; scan again";
        // The listed drive taken out for good and another made the same way, step for step: it
        // may get the same device number and the same inodes throughout (a tmpfs does).
        QTest::newRow("another drive made alike")
            << "alike"
            << "the drive at ~/usb is not the one listed: another stands there now; scan again";
    }
    void whatStandsAtTheDriveWhenRemoveRunsIsNeverEmptied()
    {
        QFETCH(QString, now);
        QFETCH(QString, refusal);
        Fixture f;
        const QByteArray usb = QFile::encodeName(f.home.mkdir("usb"));
        QTemporaryDir elsewhere;
        const QByteArray drive = QFile::encodeName(elsewhere.path());
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray said = inMountNamespace([&]() -> std::string {
            // The drive, mounted where it stays and shown at ~/usb (made alike: mounted at ~/usb
            // alone, and filled the same way again once taken out).
            const bool alike = now == u"alike";
            if (alike ? ::mount("none", usb.constData(), "tmpfs", 0, "mode=0755") != 0
                      : ::mount("none", drive.constData(), "tmpfs", 0, "mode=0755") != 0 ||
                            ::mount(drive.constData(), usb.constData(), nullptr, MS_BIND,
                                    nullptr) != 0)
                return "skip: no drive can be mounted here";
            const auto fill = [&](const QByteArray &photo) {
                f.home.write("usb/report.txt", "report text");
                f.home.write("usb/Album/a.jpg", photo);
                for (const char *item : {"usb/report.txt", "usb/Album"})
                    (void)moveBytesToTrashNow(QFile::encodeName(f.home.file(item)),
                                              TrashPlace::ChosenItem);
            };
            try {
                fill("photo");
            } catch (const TrashError &) {
                return "the move to the drive's Trash failed";
            }
            // A Trash-shaped folder in the home, to be bound at ~/usb.
            f.home.write("Shelf/.Trash-" + uid + "/files/mine.txt", "the home's own");
            f.home.write("Shelf/.Trash-" + uid + "/info/mine.txt.trashinfo", "[Trash Info]\n");
            ::chmod(QFile::encodeName(f.home.file("Shelf/.Trash-" + uid)).constData(), 0700);

            std::optional<ScanItem> listed;
            for (const ScanItem &row : scanSystemJunk(f.roots)) {
                if (row.listedDrive)
                    listed = row;
            }
            if (!listed)
                return "the drive's Trash was not listed";

            ::umount2(usb.constData(), MNT_DETACH);
            const auto trashShaped = [&] {
                f.home.write("usb/.Trash-" + uid + "/files/theirs.txt", "not the listed Trash's");
                f.home.write("usb/.Trash-" + uid + "/info/theirs.txt.trashinfo", "[Trash Info]\n");
                ::chmod((usb + "/.Trash-" + uid).constData(), 0700);
            };
            if (now == u"folder") {
                trashShaped();
            } else if (now == u"bind") {
                if (::mount(QFile::encodeName(f.home.file("Shelf")).constData(), usb.constData(),
                            nullptr, MS_BIND, nullptr) != 0)
                    return "skip: no bind mount can be made here";
            } else if (now == u"drive") {
                if (::mount("none", usb.constData(), "tmpfs", 0, "mode=0755") != 0)
                    return "skip: no second drive can be mounted here";
                trashShaped();
            } else if (alike) {
                if (::mount("none", usb.constData(), "tmpfs", 0, "mode=0755") != 0)
                    return "skip: no second drive can be mounted here";
                try {
                    fill("another's photo");
                } catch (const TrashError &) {
                    return "the move to the second drive's Trash failed";
                }
            }
            const QMap<QString, QString> home = treeState(f.home.path());
            const QMap<QString, QString> listedDrive = treeState(elsewhere.path());

            // As the list acts on a ticked row: looked at again, then emptied.
            QString answer = ListedRows::refusal(*listed) + u'|';
            const EmptiedTrash emptied = emptyTrash(*listed);
            answer += emptied.refusal + u'|' + QString::number(emptied.removal.items);
            const QStringList changed = treeDifferences(home, treeState(f.home.path())) +
                                        treeDifferences(listedDrive, treeState(elsewhere.path()));
            if (!changed.isEmpty())
                return "a decoy changed: " + changed.join(u' ').toStdString();
            const QString kept = alike ? f.home.file("usb") : elsewhere.path();
            if (QDir(kept + "/.Trash-" + uid + "/files").count() != 4)
                return "the listed drive's Trash lost its items";
            return answer.toStdString();
        });
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(QString::fromUtf8(said), u'|' + refusal + QStringLiteral("|0"));
    }

    // A drive mounted below the home under a name that is not text: its Trash's row reads as
    // any path in the home does ("~/..."), the name's bad byte written out, and empties that
    // very Trash by the name's own bytes.
    void aDriveNamedWithBytesThatAreNotTextShowsInTheHome()
    {
        Fixture f;
        const QByteArray drive = f.home.writeNative("caf\xe9 drive/.keep", "x");
        const QByteArray top = drive.left(drive.lastIndexOf('/'));
        const QByteArray said = inMountNamespace([&]() -> std::string {
            if (::mount("none", top.constData(), "tmpfs", 0, "mode=0755") != 0)
                return "skip: no drive can be mounted here";
            f.home.writeNative("caf\xe9 drive/old.txt", "old");
            try {
                (void)moveBytesToTrashNow(top + "/old.txt", TrashPlace::ChosenItem);
            } catch (const TrashError &) {
                return "the move to the drive's Trash failed";
            }
            for (const ScanItem &row : scanSystemJunk(f.roots)) {
                if (!row.listedDrive)
                    continue;
                const EmptiedTrash emptied = emptyTrash(row);
                QString text = row.subtitle + u'|' + emptied.refusal + u'|' +
                               QString::number(emptied.removal.items);
                return text.replace(QString::number(::getuid()), QStringLiteral("U")).toStdString();
            }
            return "no row for the drive's Trash";
        });
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(QString::fromUtf8(said),
                 QStringLiteral("~/caf\uFFFDE9 drive/.Trash-U/files  \u00B7  this is permanent, "
                                "unlike everything else in Korvane||1"));
    }

    void hostileBackupInfoReadsAsUnnamed()
    {
        // Every backup's Info.plist is read during the scan: crafted ones (and a pipe in
        // place of one) must leave the scan alive and the backup listed under its folder.
        Fixture f;
        const QString backups = "Library/Application Support/MobileSync/Backup/";
        const QList<std::pair<QString, QByteArray>> hostile = {
            {"nulkey", HostilePlist::nulInBinaryKey()},
            {"deepbinary", HostilePlist::deepBinary(100000)},
            {"deepxml", HostilePlist::deepXml(200000, true)},
            {"openxml", HostilePlist::deepXml(200000, false)},
        };
        for (const auto &[folder, bytes] : hostile)
            f.home.write(backups + folder + "/Info.plist", bytes);
        f.home.mkdir(backups + "pipe");
        QCOMPARE(
            ::mkfifo(QFile::encodeName(f.home.file(backups + "pipe/Info.plist")).constData(), 0600),
            0);

        const QList<ScanItem> rows = scanSystemJunk(f.roots);
        QCOMPARE(sorted(titles(rows, deviceBackupsGroup)),
                 (QStringList{"Backup of deepbinary", "Backup of deepxml", "Backup of nulkey",
                              "Backup of openxml", "Backup of pipe"}));
    }

    // Deep clean reads each backup's Info.plist with the bounded reader the backup lists use:
    // only the keys its row shows, a large XML one as it streams (parsed whole, a 105 MB one
    // held the scan for minutes at a gigabyte and rising), one past a bound not at all.
    void backupInfoReadWithinBounds_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QString>("title");
        QTest::newRow("40 MB of XML, the name at its end")
            << HostilePlist::largeXmlInfo(40 * 1024 * 1024, {{"Device Name", "Big Phone"}})
            << "Backup of Big Phone";
        QTest::newRow("a small binary one expanding past the bytes bound")
            << HostilePlist::sharedBytes(QStringLiteral("Bytes Phone"), 20000, 2048)
            << "Backup of backup";
    }

    void backupInfoReadWithinBounds()
    {
        QFETCH(QByteArray, info);
        QFETCH(QString, title);
        Fixture f;
        f.home.write("Library/Application Support/MobileSync/Backup/backup/Info.plist", info);
        const qint64 peakBefore = peakMemory();
        const QList<ScanItem> rows = scanSystemJunk(f.roots);
        const qint64 grown = peakMemory() - peakBefore;
        QCOMPARE(titles(rows, deviceBackupsGroup), QStringList{title});
        QVERIFY(find(rows, title)->subtitle.endsWith("  ·  a full iPhone/iPad backup"));
        QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
    }

    // A folder whose name is not text is never a row (its row would act on the look-alike
    // beside it, which reads the same once decoded); the list says how many were left out,
    // and the look-alike keeps its one row.
    void namesThatAreNotTextAreLeftOutAndSaid_data()
    {
        QTest::addColumn<QByteArray>("parent");
        QTest::addColumn<QByteArray>("inside");
        QTest::addColumn<QString>("group");
        QTest::newRow("application caches")
            << QByteArray("Library/Caches/") << QByteArray("/.kb") << "Application caches";
        QTest::newRow("device backups")
            << QByteArray("Library/Application Support/MobileSync/Backup/")
            << QByteArray("/Manifest.db") << deviceBackupsGroup;
    }
    void namesThatAreNotTextAreLeftOutAndSaid()
    {
        QFETCH(QByteArray, parent);
        QFETCH(QByteArray, inside);
        QFETCH(QString, group);
        Fixture f;
        const QByteArray named = f.home.writeNative(parent + "app\xff" + inside, "9000");
        const QByteArray lookAlike =
            f.home.writeNative(parent + "app\xef\xbf\xbd" + inside, "9000");
        Q_UNUSED(named);
        const QString lookAlikeFolder = QFileInfo(QFile::decodeName(lookAlike)).path();

        const QList<ScanItem> rows = scanSystemJunk(f.roots);
        QStringList paths;
        for (const ScanItem &row : rows)
            if (row.group == group && row.action != ScanItem::Action::None)
                paths << row.pathText();
        QCOMPARE(paths, QStringList{lookAlikeFolder});
        QVERIFY(
            titles(rows, group)
                .contains(QStringLiteral("1 file with a name that can't be shown was left out")));
    }

    void nothingFoundWhenNoLocationExists()
    {
        Fixture f;
        QVERIFY(scanSystemJunk(f.roots).isEmpty());
        // An empty Trash folder and a location of no size give no row either.
        QDir().mkpath(f.roots.trash);
        f.home.write("Library/Logs/.kb", "0");
        f.home.write("Library/Saved Application State/.kb", "0");
        QVERIFY(scanSystemJunk(f.roots).isEmpty());
    }

    // A row that stands for the items in its folder acts on exactly the items it listed: one
    // that arrived between the scan and Remove (moved to the Trash by the app itself, by this
    // very clean, or written into the cache or log folder) stays where it is for the next scan,
    // and the summary counts what was listed and done, each byte once. A decoy loses nothing.
    void aRowOfManyItemsActsOnlyOnTheItemsItListed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("ticked"); // the rows' titles
        QTest::newRow("the home Trash") << "trash" << QStringList{"Empty the Trash"};
        QTest::newRow("the home Trash, with a cache the same clean trashed")
            << "trash" << QStringList{"big", "Empty the Trash"};
        QTest::newRow("a cache folder") << "cache" << QStringList{"big"};
        QTest::newRow("a log folder") << "logs" << QStringList{"User logs"};
    }
    void aRowOfManyItemsActsOnlyOnTheItemsItListed()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, ticked);
        Fixture f;
        f.roots.trash = trashFolder();
        const QString trash = QDir(f.home.path()).relativeFilePath(trashFolder());
        const QString folder = kind == u"trash"   ? trash
                               : kind == u"cache" ? QStringLiteral("Library/Caches/big")
                                                  : QStringLiteral("Library/Logs");
        f.sized("Library/Caches/big", 6000);
        f.home.write("Library/Caches/small/decoy.txt", "a decoy");
        const QString decoys = f.home.file("Library/Caches/small");
        qint64 listedBytes = 0;
        for (const char *name : {"a.bin", "b.bin"}) {
            const QByteArray bytes(name[0] == 'a' ? 100 * 1024 : 200 * 1024, name[0]);
            listedBytes += bytes.size();
            if (kind == u"trash") {
                (void)moveBytesToTrashNow(
                    QFile::encodeName(f.home.write(QStringLiteral("docs/") + name, bytes)));
            } else {
                f.home.write(folder + u'/' + name, bytes);
            }
        }
        if (kind == u"cache")
            listedBytes += QFileInfo(f.home.file(folder + "/.kb")).size();
        const QMap<QString, QString> decoysBefore = treeState(decoys);
        const SystemJunkRoots roots = f.roots;
        ScanListModel list(Module::System, "A whole-Mac sweep", {},
                           [roots](const ScanOptionsMap &) {
                               return QtConcurrent::run([roots] { return scanSystemJunk(roots); });
                           });
        QVERIFY(QTest::qWaitFor([future = list.scan()] { return future.isFinished(); }, 20000));
        list.selectNone();
        qint64 wholeBytes = 0;
        for (const ScanItem &row : list.items()) {
            if (!ticked.contains(row.title))
                continue;
            list.toggle(row, true);
            if (row.title == u"big" && kind == u"trash")
                wholeBytes = row.bytes; // moved whole by the same clean, and counted so
        }
        QCOMPARE(list.selectedCount(), ticked.size());

        // Between the scan and Remove: an item arrives in what the row listed.
        const QString arrived = folder + "/keep.txt";
        if (kind == u"trash")
            (void)moveBytesToTrashNow(
                QFile::encodeName(f.home.write("docs/keep.txt", "arrived since")));
        else
            f.home.write(arrived, "arrived since");

        QVERIFY(QTest::qWaitFor([future = list.clean()] { return future.isFinished(); }, 20000));
        const QString said = list.status() + u'\n' + list.log().join(u'\n');
        // What this clean moved to the Trash arrived there since the scan as well.
        QCOMPARE(list.status(),
                 "Reclaimed " + formatBytes(listedBytes + wholeBytes) +
                     (wholeBytes > 0
                          ? " · 2 items that arrived since the scan were left for the next scan"
                          : " · 1 item that arrived since the scan was left for the next scan"));
        QFile kept(f.home.file(arrived));
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(said));
        QCOMPARE(kept.readAll(), QByteArray("arrived since"));
        for (const char *name : {"a.bin", "b.bin"})
            QVERIFY2(!QFileInfo::exists(f.home.file(folder + u'/' + name)), qPrintable(said));
        if (kind != u"trash")
            QVERIFY2(QFileInfo::exists(trashFolder() + "/a.bin"), qPrintable(said));
        if (ticked.contains("big") && kind == u"trash")
            QVERIFY2(QFileInfo::exists(trashFolder() + "/big/.kb"), qPrintable(said));
        const QStringList changed = treeDifferences(decoysBefore, treeState(decoys));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // The same for a drive's Trash below the home: an item moved there after the scan stays,
    // with its record, and only the listed one goes.
    void aDrivesTrashKeepsWhatWasTrashedAfterTheScan()
    {
        Fixture f;
        const QString top = f.home.mkdir("usb");
        const QByteArray said = inMountNamespace([&]() -> std::string {
            if (::mount("none", QFile::encodeName(top).constData(), "tmpfs", 0, "mode=0755") != 0)
                return "skip: no drive can be mounted here";
            const QString files = top + "/.Trash-" + QString::number(::getuid()) + "/files";
            f.home.write("usb/decoy/keep.txt", "a decoy");
            try {
                (void)moveBytesToTrashNow(QFile::encodeName(f.home.write("usb/a.bin", "listed")),
                                          TrashPlace::ChosenItem);
            } catch (const TrashError &) {
                return "the move to the drive's Trash failed";
            }
            const QMap<QString, QString> decoys = treeState(top + "/decoy");
            for (const ScanItem &row : scanSystemJunk(f.roots)) {
                if (!emptiesATrash(row.id) || !row.listedDrive)
                    continue;
                try {
                    (void)moveBytesToTrashNow(
                        QFile::encodeName(f.home.write("usb/late.txt", "arrived since")),
                        TrashPlace::ChosenItem);
                } catch (const TrashError &) {
                    return "the late move to the drive's Trash failed";
                }
                const EmptiedTrash done = emptyTrash(row);
                if (!done.refusal.isEmpty())
                    return "refused: " + done.refusal.toStdString();
                if (!treeDifferences(decoys, treeState(top + "/decoy")).isEmpty())
                    return "the decoy changed";
                return QStringLiteral("%1 deleted, %2 bytes, %3 kept; left: %4; records: %5")
                    .arg(done.removal.items)
                    .arg(done.removal.bytes)
                    .arg(done.removal.arrived)
                    .arg(QDir(files).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(','))
                    .arg(QDir(files + "/../info")
                             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                             .join(','))
                    .toStdString();
            }
            return "no row for the drive's Trash";
        });
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(QString::fromUtf8(said),
                 "1 deleted, 6 bytes, 1 kept; left: late.txt; records: late.txt.trashinfo");
    }

    // The drive listed, taken out and mounted again at ~/usb (the same file system: the same
    // device and inodes, only the kernel's mount number is new) is the one listed: its Trash is
    // emptied of what was listed, and a decoy on it stays.
    void theSameDriveMountedAgainIsEmptiedAsListed()
    {
        Fixture f;
        const QByteArray usb = QFile::encodeName(f.home.mkdir("usb"));
        QTemporaryDir elsewhere;
        const QByteArray drive = QFile::encodeName(elsewhere.path());
        const QByteArray said = inMountNamespace([&]() -> std::string {
            if (::mount("none", drive.constData(), "tmpfs", 0, "mode=0755") != 0 ||
                ::mount(drive.constData(), usb.constData(), nullptr, MS_BIND, nullptr) != 0)
                return "skip: no drive can be mounted here";
            f.home.write("usb/decoy/keep.txt", "a decoy");
            try {
                (void)moveBytesToTrashNow(QFile::encodeName(f.home.write("usb/a.txt", "listed")),
                                          TrashPlace::ChosenItem);
            } catch (const TrashError &) {
                return "the move to the drive's Trash failed";
            }
            std::optional<ScanItem> listed;
            for (const ScanItem &row : scanSystemJunk(f.roots)) {
                if (row.listedDrive)
                    listed = row;
            }
            if (!listed)
                return "the drive's Trash was not listed";
            ::umount2(usb.constData(), MNT_DETACH);
            if (::mount(drive.constData(), usb.constData(), nullptr, MS_BIND, nullptr) != 0)
                return "skip: the drive could not be mounted again";
            const QMap<QString, QString> decoys = treeState(elsewhere.path() + "/decoy");
            const QString before = ListedRows::refusal(*listed);
            const EmptiedTrash emptied = emptyTrash(*listed);
            if (!treeDifferences(decoys, treeState(elsewhere.path() + "/decoy")).isEmpty())
                return "the decoy changed";
            return (before + u'|' + emptied.refusal + u'|' +
                    QString::number(emptied.removal.items) + u'|' +
                    QString::number(emptied.removal.arrived))
                .toStdString();
        });
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(QString::fromUtf8(said), QStringLiteral("||1|0"));
    }

    void deepCleanListScansAndCleansFixtureHome()
    {
        Fixture f;
        f.roots.trash = trashFolder();
        f.sized("Library/Caches/big", 6000);
        f.home.write("Library/Logs/app.log", "log");
        f.home.write("Library/Logs/DiagnosticReports/crash.ips", "crash");
        f.aged("Downloads/old.dmg", 60 * 86400);
        const SystemJunkRoots roots = f.roots;
        ScanListModel list(Module::System, "A whole-Mac sweep", {},
                           [roots](const ScanOptionsMap &) {
                               return QtConcurrent::run([roots] { return scanSystemJunk(roots); });
                           });

        QFuture<void> scanning = list.scan();
        QVERIFY(QTest::qWaitFor([&] { return scanning.isFinished(); }, 20000));
        QVERIFY(list.hasScanned() && !list.isBusy());
        QCOMPARE(list.itemCount(), 4);
        QCOMPARE(list.groups(), (QStringList{"Application caches", "Logs & diagnostics",
                                             "Installer leftovers in Downloads"}));
        // The caches and both log rows are ticked; the installer waits for the user.
        QCOMPARE(list.selectedCount(), 3);
        const qint64 cacheBytes = find(list.items(), "big")->bytes;
        const qint64 logBytes = find(list.items(), "User logs")->bytes;

        QFuture<void> cleaning = list.clean();
        QVERIFY(QTest::qWaitFor([&] { return cleaning.isFinished(); }, 20000));
        // The crash reports went to the Trash inside the logs folder: their own row counts as
        // cleaned, with its bytes counted once, in the logs folder's.
        QCOMPARE(list.reclaimedTotal(), cacheBytes + logBytes);
        QCOMPARE(list.status(), "Reclaimed " + formatBytes(cacheBytes + logBytes));
        QStringList left;
        for (const ScanItem &row : list.items())
            left << row.title;
        QCOMPARE(left, (QStringList{"old.dmg"}));
        QVERIFY(QFileInfo::exists(trashFolder() + "/big"));
        QVERIFY(QFileInfo::exists(trashFolder() + "/Logs/DiagnosticReports/crash.ips"));
        QVERIFY(QFileInfo::exists(f.home.file("Downloads/old.dmg")));
    }
};

QTEST_GUILESS_MAIN(TestSystemJunkScanner)
#include "tst_SystemJunkScanner.moc"
