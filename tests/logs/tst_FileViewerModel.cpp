#include "Files.h"
#include "InspectorModel.h"
#include "Shell.h"
#include "SystemRoot.h"
#include "TempHome.h"
#include "TestHeif.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList names(const QList<InspectorEntry> &entries)
{
    QStringList list;
    for (const InspectorEntry &entry : entries)
        list << entry.name();
    return list;
}

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
}

void makeDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE visits (id INTEGER, url TEXT);"
                 "INSERT INTO visits VALUES (1, 'https://example.org'), (2, 'line one\nline two');"
                 "CREATE TABLE alpha (x TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

QByteArray imageBytes(const char *format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Selects a file and waits for its preview.
bool previewOf(InspectorModel &model, const QString &path)
{
    model.open(QFileInfo(path).absolutePath());
    if (!QTest::qWaitFor([&] { return !model.isBusy(); }, 10000))
        return false;
    QSignalSpy previews(&model, &InspectorModel::previewChanged);
    model.selectPath(path);
    // A quick preview may land before selectPath returns.
    return !previews.isEmpty() || previews.wait(10000);
}

InspectorEntry fileEntry(const QString &path, qint64 bytes, std::optional<QDateTime> modified = {})
{
    InspectorEntry entry;
    entry.path = path;
    entry.bytes = bytes;
    entry.modified = modified;
    return entry;
}

} // namespace

class TestInspectorModel : public QObject
{
    Q_OBJECT

private slots:
    void startsAtTheFirstRoot()
    {
        TempHome home;
        InspectorModel model;
        QCOMPARE(model.currentPath(), home.path() + "/Library/Logs");
        QVERIFY(model.entries().isEmpty());
        QCOMPARE(model.previewKind(), InspectorModel::PreviewKind::None);
        QVERIFY(model.status().isEmpty());
        QVERIFY(!model.isBusy());
        QCOMPARE(InspectorModel::roots().size(), 8);
        QCOMPARE(InspectorModel::roots().at(3).path, systemRootPath(QStringLiteral("/var/log")));
        QVERIFY(!model.canGoUp());
    }

    void listsFoldersFirstThenByName()
    {
        TempHome home;
        const QString dir = home.mkdir("tree");
        home.write("tree/Banana.log", "b");
        home.write("tree/apple.txt", "aa");
        home.write("tree/.hidden", "h");
        home.write("tree/Zeta/inner.txt", "z");
        home.mkdir("tree/alpha");
        home.write("target.txt", "0123456789");
        QFile::link(home.path() + "/Zeta-target", dir + "/broken-link");
        QFile::link(dir + "/Zeta", dir + "/linked-folder");
        QFile::link(home.file("target.txt"), dir + "/linked-file");
        home.mkdir("tree/locked");
        QFile::setPermissions(dir + "/locked", QFileDevice::Permissions());

        const QList<InspectorEntry> entries = InspectorModel::listFolder(dir);
        QCOMPARE(names(entries),
                 (QStringList{"alpha", "linked-folder", "locked", "Zeta", ".hidden", "apple.txt",
                              "Banana.log", "broken-link", "linked-file"}));
        QVERIFY(entries.at(1).isDir);
        QCOMPARE(entries.at(0).bytes, 0);
        QCOMPARE(entries.at(5).bytes, 2);
        QVERIFY(entries.at(5).modified.has_value());
        QVERIFY(!entries.at(7).isDir); // a link to nothing is no folder
        // A link's own size, not its target's.
        QCOMPARE(entries.at(8).bytes, qint64(home.file("target.txt").toUtf8().size()));

        InspectorModel model;
        QVERIFY(waitFor((model.setCurrentPath(dir + "/locked"), model.load())));
        if (::geteuid() != 0)
            QCOMPARE(model.status(), QString("0 items"));
        QFile::setPermissions(dir + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
    }

    void listingStatusAndMissingFolders_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("status");
        QTest::newRow("a file") << "one/file.txt"
                                << "0 items";
        QTest::newRow("missing folder") << "nowhere"
                                        << "0 items";
        QTest::newRow("one item, no singular") << "one"
                                               << "1 item";
    }

    void listingStatusAndMissingFolders()
    {
        QFETCH(QString, relative);
        QFETCH(QString, status);
        TempHome home;
        home.write("one/file.txt", "x");
        InspectorModel model;
        model.open(home.file(relative));
        QTRY_VERIFY(!model.isBusy());
        QCOMPARE(model.status(), status);
    }

    // A name that is not text is listed, escaped, and what is done to its row is done to that
    // file by its bytes: its preview is its own, and Move to Trash moves it and leaves the file
    // whose name reads like it (the decoy) as it was, and the other way round.
    void namesThatAreNotTextAreListedByTheirBytes()
    {
        TempHome home;
        const QString dir = home.mkdir("odd");
        const QByteArray named = home.writeNative("odd/a-\xFF.log", "real");
        const QString lookAlike = home.write("odd/a-\uFFFD.log", "look-alike");
        home.write("odd/line\nfeed.log", "x");

        InspectorModel model;
        model.open(dir);
        QTRY_VERIFY(!model.isBusy());
        QCOMPARE(model.status(), QString("3 items"));
        QStringList listed = names(model.entries());
        listed.sort();
        QCOMPARE(listed, (QStringList{"a-\uFFFDEF\uFFFDBF\uFFFDBD.log", "a-\uFFFDFF.log",
                                      "line\nfeed.log"}));
        const auto row = [&model](const QString &name) {
            for (int i = 0; i < model.entries().size(); ++i) {
                if (model.entries().at(i).name() == name)
                    return i;
            }
            return -1;
        };
        // A row is one line: the break shows as a mark.
        const QModelIndex broken = model.entryList()->index(row("line\nfeed.log"));
        QCOMPARE(broken.data(int(InspectorEntryListModel::Role::ShownName)).toString(),
                 QStringLiteral("line\u240Afeed.log"));

        const InspectorEntry odd = model.entries().at(row("a-\uFFFDFF.log"));
        QCOMPARE(odd.nativePath(), named);
        QSignalSpy previews(&model, &InspectorModel::previewChanged);
        model.selectPath(odd.id());
        QTRY_COMPARE(model.previewText(), QString("real"));

        // Trashing the look-alike leaves the file whose name only reads like it.
        QVERIFY(waitFor(model.trash(
            model.entries().at(row(QStringLiteral("a-\uFFFDEF\uFFFDBF\uFFFDBD.log"))))));
        QVERIFY(!QFile::exists(lookAlike));
        QCOMPARE(TempHome::readNative(named), QByteArray("real"));
        // And the file itself goes by its bytes.
        home.write("odd/a-\uFFFD.log", "look-alike");
        QVERIFY(waitFor(model.trash(odd)));
        QVERIFY(!TempHome::readNative(named));
        QCOMPARE(TempHome::readNative(QFile::encodeName(lookAlike)), QByteArray("look-alike"));
        QVERIFY(!model.hasSelected());
    }

    void up_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("root stays") << "/"
                                    << "/";
        QTest::newRow("var log") << "/var/log"
                                 << "/var";
        QTest::newRow("trailing slash") << "/var/log/"
                                        << "/var";
        QTest::newRow("top level") << "/tmp"
                                   << "/";
    }

    void up()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        TempHome home;
        InspectorModel model;
        model.setCurrentPath(from);
        model.up();
        QCOMPARE(model.currentPath(), to);
        QTRY_VERIFY(!model.isBusy());
    }

    void aListingOfAFolderLeftBehindIsDropped()
    {
        TempHome home;
        home.write("a/from-a.txt", "a");
        home.write("b/from-b.txt", "b");
        for (int i = 0; i < 2000; ++i)
            home.write(QString("a/many-%1.txt").arg(i), "a");
        InspectorModel model;
        // Two navigations in a row: the last folder's items, and not busy once both ended.
        model.open(home.file("a"));
        model.open(home.file("b"));
        QTRY_VERIFY(!model.isBusy());
        QTRY_COMPARE(names(model.entries()), QStringList{"from-b.txt"});
    }

    void selectingAFolderOpensIt()
    {
        TempHome home;
        home.write("top/inner/x.txt", "x");
        home.write("top/file.txt", "hello");
        InspectorModel model;
        QVERIFY(previewOf(model, home.file("top/file.txt")));
        QCOMPARE(model.previewKind(), InspectorModel::PreviewKind::Text);
        model.selectPath(home.file("top/inner"));
        QCOMPARE(model.currentPath(), home.file("top/inner"));
        QVERIFY(!model.hasSelected());
        QCOMPARE(model.previewKind(), InspectorModel::PreviewKind::None);
        QTRY_COMPARE(names(model.entries()), QStringList{"x.txt"});
    }

    void textPreviewLimits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("header");
        QTest::newRow("one byte under the limit, read whole") << 159999 << false;
        QTest::newRow("at the limit, through tail") << 160000 << false;
        QTest::newRow("one byte over, with header") << 160001 << true;
    }

    void textPreviewLimits()
    {
        QFETCH(int, size);
        QFETCH(bool, header);
        TempHome home;
        // Lines of 99 letters: few enough lines, more characters than the pane takes.
        QByteArray text;
        while (text.size() < size)
            text += QByteArray(99, 'x') + '\n';
        text.truncate(size);
        text.back() = 'E';
        const QString path = home.write("logs/it's big.log", text);
        InspectorModel model;
        QVERIFY(previewOf(model, path));
        QCOMPARE(model.previewKind(), InspectorModel::PreviewKind::Text);
        const QString shown = model.previewText();
        const QString expectedHeader =
            "… showing the last part of a " + formatBytes(size) + " file …\n\n";
        QCOMPARE(shown.startsWith(expectedHeader), header);
        QVERIFY(shown.contains("… (truncated) …\n"));
        QVERIFY(shown.endsWith("E"));
        QVERIFY(shown.size() <= 120000 + 100);
    }

    void previewKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<InspectorModel::PreviewKind>("kind");
        QTest::addColumn<QString>("text");
        using K = InspectorModel::PreviewKind;
        QTest::newRow("empty file") << "empty.log" << QByteArray() << K::Text << "";
        QTest::newRow("small text")
            << "notes" << QByteArray("héllo\nworld\n") << K::Text << "héllo\nworld\n";
        QTest::newRow("not utf-8") << "latin.txt" << QByteArray("caf\xe9 au lait") << K::Unsupported
                                   << formatBytes(12) + " · binary file";
        QTest::newRow("png") << "a.png" << imageBytes("PNG") << K::Image << "";
        QTest::newRow("jpeg, capital extension") << "b.JPG" << imageBytes("JPEG") << K::Image << "";
        // Qt reads GIF but does not write it: a 1 x 1 picture by hand.
        const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                             "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                             "\x00\x02\x02D\x01\x00;",
                             43);
        QTest::newRow("gif") << "c.gif" << gif << K::Image << "";
        QTest::newRow("bmp") << "d.bmp" << imageBytes("BMP") << K::Image << "";
        QTest::newRow("tiff") << "e.tiff" << imageBytes("TIFF") << K::Image << "";
        QTest::newRow("picture without an image name")
            << "blob.bin" << imageBytes("PNG") << K::Image << "";
        QTest::newRow("broken png is binary")
            << "f.png" << QByteArray("\x89PNG\r\n\x1a\nxx\xff", 12) << K::Unsupported
            << formatBytes(12) + " · binary file";
    }

    void previewKinds()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(InspectorModel::PreviewKind, kind);
        QFETCH(QString, text);
        TempHome home;
        const QString path = home.write("files/" + name, bytes);
        InspectorModel model;
        QVERIFY(previewOf(model, path));
        QCOMPARE(model.previewKind(), kind);
        if (kind == InspectorModel::PreviewKind::Image)
            QCOMPARE(model.previewImage().size(), QImage::fromData(bytes).size());
        else
            QCOMPARE(model.previewText(), text);
    }

    void heicPreview()
    {
#ifndef KORVANE_HAVE_HEIF
        QSKIP("built without libheif");
#else
        TempHome home;
        const QString path = home.file("photo.HEIC");
        if (!writeTestHeif(path, 64, 48))
            QSKIP("libheif has no HEVC encoder here");
        InspectorModel model;
        QVERIFY(previewOf(model, path));
        QCOMPARE(model.previewKind(), InspectorModel::PreviewKind::Image);
        QCOMPARE(model.previewImage().size(), QSize(64, 48));
#endif
    }

    void unreadableFileShowsItsSizeAndExtension()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        TempHome home;
        const QString path = home.write("files/secret.db-wal", QByteArray(200000, 'x'));
        QFile::setPermissions(path, QFileDevice::Permissions());
        InspectorModel model;
        QVERIFY(previewOf(model, path));
        QCOMPARE(model.previewKind(), InspectorModel::PreviewKind::Unsupported);
        QCOMPARE(model.previewText(), formatBytes(200000) + " · db-wal");
    }

    // A named pipe, whatever it is called, is never opened: its preview says why, and the
    // log text for the advisor leaves it out instead of waiting for a writer for ever.
    void specialFilesAreNeverOpened()
    {
        TempHome home;
        home.mkdir("logs");
        QList<InspectorEntry> entries;
        for (const QString name : {"app.log", "photo.png", "data"}) {
            const QString path = home.file("logs/" + name);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            InspectorModel model;
            QVERIFY(previewOf(model, path));
            QCOMPARE(model.previewKind(), InspectorModel::PreviewKind::Unsupported);
            QCOMPARE(model.previewText(), formatBytes(0) + " · not a regular file");
            entries << fileEntry(path, 0, QDateTime::currentDateTime());
        }
        entries << fileEntry(home.write("logs/real.log", "real entry\n"), 11);

        QFuture<QString> text = QtConcurrent::run(
            [&] { return InspectorModel::folderLogText(home.file("logs"), entries, 14, 4000); });
        QTRY_VERIFY_WITH_TIMEOUT(text.isFinished(), kTryLimitMs);
        QCOMPARE(text.result(),
                 "Folder: " + home.file("logs") + "\n\n=== real.log ===\nreal entry\n\n\n");
    }

    void databasePreviewAndTables()
    {
        TempHome home;
        // The header wins over the image extension.
        const QString path = home.file("data/history.png");
        QDir().mkpath(home.file("data"));
        makeDatabase(path);
        InspectorModel model;
        QVERIFY(previewOf(model, path));
        QCOMPARE(model.previewKind(), InspectorModel::PreviewKind::Database);
        QCOMPARE(model.previewTables(), (QStringList{"alpha", "visits"}));

        // Choosing alpha and then visits before alpha's rows arrive ends with visits.
        model.selectTable("alpha");
        model.selectTable("visits");
        QTRY_VERIFY(model.hasTableResult());
        QTRY_COMPARE(model.tableColumns(), (QStringList{"id", "url"}));
        QCOMPARE(model.tableResult()->rows.size(), 2);
        QCOMPARE(model.tableResult()->rows.at(1).at(1), QString("line one\nline two"));
        QCOMPARE(model.selectedTable(), std::optional<QString>("visits"));

        model.selectTable("no such table");
        QTRY_VERIFY(!model.tableError().isEmpty());
        QVERIFY(model.tableColumns().isEmpty());
    }

    void aLatePreviewIsDropped()
    {
        TempHome home;
        const QString big = home.write("two/a-big.log", QByteArray(400000, 'a'));
        const QString small = home.write("two/b-small.log", "small");
        InspectorModel model;
        model.open(home.file("two"));
        QTRY_VERIFY(!model.isBusy());
        model.selectPath(big);
        model.selectPath(small);
        QTRY_COMPARE(model.previewText(), QString("small"));
        // Whatever the big file's preview does afterwards, it never lands.
        QTRY_VERIFY(processPool()->activeThreadCount() == 0);
        QCoreApplication::processEvents();
        QCOMPARE(model.previewText(), QString("small"));
        QCOMPARE(model.selectedPath(), small);
    }

    void clip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QString lines;
        QString last3000;
        for (int i = 1; i <= 5000; ++i) {
            const QString line = "line " + QString::number(i);
            lines += (i > 1 ? "\n" : "") + line;
            if (i > 2000)
                last3000 += (i > 2001 ? "\n" : "") + line;
        }
        QTest::newRow("5000 lines") << lines << "… (showing the last 3000 lines) …\n" + last3000;
        QTest::newRow("exactly 3000 lines") << last3000 << last3000;
        const QString wide = QString(130000, 'w');
        QTest::newRow("too many characters") << wide << "… (truncated) …\n" + QString(120000, 'w');
        // Pictographs outside the first plane are two UTF-16 units each: one character.
        const QString faces = QString::fromUtf8("😀").repeated(120000);
        QTest::newRow("never splits a character") << faces << faces;
        QTest::newRow("one over in characters") << "x" + faces << "… (truncated) …\n" + faces;
    }

    void clip()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(InspectorModel::clip(text, 120000, 3000), expected);
    }

    void folderLogText()
    {
        TempHome home;
        const QDateTime now = QDateTime::currentDateTime();
        QList<InspectorEntry> entries;
        for (int i = 0; i < 20; ++i) {
            const QString path = home.write(QString("logs/app%1.log").arg(i, 2, 10, QChar('0')),
                                            "entry " + QByteArray::number(i) + "\n");
            entries << fileEntry(path, 8, now.addSecs(-i * 60));
        }
        const QString ips = home.write("logs/Crash.IPS", "crashed\n");
        entries << fileEntry(ips, 8, now.addSecs(30));
        entries << fileEntry(home.write("logs/photo.png", imageBytes("PNG")), 100, now);
        InspectorEntry folder;
        folder.path = home.mkdir("logs/sub.log");
        folder.isDir = true;
        entries << folder;

        const QString text = InspectorModel::folderLogText(home.file("logs"), entries, 14, 4000);
        QVERIFY(text.startsWith("Folder: " + home.file("logs") +
                                "\n\n=== Crash.IPS ===\ncrashed\n\n\n"));
        QCOMPARE(text.count("=== "), 14);
        QVERIFY(text.contains("=== app12.log ==="));
        QVERIFY(!text.contains("=== app13.log ==="));
        QVERIFY(!text.contains("sub.log") && !text.contains("photo.png"));

        const QList<InspectorEntry> images{fileEntry(home.file("logs/photo.png"), 100, now)};
        QCOMPARE(InspectorModel::folderLogText(home.file("logs"), images, 14, 4000),
                 QString("No readable log text in this folder."));
    }

    void trash()
    {
        TempHome home;
        const QString keep = home.write("bin/keep.log", "k");
        const QString gone = home.write("bin/gone.log", "g");
        InspectorModel model;
        QVERIFY(previewOf(model, keep));
        const InspectorEntry goneEntry = model.entries().at(0);
        QCOMPARE(goneEntry.path, gone);

        // Another file: the selection stays.
        QVERIFY(waitFor(model.trash(goneEntry)));
        QCOMPARE(model.status(), QString("Moved gone.log to the Trash"));
        QCOMPARE(names(model.entries()), QStringList{"keep.log"});
        QCOMPARE(model.selectedPath(), keep);
        QVERIFY(!QFile::exists(gone));

        // The selected file: selection and preview go.
        QVERIFY(waitFor(model.trash(model.entries().at(0))));
        QVERIFY(!model.hasSelected());
        QCOMPARE(model.previewKind(), InspectorModel::PreviewKind::None);
        QVERIFY(model.trashFailure().isEmpty());

        // A refused move is reported, and shown until the next success.
        QVERIFY(waitFor(model.trash(fileEntry(home.file("bin/never-there.log"), 1))));
        // Said as what happened: nothing was deleted, the file was not moved.
        QVERIFY2(model.status().startsWith("Could not move never-there.log to the Trash: "),
                 qPrintable(model.status()));
        QCOMPARE(model.trashFailure(), model.status());
    }
};

QTEST_GUILESS_MAIN(TestInspectorModel)
#include "tst_FileViewerModel.moc"
