#include "Awaited.h"
#include "ByteSizes.h"
#include "Files.h"
#include "HomeFolder.h"
#include "MountNamespace.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "TrashError.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// What du -sk counts for one file: its allocated 512-byte blocks, in whole kibibytes.
qint64 allocatedBytes(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return (qint64(info.st_blocks) * 512 + 1023) / 1024 * 1024;
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    void parseDiskUsage_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<qint64>("bytes");

        QTest::newRow("kibibytes to bytes") << "12\n" << qint64(12288);
        QTest::newRow("blanks and line breaks around") << " \t8 \n\n" << qint64(8192);
        QTest::newRow("plus sign") << "+3" << qint64(3072);
        QTest::newRow("minus sign: a size is never negative") << "-5" << qint64(0);
        QTest::newRow("minus zero") << "-0" << qint64(0);
        QTest::newRow("nothing") << "" << qint64(0);
        QTest::newRow("only blanks") << "  \n" << qint64(0);
        QTest::newRow("sign without digits") << "+" << qint64(0);
        QTest::newRow("letter") << "12k" << qint64(0);
        QTest::newRow("blank inside") << "1 2" << qint64(0);
        QTest::newRow("two lines") << "4\n8" << qint64(0);
        QTest::newRow("non-ASCII digit") << QStringLiteral("\u0661\u0662") << qint64(0);
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << qint64(0);
        QTest::newRow("fits in 64 bits but not as bytes") << "9223372036854775807" << qint64(0);
        QTest::newRow("largest that fits as bytes")
            << "9007199254740991" << qint64(9007199254740991) * 1024;
    }

    void parseDiskUsage()
    {
        QFETCH(QString, output);
        QFETCH(qint64, bytes);
        QCOMPARE(::parseDiskUsage(output), bytes);
    }

    void diskUsageCommandQuotesThePath()
    {
        QCOMPARE(diskUsageCommand(QStringLiteral("/a/it's here")),
                 QStringLiteral("du -skx -- '/a/it'\\''s here' 2>/dev/null | head -n 1 | cut -f1"));
    }

    // A folder's size is what clearing it frees: a share mounted below it is neither cleared
    // (removals stay on the folder's file system) nor counted.
    void diskUsageLeavesOutWhatIsMountedBelow()
    {
        TempHome home;
        const QString kept = home.write(QStringLiteral("Caches/own"), QByteArray(70000, 'a'));
        const QString share = home.mkdir(QStringLiteral("Caches/share"));
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (::mount("none", QFile::encodeName(share).constData(), "tmpfs", 0, nullptr) != 0)
                return "skip: no tmpfs can be mounted here";
            home.write(QStringLiteral("Caches/share/big"), QByteArray(4 << 20, 'b'));
            return std::to_string(diskUsageBytes(home.file(QStringLiteral("Caches"))));
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        const qint64 measured = answer.toLongLong();
        QVERIFY2(measured >= allocatedBytes(kept) && measured < (1 << 20), answer.constData());
    }

    void diskUsageMeasuresAwkwardPathsAsDuDoes()
    {
        TempHome home;
        const QString oneByte = home.write(QStringLiteral("it's a folder/-one byte"), "x");
        const QString bigger =
            home.write(QStringLiteral("it's a folder/big $(touch pwned)"), QByteArray(70000, 'a'));
        QCOMPARE(diskUsageBytes(oneByte), allocatedBytes(oneByte));
        QVERIFY(diskUsageBytes(oneByte) > 0);
        QCOMPARE(diskUsageBytes(bigger), allocatedBytes(bigger));
        // du's line ends with the path: a line feed in it must not cost the size.
        const QString broken =
            home.write(QStringLiteral("it's a folder/line\nfeed"), QByteArray(70000, 'b'));
        QVERIFY(allocatedBytes(broken) > 0);
        QCOMPARE(diskUsageBytes(broken), allocatedBytes(broken));
        const qint64 folder = diskUsageBytes(home.file(QStringLiteral("it's a folder")));
        QVERIFY(folder >= allocatedBytes(oneByte) + allocatedBytes(bigger));
        QVERIFY(!QFile::exists(home.file(QStringLiteral("pwned"))));
    }

    void diskUsageOfAMissingPathStartsNothing()
    {
        TempHome home;
        const QString marker = home.file(QStringLiteral("du-ran"));
        home.installScript(QStringLiteral("du"),
                           "#!/bin/sh\ntouch " + QFile::encodeName(marker) + "\necho 7\n");
        QCOMPARE(diskUsageBytes(home.file(QStringLiteral("missing"))), qint64(0));
        QCOMPARE(diskUsageBytes(QString()), qint64(0));
        QVERIFY(!QFile::exists(marker));
        // The stand-in is the one the runner finds, so the check above means something.
        const QString present = home.write(QStringLiteral("present"), "x");
        QCOMPARE(diskUsageBytes(present), qint64(7 * 1024));
        QVERIFY(QFile::exists(marker));
    }

    // du counts a folder's own blocks, so on Linux an empty cache folder would measure 4 KB
    // and show as a row to clean: a folder with nothing in it measures nothing.
    void diskUsageOfFoldersWithoutFiles_data()
    {
        QTest::addColumn<QStringList>("files"); // made inside the measured folder
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("measured");
        QTest::newRow("empty folder") << QStringList{} << QStringList{} << false;
        QTest::newRow("only empty folders")
            << QStringList{} << QStringList{"a", "a/b", "c"} << false;
        QTest::newRow("a file deep down") << QStringList{"a/b/file"} << QStringList{"a/b"} << true;
        QTest::newRow("an empty file") << QStringList{"empty"} << QStringList{} << true;
    }

    void diskUsageOfFoldersWithoutFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(bool, measured);
        TempHome home;
        home.installScript(QStringLiteral("du"), "#!/bin/sh\necho 4\n");
        const QString root = home.mkdir(QStringLiteral("Caches/app"));
        for (const QString &folder : folders)
            home.mkdir(QStringLiteral("Caches/app/") + folder);
        for (const QString &file : files)
            home.write(QStringLiteral("Caches/app/") + file, QByteArray());
        QCOMPARE(diskUsageBytes(root), measured ? qint64(4096) : qint64(0));
    }

    void diskUsageOfNonNumericOutputIsZero()
    {
        TempHome home;
        home.installScript(QStringLiteral("du"), "#!/bin/sh\necho 'du: cannot read'\n");
        QCOMPARE(diskUsageBytes(home.write(QStringLiteral("f"), "x")), qint64(0));
    }

    void lastLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fromStart");
        QTest::addColumn<QString>("lines");
        QTest::newRow("last two") << QByteArray("a\nb\nc\n") << 2 << true << "b\nc\n";
        QTest::newRow("no final line feed") << QByteArray("a\nb\nc") << 2 << true << "b\nc";
        QTest::newRow("fewer than asked") << QByteArray("a\nb\n") << 5 << true << "a\nb\n";
        QTest::newRow("empty lines count") << QByteArray("a\n\n\nb\n") << 2 << true << "\nb\n";
        QTest::newRow("a tail's partial first line goes")
            << QByteArray("rtial\nb\nc\n") << 5 << false << "b\nc\n";
        QTest::newRow("unless it is all there is") << QByteArray("xxxx") << 5 << false << "xxxx";
        QTest::newRow("nothing") << QByteArray() << 3 << true << "";
        QTest::newRow("invalid UTF-8")
            << QByteArray("a\xff\n") << 1 << true << QStringLiteral("a\uFFFD\n");
    }

    void lastLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(bool, fromStart);
        QFETCH(QString, lines);
        QCOMPARE(::lastLines(bytes, count, fromStart), lines);
    }

    // Only regular files are read, however they are named, and never more than asked.
    void readFileTail()
    {
        TempHome home;
        const QString pipe = home.file(QStringLiteral("app.log"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(!::readFileTail(pipe, 100));
        QCOMPARE(emptyRegularFile(pipe), Emptying::NotRegular);
        QVERIFY(!::readFileTail(home.path(), 100));
        QVERIFY(!::readFileTail(home.file(QStringLiteral("missing")), 100));

        // A gigabyte without a line break, as sparse as it comes.
        const QString huge = home.writeSparse(QStringLiteral("huge.log"), qint64(1) << 30);
        bool fromStart = true;
        const auto tail = ::readFileTail(huge, 4096, &fromStart);
        QVERIFY(tail);
        QCOMPARE(tail->size(), 4096);
        QVERIFY(!fromStart);

        const QString small = home.write(QStringLiteral("small.log"), "one\ntwo\n");
        QCOMPARE(::readFileTail(small, 4096, &fromStart), std::optional<QByteArray>("one\ntwo\n"));
        QVERIFY(fromStart);
        QCOMPARE(emptyRegularFile(small), Emptying::Emptied);
        QCOMPARE(QFileInfo(small).size(), 0);
    }

    // A file is read into a buffer of what it holds, whatever bound it is read under (each
    // plist read once made one of its bound, 128 MiB, which cost a millisecond a read and ran
    // the sanitizers' builds to a crawl). A whole read past the bound reads nothing; a tail
    // read takes the tail.
    void readsTakeBuffersOfWhatTheFileHolds_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("bound");
        const qint64 large = qint64(128) << 20;
        QTest::newRow("empty") << qint64(0) << large;
        QTest::newRow("a kilobyte") << qint64(1000) << large;
        QTest::newRow("a megabyte and a bit") << (qint64(1) << 20) + 3 << large;
        QTest::newRow("at the bound") << qint64(4096) << qint64(4096);
        QTest::newRow("past the bound") << qint64(70000) << qint64(4096);
    }

    void readsTakeBuffersOfWhatTheFileHolds()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, bound);
        TempHome home;
        QByteArray content(qsizetype(size), Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char('a' + i % 26);
        const QString path = home.write(QStringLiteral("file.plist"), content);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Room for a terminating NUL and the allocator's rounding, never for the bound.
        const qint64 slack = 64;

        const auto whole = readWholeFile(file.handle(), bound);
        QCOMPARE(whole.has_value(), size <= bound);
        if (whole) {
            QCOMPARE(*whole, content);
            QVERIFY2(whole->capacity() <= size + slack,
                     qPrintable(QString::number(whole->capacity())));
        }
        const auto tail = ::readFileTail(path, bound);
        QVERIFY(tail);
        QCOMPARE(*tail, content.right(qsizetype(std::min(size, bound))));
        QVERIFY2(tail->capacity() <= std::min(size, bound) + slack,
                 qPrintable(QString::number(tail->capacity())));
    }

    // Emptying a file empties that file only: never what a link at its name leads to, never a
    // file that other names share.
    void emptyingTouchesOnlyTheFileNamed()
    {
        TempHome home;
        const QString decoy = home.write(QStringLiteral("Documents/decoy.txt"), "keep me\n");
        const QString link = home.file(QStringLiteral(".bash_history"));
        QVERIFY(QFile::link(decoy, link));
        QCOMPARE(emptyRegularFile(link), Emptying::Link);
        const QString shared = home.file(QStringLiteral(".zsh_history"));
        QCOMPARE(
            ::link(QFile::encodeName(decoy).constData(), QFile::encodeName(shared).constData()), 0);
        QCOMPARE(emptyRegularFile(shared), Emptying::OtherNames);
        QCOMPARE(emptyRegularFile(home.file(QStringLiteral("missing"))), Emptying::Missing);
        QCOMPARE(emptyRegularFile(home.path()), Emptying::NotRegular);
        QCOMPARE(*TempHome::readNative(QFile::encodeName(decoy)), QByteArray("keep me\n"));
    }

    void lastUsedLabel_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("label");

        constexpr qint64 day = 86400;
        QTest::newRow("23 hours ago") << 23 * 3600LL << "used today";
        QTest::newRow("in the future") << -5 * day << "used today";
        QTest::newRow("one day") << day + 60 << "used 1 d ago";
        QTest::newRow("29 days 23 hours") << 29 * day + 23 * 3600 << "used 29 d ago";
        QTest::newRow("30 days") << 30 * day + 60 << "used 1 mo ago";
        QTest::newRow("45 days") << 45 * day << "used 1 mo ago";
        QTest::newRow("364 days") << 364 * day + 60 << "used 12 mo ago";
        QTest::newRow("365 days") << 365 * day + 60 << "used 1 y ago";
        QTest::newRow("800 days") << 800 * day << "used 2 y ago";
    }

    void lastUsedLabel()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, label);
        const QDateTime date = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
        QCOMPARE(::lastUsedLabel(date), label);
        QCOMPARE(::lastUsedLabel(date.toLocalTime()), label);
    }

    void lastUsedLabelWithoutADate()
    {
        QCOMPARE(::lastUsedLabel(std::nullopt), QString());
        QCOMPARE(::lastUsedLabel(QDateTime()), QString());
    }

    void modificationDateOfTheItemItself()
    {
        TempHome home;
        const QString file = home.write(QStringLiteral("file"), "x");
        const QDateTime past(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(past, QFileDevice::FileModificationTime));
        }
        QCOMPARE(modificationDate(file), std::optional<QDateTime>(past));

        // A link is dated by itself, not by what it points to; a dangling one still has a date.
        const QString link = home.file(QStringLiteral("link"));
        QVERIFY(QFile::link(file, link));
        const auto linkDate = modificationDate(link);
        QVERIFY(linkDate);
        QVERIFY(*linkDate > past);
        QFile::remove(file);
        QVERIFY(modificationDate(link));

        QCOMPARE(modificationDate(file), std::nullopt);
        QCOMPARE(modificationDate(QString()), std::nullopt);
    }

    void prettyPath_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("shown");

        QTest::newRow("project") << "/Documents/GitHub/app/src"
                                 << "app/src";
        QTest::newRow("inside home") << "/Desktop/a.txt"
                                     << "~/Desktop/a.txt";
        QTest::newRow("projects folder itself") << "/Documents/GitHub"
                                                << "~/Documents/GitHub";
        QTest::newRow("home itself") << ""
                                     << "";
        QTest::newRow("sibling sharing the prefix") << "-other/x"
                                                    << "";
    }

    void prettyPath()
    {
        QFETCH(QString, relative);
        QFETCH(QString, shown);
        TempHome home;
        const QString path = homeFolder() + relative;
        QCOMPARE(::prettyPath(path), shown.isEmpty() ? path : shown);
        QCOMPARE(::prettyPath(QStringLiteral("/Applications/Safari.app")),
                 QStringLiteral("/Applications/Safari.app"));
    }

    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("zero with a digit") << qint64(0) << "0 bytes";
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(999) << "999 bytes";
        QTest::newRow("one kilobyte") << qint64(1000) << "1 KB";
        QTest::newRow("kilobytes are whole") << qint64(12345) << "12 KB";
        QTest::newRow("kilobytes round") << qint64(1500) << "2 KB";
        QTest::newRow("rounds up into megabytes") << qint64(999999) << "1 MB";
        QTest::newRow("whole megabyte drops the decimal") << qint64(1000000) << "1 MB";
        QTest::newRow("megabytes with one decimal") << qint64(1234567) << "1.2 MB";
        QTest::newRow("gigabytes with two decimals") << qint64(3450000000) << "3.45 GB";
        QTest::newRow("trailing zero dropped") << qint64(1200000000) << "1.2 GB";
        QTest::newRow("terabytes") << qint64(2340000000000) << "2.34 TB";
        QTest::newRow("negative") << qint64(-12000) << "-12 KB";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9.22 EB";
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9.22 EB";
    }

    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(::formatBytes(bytes), text);
        QCOMPARE(sharedByteFormatter().string(bytes), text);
        QCOMPARE(&sharedByteFormatter(), &sharedByteFormatter());
    }

    // Two sizes set against each other are written so that they read apart: rounded where the
    // rounded figures differ, else in exact bytes with their thousands grouped.
    void sizesApart_data()
    {
        QTest::addColumn<qint64>("one");
        QTest::addColumn<qint64>("other");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("difference");
        QTest::newRow("same rounded figure") << qint64(40'960) << qint64(40'849) << "40,960 bytes"
                                             << "40,849 bytes"
                                             << "111 bytes";
        QTest::newRow("apart when rounded")
            << qint64(34'359'738'368) << qint64(1'200'000) << "34.36 GB"
            << "1.2 MB"
            << "34.36 GB";
        QTest::newRow("below a kilobyte") << qint64(48) << qint64(15) << "48 bytes"
                                          << "15 bytes"
                                          << "33 bytes";
        QTest::newRow("equal") << qint64(5'000) << qint64(5'000) << "5 KB"
                               << "5 KB"
                               << "0 bytes";
        QTest::newRow("one byte apart, millions")
            << qint64(1'234'567) << qint64(1'234'568) << "1,234,567 bytes"
            << "1,234,568 bytes"
            << "1 byte";
    }

    void sizesApart()
    {
        QFETCH(qint64, one);
        QFETCH(qint64, other);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, difference);
        QCOMPARE(ByteSizes::apart(one, other), std::pair(first, second));
        QCOMPARE(ByteSizes::difference(one, other), difference);
        QCOMPARE(ByteSizes::difference(other, one), difference);
    }

    // An item on another drive goes to that drive's own Trash folder, which whoever owns the
    // drive made: a link there would take it into any folder of theirs, so it stays put. The
    // record beside it names it below the drive's top, percent-encoded ("%" as "%25"), so a
    // name holding "%41" is not read as one holding "A".
    // (First of the Trash tests: the child process it forks must not inherit busy workers.)
    void moveToTrashOnAnotherDriveNeverThroughALink_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("moved");
        QTest::newRow("a Trash folder of its own") << "real" << true;
        QTest::newRow("the user's Trash folder a link") << "linked" << false;
        QTest::newRow("its files folder a link") << "linked files" << false;
        QTest::newRow("the shared Trash's user folder a link") << "linked shared" << false;
    }
    void moveToTrashOnAnotherDriveNeverThroughALink()
    {
        QFETCH(QString, layout);
        QFETCH(bool, moved);
        TempHome home;
        const QString drive = home.mkdir(QStringLiteral("drive"));
        QTemporaryDir otherDrive;
        const auto put = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        const auto onTheDrive = [&]() -> QString {
            if (::mount("trash-test", QFile::encodeName(drive).constData(), "tmpfs", 0,
                        "mode=0777,size=1m") != 0)
                return QStringLiteral("skip: no drive can be mounted here");
            const QString item = drive + QStringLiteral("/re port%41.txt");
            const QString elsewhere = drive + QStringLiteral("/theirs");
            const QString own = drive + QStringLiteral("/.Trash-0");
            QDir().mkpath(elsewhere + QStringLiteral("/files"));
            if (!put(item, "mine") || !put(elsewhere + QStringLiteral("/decoy"), "decoy"))
                return QStringLiteral("fail: the drive can't be written");
            if (layout == QLatin1String("linked")) {
                QFile::link(elsewhere, own);
            } else if (layout == QLatin1String("linked files")) {
                QDir().mkpath(own + QStringLiteral("/info"));
                QFile::link(elsewhere + QStringLiteral("/files"), own + QStringLiteral("/files"));
            } else if (layout == QLatin1String("linked shared")) {
                QDir().mkpath(drive + QStringLiteral("/.Trash"));
                ::chmod(QFile::encodeName(drive + "/.Trash").constData(), 01777);
                QFile::link(elsewhere, drive + QStringLiteral("/.Trash/0"));
            }
            const QString message = failureOf<TrashError>(moveToTrash(item));
            // A move by an item's bytes says where it went: a drive's own Trash, where its space
            // stays taken until that Trash is emptied. (Outside the home folder, as drives are
            // mounted: one mounted inside it is no folder of the home's.)
            QString went = QStringLiteral("not moved");
            const QString second = otherDrive.filePath(QStringLiteral("second.txt"));
            if (::mount("trash-test", QFile::encodeName(otherDrive.path()).constData(), "tmpfs", 0,
                        "mode=0777,size=1m") == 0 &&
                put(second, "2")) {
                // On this thread: the forked child has no workers of the test's pool.
                try {
                    went =
                        moveBytesToTrashNow(QFile::encodeName(second)) == TrashedInto::VolumeTrash
                            ? QStringLiteral("its drive's")
                            : QStringLiteral("home");
                } catch (const TrashError &e) {
                    went = e.message();
                }
            }
            const QStringList there =
                QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) +
                QDir(elsewhere + "/files")
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            QFile record(own + QStringLiteral("/info/re port%41.txt.trashinfo"));
            QString recorded = QStringLiteral("no record");
            if (record.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : record.readAll().split('\n')) {
                    if (line.startsWith("Path="))
                        recorded = QString::fromUtf8(line);
                }
            }
            return QStringLiteral("%1|%2|%3|%4|%5|%6")
                .arg(QFileInfo::exists(item) ? "stayed" : "gone",
                     QFileInfo::exists(own + QStringLiteral("/files/re port%41.txt"))
                         ? "in its Trash"
                         : "not in its Trash",
                     there.join(u','), message.isEmpty() ? "no message" : "a message", recorded,
                     went);
        };
        const QString answer = QString::fromUtf8(
            inMountNamespace([&onTheDrive] { return onTheDrive().toStdString(); }));
        if (answer.startsWith(QLatin1String("skip: ")))
            QSKIP(qPrintable(answer));
        const QString expected =
            moved ? QStringLiteral("gone|in its Trash|decoy,files|no message|"
                                   "Path=re%20port%2541.txt|its drive's")
                  : QStringLiteral("stayed|not in its Trash|decoy,files|a message|no record|"
                                   "its drive's");
        QCOMPARE(answer, expected);
    }

    // An item the user chose on a file system mounted below the home folder (a drive at ~/usb,
    // a Documents folder that is a partition of its own) goes to that file system's own Trash:
    // "<top>/.Trash/<uid>" when "<top>/.Trash" is a real sticky folder, else
    // "<top>/.Trash-<uid>", its record naming it below the top. A folder a tool clears that
    // turns out to be a mount is still refused, and a Trash folder that is a link is never
    // followed. A decoy beside the Trash stays as it was.
    void anItemOnAMountBelowTheHomeGoesToThatDrivesTrash_data()
    {
        QTest::addColumn<QString>("mounted"); // the folder below the home that is a drive
        QTest::addColumn<QString>("item");    // below the home
        QTest::addColumn<QString>("layout");  // what the drive's top holds beforehand
        QTest::addColumn<bool>("chosen");     // else from a tool's folder
        QTest::addColumn<QString>("answer");  // went|where it is|its record's path|message
        const QString uid = QString::number(::getuid());
        QTest::newRow("a drive at ~/usb, a file at its top")
            << "usb"
            << "usb/report.txt"
            << "" << true << "its drive's|.Trash-" + uid + "/files/report.txt|Path=report.txt|";
        QTest::newRow("Documents a partition of its own, a file deep inside")
            << "Documents"
            << "Documents/sub/caf\xc3\xa9 1.txt"
            << "" << true
            << "its drive's|.Trash-" + uid + "/files/caf\xc3\xa9 1.txt|Path=sub/caf%C3%A9%201.txt|";
        QTest::newRow("a shared sticky Trash at its top")
            << "usb"
            << "usb/report.txt"
            << "sticky" << true
            << "its drive's|.Trash/" + uid + "/files/report.txt|Path=report.txt|";
        QTest::newRow("a shared Trash without the sticky bit is not used")
            << "usb"
            << "usb/report.txt"
            << "not sticky" << true
            << "its drive's|.Trash-" + uid + "/files/report.txt|Path=report.txt|";
        QTest::newRow("a folder a tool clears is still refused when it is a mount")
            << "usb"
            << "usb/report.txt"
            << "" << false
            << "stayed|||“~/usb” is another file system mounted there, so it was left where "
               "it is.";
        QTest::newRow("its Trash open to everyone")
            << "usb"
            << "usb/report.txt"
            << "loose" << true
            << "stayed|||“~/usb/.Trash-" + uid +
                   "” is open to others, so the item was left where it is.";
        QTest::newRow("its Trash others may read, not write: used")
            << "usb"
            << "usb/report.txt"
            << "readable" << true
            << "its drive's|.Trash-" + uid + "/files/report.txt|Path=report.txt|";
        QTest::newRow("its Trash made by someone else")
            << "usb"
            << "usb/report.txt"
            << "theirs" << true
            << "stayed|||“~/usb/.Trash-" + uid +
                   "” belongs to someone else, so the item was left where it is.";
        QTest::newRow("its Trash in the shared one made by someone else")
            << "usb"
            << "usb/report.txt"
            << "sticky, theirs" << true
            << "stayed|||“~/usb/.Trash/" + uid +
                   "” belongs to someone else, so the item was left where it is.";
        QTest::newRow("its Trash a link elsewhere")
            << "usb"
            << "usb/report.txt"
            << "linked" << true
            << "stayed|||“~/usb/.Trash-" + uid +
                   "” is a link to “~/usb/elsewhere”, not a real folder, so the item was left "
                   "where it is.";
    }
    void anItemOnAMountBelowTheHomeGoesToThatDrivesTrash()
    {
        QFETCH(QString, mounted);
        QFETCH(QString, item);
        QFETCH(QString, layout);
        QFETCH(bool, chosen);
        QFETCH(QString, answer);
        TempHome home;
        const QString top = home.mkdir(mounted);
        home.write(QStringLiteral("decoy/keep.txt"), "keep");
        const QByteArray path = QFile::encodeName(home.file(item));
        const QString uid = QString::number(::getuid());
        const QByteArray said = inMountNamespace([&]() -> std::string {
            if (::mount("none", QFile::encodeName(top).constData(), "tmpfs", 0, "mode=0777") != 0)
                return "skip: no drive can be mounted here";
            home.write(item, "mine");
            home.write(mounted + QStringLiteral("/elsewhere/theirs.txt"), "theirs");
            if (layout == u"sticky" || layout == u"not sticky") {
                QDir().mkpath(top + QStringLiteral("/.Trash"));
                ::chmod(QFile::encodeName(top + "/.Trash").constData(),
                        layout == u"sticky" ? 01777 : 0777);
            } else if (layout == u"linked") {
                QFile::link(top + QStringLiteral("/elsewhere"), top + "/.Trash-" + uid);
            } else if (layout == u"loose" || layout == u"theirs" || layout == u"readable") {
                // Made before, with its folders, as another account or a careless tool would.
                const QString trash = top + "/.Trash-" + uid;
                QDir().mkpath(trash + QStringLiteral("/files"));
                QDir().mkpath(trash + QStringLiteral("/info"));
                ::chmod(QFile::encodeName(trash).constData(), layout == u"loose"      ? 0777
                                                              : layout == u"readable" ? 0755
                                                                                      : 0700);
                if (layout == u"theirs" &&
                    ::chown(QFile::encodeName(trash).constData(), ::getuid() + 4242, -1) != 0)
                    return "skip: a folder of another account can't be made here";
            } else if (layout == u"sticky, theirs") {
                const QString trash = top + "/.Trash/" + uid;
                QDir().mkpath(trash + QStringLiteral("/files"));
                QDir().mkpath(trash + QStringLiteral("/info"));
                ::chmod(QFile::encodeName(top + "/.Trash").constData(), 01777);
                ::chmod(QFile::encodeName(trash).constData(), 0700);
                if (::chown(QFile::encodeName(trash).constData(), ::getuid() + 4242, -1) != 0)
                    return "skip: a folder of another account can't be made here";
            }
            const QMap<QString, QString> decoys[] = {treeState(home.file(QStringLiteral("decoy"))),
                                                     treeState(top + QStringLiteral("/elsewhere"))};
            QString went;
            try {
                went = moveBytesToTrashNow(path, chosen ? TrashPlace::ChosenItem
                                                        : TrashPlace::ToolFolder) ==
                               TrashedInto::VolumeTrash
                           ? QStringLiteral("its drive's")
                           : QStringLiteral("home");
            } catch (const TrashError &e) {
                went = QStringLiteral("stayed|||") + e.message();
            }
            if (!QFile::exists(QFile::decodeName(path)) == went.startsWith(u"stayed"))
                return "the item is where the answer says it is not";
            if (!treeDifferences(decoys[0], treeState(home.file(QStringLiteral("decoy"))))
                     .isEmpty() ||
                !treeDifferences(decoys[1], treeState(top + QStringLiteral("/elsewhere")))
                     .isEmpty())
                return "a decoy changed";
            if (went.startsWith(u"stayed"))
                return went.toStdString();
            // Where it went, below the drive's top, and what its record says.
            const QString name = QFileInfo(home.file(item)).fileName();
            QString where;
            QString recorded;
            for (const QString &trash : {".Trash-" + uid, ".Trash/" + uid}) {
                if (QFile::exists(top + u'/' + trash + QStringLiteral("/files/") + name))
                    where = trash + QStringLiteral("/files/") + name;
                const QStringList record =
                    home.lines(mounted + u'/' + trash + "/info/" + name + ".trashinfo");
                for (const QString &line : record) {
                    if (line.startsWith(u"Path="))
                        recorded = line;
                }
            }
            return (went + u'|' + where + u'|' + recorded + u'|').toStdString();
        });
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(QString::fromUtf8(said), answer);
    }

    // A move of an item a list listed minutes before acts only on the item the list saw at its
    // path. Whatever stands there by the time of the move instead (another folder, a link to
    // the one listed, something where the list saw nothing, a drive mounted there, another
    // folder bound there, the one listed bound over itself) is refused and named, never
    // opened as the path; neither it, the one listed (wherever it is now) nor a decoy beside
    // them changes. The one listed, still there, goes, also through a linked folder the user
    // browsed into; the one listed gone since says so, and what to do.
    void aListedMoveActsOnlyOnWhatWasListed_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("answer"); // "moved", or the move's message
        const QString refused = QStringLiteral(
            "“~/Stuff/Album” is not the one listed: another stands there now; scan again.");
        const int tool = int(TrashPlace::ToolFolder);
        const int chosen = int(TrashPlace::ChosenItem);
        QTest::newRow("the one listed, still there") << "same" << tool << "moved";
        QTest::newRow("the one listed, its folder browsed into through a link")
            << "browsed through a link" << int(TrashPlace::BrowsedItem) << "moved";
        QTest::newRow("another folder put in its place") << "another" << chosen << refused;
        QTest::newRow("a link to the one listed put in its place") << "link" << tool << refused;
        QTest::newRow("something where the list saw nothing")
            << "nothing listed" << tool << refused;
        QTest::newRow("nothing there any more")
            << "gone" << tool
            << "“~/Stuff/Album” was moved or deleted since the scan; scan again.";
        QTest::newRow("a drive mounted in its place") << "drive" << chosen << refused;
        QTest::newRow("another folder bound in its place") << "bind another" << chosen << refused;
        QTest::newRow("the one listed bound over itself") << "bind itself" << chosen << refused;
    }
    void aListedMoveActsOnlyOnWhatWasListed()
    {
        QFETCH(QString, now);
        QFETCH(int, place);
        QFETCH(QString, answer);
        TempHome home;
        home.write("Stuff/Album/a.jpg", "the listed picture");
        home.write("Stuff/beside.txt", "a decoy beside it");
        home.write("Other/theirs.txt", "another folder's");
        QString item = home.file("Stuff/Album");
        if (now == u"browsed through a link") {
            QVERIFY(QFile::link(home.file("Stuff"), home.file("Linked")));
            item = home.file("Linked/Album");
        }
        const QByteArray path = QFile::encodeName(item);
        const bool mounts = now == u"drive" || now.startsWith(u"bind");
        const auto run = [&]() -> std::string {
            const std::optional<ListedItem::Identity> listed =
                now == u"nothing listed" ? std::nullopt : ListedItem::ofPath(path);
            if (now != u"nothing listed" && !listed)
                return "the item was not seen";
            const QByteArray album = QFile::encodeName(home.file("Stuff/Album"));
            const QByteArray aside = QFile::encodeName(home.file("Stuff/Album.listed"));
            if (now == u"another") {
                ::rename(album.constData(), aside.constData());
                home.write("Stuff/Album/b.jpg", "another picture");
            } else if (now == u"link") {
                ::rename(album.constData(), aside.constData());
                if (::symlink(aside.constData(), album.constData()) != 0)
                    return "no link could be made";
            } else if (now == u"gone") {
                ::rename(album.constData(), aside.constData());
            } else if (now == u"drive") {
                if (::mount("none", album.constData(), "tmpfs", 0, "mode=0755") != 0)
                    return "skip: no drive can be mounted here";
                home.write("Stuff/Album/on the drive.jpg", "the drive's");
            } else if (now == u"bind another" || now == u"bind itself") {
                const QByteArray shown =
                    now == u"bind itself" ? album : QFile::encodeName(home.file("Other"));
                if (::mount(shown.constData(), album.constData(), nullptr, MS_BIND, nullptr) != 0)
                    return "skip: no bind mount can be made here";
            }
            // The Trash may be made ready for a move that then finds nothing to move.
            const QStringList trash{QStringLiteral(".local")};
            const QMap<QString, QString> before = treeState(home.path(), trash);
            QString said = QStringLiteral("moved");
            try {
                (void)moveListedToTrashNow(path, listed, TrashPlace(place));
            } catch (const TrashError &error) {
                said = error.message();
            }
            if (said != u"moved") {
                const QStringList changed =
                    treeDifferences(before, treeState(home.path(), trash)) +
                    QDir(trashFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
                if (!changed.isEmpty())
                    return "refused, yet changed: " + changed.join(u' ').toStdString();
            } else if (QFileInfo::exists(item) ||
                       QFile(trashFolder() + "/Album/a.jpg").size() != 18 ||
                       !QFileInfo::exists(home.file("Stuff/beside.txt"))) {
                return "not moved as listed";
            }
            return said.toStdString();
        };
        const QByteArray said = mounts ? inMountNamespace(run) : QByteArray::fromStdString(run());
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(QString::fromUtf8(said), answer);
    }

    void moveToTrashPutsTheFileInTheTrashFolder()
    {
        TempHome home;
        const QString file = home.write(QStringLiteral("Documents/it's old.txt"), "bytes");
        QFuture<void> future = moveToTrash(file);
        future.waitForFinished();
        QVERIFY(!QFile::exists(file));
        QCOMPARE(trashFolder(), home.file(QStringLiteral(".local/share/Trash/files")));
        const QStringList trashed = QDir(trashFolder()).entryList(QDir::Files);
        QCOMPARE(trashed, QStringList{QStringLiteral("it's old.txt")});
    }

    void moveToTrashWithoutAUsableDataFolderMovesNothing()
    {
        TempHome home;
        const QString file = home.write(QStringLiteral("keep.txt"), "bytes");
        home.write(QStringLiteral("blocker"), "a file where a folder should be");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.file(QStringLiteral("blocker/share"))));
        const QString message = failureOf<TrashError>(moveToTrash(file));
        QVERIFY(!message.isEmpty());
        QVERIFY(QFile::exists(file));
    }

    void moveToTrashWhereNoTrashCanBeMadeMovesNothing_data()
    {
        QTest::addColumn<QString>("blocker"); // what stands in the data folder's way
        QTest::newRow("a file named Trash") << "file Trash";
        QTest::newRow("a dangling link named Trash") << "dangling Trash";
        QTest::newRow("a file named Trash/files") << "file Trash/files";
        QTest::newRow("a data folder we may not write") << "read-only";
    }

    void moveToTrashWhereNoTrashCanBeMadeMovesNothing()
    {
        // The data folder exists, so Qt would go ahead, fail to make its Trash and move the
        // item into "files" of the current folder, reporting success.
        QFETCH(QString, blocker);
        if (blocker == QLatin1String("read-only") && ::geteuid() == 0)
            QSKIP("permissions don't bind the superuser");
        TempHome home;
        const QString data = home.mkdir(QStringLiteral(".local/share"));
        const QString file = home.write(QStringLiteral("keep.txt"), "bytes");
        if (blocker == QLatin1String("file Trash")) {
            home.write(QStringLiteral(".local/share/Trash"), "not a folder");
        } else if (blocker == QLatin1String("dangling Trash")) {
            QVERIFY(QFile::link(home.file(QStringLiteral("nowhere")), data + "/Trash"));
        } else if (blocker == QLatin1String("file Trash/files")) {
            home.write(QStringLiteral(".local/share/Trash/files"), "not a folder");
        } else {
            QVERIFY(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        QTemporaryDir elsewhere;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        const QString message = failureOf<TrashError>(moveToTrash(file));
        QDir::setCurrent(before);
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        QVERIFY2(!message.isEmpty(), "reported as moved");
        QVERIFY(QFile::exists(file));
        QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("files"))));
    }

    void moveToTrashFailsWithTheFileSystemsMessage()
    {
        TempHome home;
        const QString message =
            failureOf<TrashError>(moveToTrash(home.file(QStringLiteral("missing"))));
        QVERIFY2(!message.isEmpty(), "no TrashError for a missing file");
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_Files.moc"
