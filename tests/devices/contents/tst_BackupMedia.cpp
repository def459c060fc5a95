#include "BackupMediaKind.h"
#include "BackupMediaScan.h"
#include "BackupPhotoFiles.h"
#include "DeviceModel.h"
#include "PlainBackup.h"
#include "PrivateTemp.h"
#include "SyntheticBackup.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

const QString kPassword = QStringLiteral("photo pass");
const QString kCameraRoll = QStringLiteral("CameraRollDomain");
const QString kWhatsApp = QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared");
const QString kApp = QStringLiteral("AppDomain-com.example.app");

template<typename T> bool waitFor(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs);
}

// Recognisable heads: each kind's magic, padded so the picture tests have the 12 bytes they
// need, with a tag that makes every file's bytes its own.
QByteArray jpeg(const QByteArray &tag)
{
    return QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01", 12) + tag;
}
QByteArray png(const QByteArray &tag)
{
    return QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0D", 12) + tag;
}
QByteArray isoMedia(const QByteArray &brand, const QByteArray &tag)
{
    return QByteArray("\0\0\0\x18"
                      "ftyp",
                      8) +
           brand + QByteArray(4, '\0') + tag;
}

struct Content
{
    QString domain;
    QString relativePath;
    QByteArray bytes;
};

QByteArray photosLibrary()
{
    return PlainBackup::databaseBytes(
        "CREATE TABLE ZASSET (Z_PK INTEGER PRIMARY KEY, ZDIRECTORY TEXT, ZFILENAME TEXT, "
        "ZHIDDEN INTEGER, ZTRASHEDSTATE INTEGER);"
        "INSERT INTO ZASSET VALUES (1, 'DCIM/100APPLE', 'IMG_0002.heic', 1, 0);"
        "INSERT INTO ZASSET VALUES (2, 'DCIM/100APPLE', 'IMG_0003.PNG', 0, 1);"
        "INSERT INTO ZASSET VALUES (3, 'DCIM/100APPLE', 'IMG_0004.MOV', 0, 0);"
        // Hidden, but not in the backup.
        "INSERT INTO ZASSET VALUES (4, 'DCIM/102APPLE', 'IMG_9999.JPG', 1, 0);");
}

// Photos, screenshots, videos and decoys in the domains the listings and scans look at.
QList<Content> mediaContent()
{
    return {
        {kCameraRoll, "Media/DCIM/100APPLE/IMG_0001.JPG", jpeg("roll 100")},
        {kCameraRoll, "Media/DCIM/100APPLE/IMG_0002.heic", isoMedia("heic", "heic photo")},
        {kCameraRoll, "Media/DCIM/100APPLE/IMG_0003.PNG", png("screenshot")},
        {kCameraRoll, "Media/DCIM/100APPLE/IMG_0004.MOV", isoMedia("qt  ", "video")},
        {kCameraRoll, "Media/DCIM/100APPLE/O'Brien.jpg", jpeg("quote")},
        {kCameraRoll, "Media/DCIM/101APPLE/IMG_0001.JPG", jpeg("roll 101")},
        {kCameraRoll, "Media/DCIM/100APPLE/notes.txt", "not a picture at all"},
        {kCameraRoll, "Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG", jpeg("thumb")},
        {kCameraRoll, "Media/PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/Full.jpg",
         jpeg("edit")},
        {kCameraRoll, "Media/PhotoData/Photos.sqlite", photosLibrary()},
        {"MediaDomain", "Library/SMS/Attachments/ab/01/IMG_1.jpeg", jpeg("attachment")},
        {"MediaDomain", "Library/SMS/Attachments/ab/01/clip.mov", isoMedia("qt  ", "clip")},
        {kWhatsApp, "Message/Media/abc/1/photo.jpg", jpeg("whatsapp")},
        {kWhatsApp, "Message/Media/abc/1/blob", jpeg("no extension")},
        {kWhatsApp, "Message/Thumbnails/t.jpg", jpeg("thumbnail by its head")},
        {kWhatsApp, "Message/Media/abc/1/readme", "plain text, no picture"},
        {kWhatsApp, "Message/Media/abc/1/clip.mp4", isoMedia("isom", "whatsapp video")},
        // A domain whose name only begins like WhatsApp's.
        {kWhatsApp + "X", "Message/Media/decoy.jpg", jpeg("decoy")},
        {kApp, "Library/Caches/blob.bin", "cached bytes"},
        {kApp, "Documents/a.pdf", "%PDF-1.4 document"},
        {kApp, "Documents/voice.m4a", isoMedia("M4A ", "voice")},
        {kApp, "Documents/noext", jpeg("hidden picture")},
        {kApp, "Documents/movie", isoMedia("isom", "hidden movie")},
        {kApp, "Documents/tune", QByteArray("ID3\x03\0\0\0\0\0\0\0\0", 12)},
        {kApp, "Documents/data.sqlite", "SQLite format 3"},
        {"HomeDomain", "Library/voicemail/1.amr", "voicemail"},
        {"HomeDomain", "Library/Recordings/2.m4a", "recording"},
    };
}

QByteArray contentOf(const QString &domain, const QString &relativePath)
{
    for (const Content &c : mediaContent()) {
        if (c.domain == domain && c.relativePath == relativePath)
            return c.bytes;
    }
    return {};
}

QStringList sortedNames(const QList<DeviceModel::BackupPhoto> &photos)
{
    QStringList names;
    for (const auto &p : photos)
        names << p.name;
    names.sort();
    return names;
}

// What lies in the private folder, but the short-lived copies the artifact states read
// beside the listings while a backup opens.
QStringList privateEntries()
{
    QStringList entries =
        QDir(privateTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.removeIf([](const QString &e) { return e.startsWith(QLatin1String("vxs_")); });
    return entries;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the media content in one of the three forms a backup is read in.
bool openBackupInForm(const QString &form, const TempHome &home, DeviceModel &model,
                      const QList<Content> &content)
{
    const QString folder = home.file(QStringLiteral("Backup/phone"));
    if (form == QLatin1String("native")) {
        SyntheticBackup backup(kPassword);
        for (const Content &c : content)
            backup.addFile({c.domain, c.relativePath, c.bytes, 3, 1700000000, 1600000000});
        if (!backup.write(folder))
            return false;
        model.setBackupPath(folder);
        return waitFor(model.decrypt(kPassword)) && model.nativeManifestDB().has_value();
    }
    PlainBackup backup;
    for (const Content &c : content)
        backup.addFile({c.domain, c.relativePath, c.bytes});
    if (form == QLatin1String("plain"))
        return backup.write(folder) &&
               waitFor(model.openBackup(DeviceModel::readBackupInfo(folder)));
    // As the device unpacks an encrypted backup: the folder beside it, and a Manifest.db that
    // can't be read as a plain one.
    const QString unpacked = home.file(QStringLiteral("Backup/it's _unback_"));
    if (!backup.writeUnpacked(unpacked))
        return false;
    home.write(QStringLiteral("Backup/phone/Manifest.db"), "encrypted bytes");
    model.setBackupPath(folder);
    model.setDecryptedPath(unpacked);
    return true;
}

// A backup opened in one form, with the refreshes of its states ended: their row tests work on
// private copies of their own while they run, which the tests' counts of what is left in the
// private folder must not meet.
bool openForm(const QString &form, const TempHome &home, DeviceModel &model,
              const QList<Content> &content = mediaContent())
{
    return openBackupInForm(form, home, model, content) && waitFor(model.refreshArtifactStates());
}

void addForms()
{
    QTest::addColumn<QString>("form");
}

} // namespace

class TestBackupMedia : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearPrivateTempFolder(); }

    void listingsInEveryForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("pathPrefix"); // empty: none
        QTest::addColumn<QString>("ext");        // empty: none
        QTest::addColumn<bool>("videos");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("status");

        const QStringList roll = {"IMG_0001.JPG", "IMG_0001.JPG", "IMG_0002.heic",
                                  "IMG_0003.PNG", "IMG_0004.MOV", "O'Brien.jpg"};
        for (const char *form : {"plain", "native", "unpacked"}) {
            const QByteArray f(form);
            QTest::newRow(f + ": camera roll")
                << QString::fromLatin1(f) << kCameraRoll << "media/dcim/"
                << "" << true << "photos & videos" << roll << "6 photos & videos in this backup.";
            // videos is ignored beside an extension.
            QTest::newRow(f + ": screenshots")
                << QString::fromLatin1(f) << kCameraRoll << "media/dcim/"
                << "png" << true << "screenshots" << QStringList{"IMG_0003.PNG"}
                << "1 screenshot in this backup.";
            QTest::newRow(f + ": message attachments")
                << QString::fromLatin1(f) << "MediaDomain"
                << "sms/attachments"
                << "" << true << "message photos & videos" << QStringList{"IMG_1.jpeg", "clip.mov"}
                << "2 message photos & videos in this backup.";
            // No path text: pictures known by their heads too (a thumbnail included), never
            // a text or a video.
            QTest::newRow(f + ": whatsapp, sniffed")
                << QString::fromLatin1(f) << kWhatsApp << ""
                << "" << false << "WhatsApp photos" << QStringList{"blob", "photo.jpg", "t.jpg"}
                << "3 WhatsApp photos in this backup.";
            QTest::newRow(f + ": nothing")
                << QString::fromLatin1(f) << "AppDomain-com.example.none"
                << ""
                << "" << false << "WhatsApp photos" << QStringList() << "No WhatsApp photos found.";
        }
    }

    // Each form lists the same files, and every listed record reads back as its own bytes.
    void listingsInEveryForm()
    {
        QFETCH(QString, form);
        QFETCH(QString, domain);
        QFETCH(QString, pathPrefix);
        QFETCH(QString, ext);
        QFETCH(bool, videos);
        QFETCH(QString, title);
        QFETCH(QStringList, names);
        QFETCH(QString, status);
        TempHome home;
        DeviceModel model;
        QVERIFY(openForm(form, home, model));
        const QStringList before = privateEntries();

        QSignalSpy loading(&model, &DeviceModel::isLoadingPhotosChanged);
        const auto done = model.loadPhotos(
            domain, pathPrefix.isEmpty() ? std::nullopt : std::optional(pathPrefix),
            ext.isEmpty() ? std::nullopt : std::optional(ext), videos, title);
        QVERIFY(model.photosRequested());
        QVERIFY(waitFor(done));
        // On while it ran, off at its end.
        QCOMPARE(loading.count(), 2);
        QVERIFY(!model.isLoadingPhotos());
        QCOMPARE(sortedNames(model.backupPhotos()), names);
        QCOMPARE(model.status(), status);
        if (title == QLatin1String("WhatsApp photos"))
            QCOMPARE(model.photosTitle(), QStringLiteral("Whatsapp Photos"));

        for (const auto &photo : model.backupPhotos()) {
            QCOMPARE(photo.domain, domain);
            const auto bytes = model.photoData(photo);
            QVERIFY(waitFor(bytes));
            if (!bytes.result())
                qWarning() << "DEBUG" << photo.relativePath << photo.bytes
                           << BackupPhotoFiles::photoBytes(model.backupSources(), photo).has_value()
                           << BackupCrypto::lookupFile(*model.nativeManifestDB(), photo.domain,
                                                       photo.relativePath)
                                  .has_value();
            QVERIFY2(bytes.result().has_value(), qPrintable(photo.id));
            // The record's bytes are its own file's, whichever form it came from.
            bool found = false;
            for (const Content &c : mediaContent())
                found = found || (c.domain == domain && c.bytes == *bytes.result() &&
                                  c.relativePath.endsWith(photo.name));
            QVERIFY2(found, qPrintable(photo.id));
            if (form == QLatin1String("native")) {
                QVERIFY(!photo.directPath);
                QCOMPARE(photo.bytes, qint64(bytes.result()->size()));
            }
        }
        // Sniffing decrypts heads in memory only.
        QCOMPARE(privateEntries(), before);
    }

    void libraryListsInEveryForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("status");
        for (const char *form : {"plain", "native", "unpacked"}) {
            const QByteArray f(form);
            QTest::newRow(f + ": hidden")
                << QString::fromLatin1(f) << "ZHIDDEN = 1"
                << "Hidden photos" << QStringList{"IMG_0002.heic"} << "1 hidden photo.";
            QTest::newRow(f + ": recently deleted")
                << QString::fromLatin1(f) << "ZTRASHEDSTATE = 1"
                << "Recently deleted photos" << QStringList{"IMG_0003.PNG"}
                << "1 recently deleted photo.";
            QTest::newRow(f + ": none match")
                << QString::fromLatin1(f) << "ZHIDDEN = 7"
                << "Hidden photos" << QStringList() << "No hidden photos found in this backup.";
        }
    }

    // The library's assets are found in the backup, after the device unpacked it as well.
    void libraryListsInEveryForm()
    {
        QFETCH(QString, form);
        QFETCH(QString, filter);
        QFETCH(QString, title);
        QFETCH(QStringList, names);
        QFETCH(QString, status);
        TempHome home;
        DeviceModel model;
        QVERIFY(openForm(form, home, model));
        // The first status is the reading one, even when a busy machine lets the work end
        // before the call returns.
        QStringList statuses;
        const auto noted =
            connect(&model, &DeviceModel::statusChanged, this, [&] { statuses << model.status(); });
        const auto done = model.loadLibraryPhotos(filter, title);
        disconnect(noted);
        QVERIFY(!statuses.isEmpty());
        QCOMPARE(statuses.first(), QStringLiteral("Reading the Photos library…"));
        QVERIFY(waitFor(done));
        QCOMPARE(sortedNames(model.backupPhotos()), names);
        QCOMPARE(model.status(), status);
        QCOMPARE(model.photosTitle(), title);
        for (const auto &photo : model.backupPhotos()) {
            QCOMPARE(photo.domain, kCameraRoll);
            const auto bytes = model.photoData(photo);
            QVERIFY(waitFor(bytes));
            QCOMPARE(bytes.result(),
                     std::optional(contentOf(kCameraRoll, "Media/DCIM/100APPLE/" + photo.name)));
        }
    }

    void libraryWithoutDatabase()
    {
        TempHome home;
        DeviceModel model;
        QVERIFY(openForm("plain", home, model, {{kCameraRoll, "Media/DCIM/1.jpg", jpeg("x")}}));
        QVERIFY(waitFor(model.loadLibraryPhotos("ZHIDDEN = 1", "Hidden photos")));
        QVERIFY(model.backupPhotos().isEmpty());
        QCOMPARE(model.status(), QStringLiteral("No hidden photos found in this backup."));
        DeviceModel none;
        QVERIFY(waitFor(none.loadPhotos(kCameraRoll, std::nullopt, std::nullopt, true, "photos")));
        QCOMPARE(none.status(), QStringLiteral("No photos found."));
    }

    void photoFileByName_data()
    {
        addForms();
        QTest::newRow("plain") << "plain";
        QTest::newRow("native") << "native";
        QTest::newRow("unpacked") << "unpacked";
    }

    // A camera-roll file by name: in its own folder when that is given, a name with a quote
    // found as any other, a missing one none.
    void photoFileByName()
    {
        QFETCH(QString, form);
        TempHome home;
        DeviceModel model;
        QVERIFY(openForm(form, home, model));
        const auto fileOf = [&](const QString &name, const QString &folder) {
            auto f = model.photoFile(name, folder);
            return waitFor(f) ? f.result() : std::optional<QByteArray>(QByteArray("timeout"));
        };
        QCOMPARE(fileOf("IMG_0001.JPG", "DCIM/101APPLE"), std::optional(jpeg("roll 101")));
        QCOMPARE(fileOf("IMG_0001.JPG", "DCIM/100APPLE"), std::optional(jpeg("roll 100")));
        QCOMPARE(fileOf("IMG_0001.JPG", "Media/DCIM/101APPLE"), std::optional(jpeg("roll 101")));
        // Without a folder, or one that holds no such file: one of the two, never another.
        const auto any = fileOf("IMG_0001.JPG", {});
        QVERIFY(any == jpeg("roll 100") || any == jpeg("roll 101"));
        QCOMPARE(fileOf("O'Brien.jpg", {}), std::optional(jpeg("quote")));
        QCOMPARE(fileOf("*.jpg", {}), std::optional<QByteArray>());
        QCOMPARE(fileOf("IMG_9999.JPG", {}), std::optional<QByteArray>());
        // Only the camera roll is searched.
        QCOMPARE(fileOf("photo.jpg", {}), std::optional<QByteArray>());
    }

    void photoSources_data()
    {
        addForms();
        QTest::newRow("plain") << "plain";
        QTest::newRow("native") << "native";
        QTest::newRow("unpacked") << "unpacked";
    }

    void photoSources()
    {
        QFETCH(QString, form);
        TempHome home;
        DeviceModel model;
        QVERIFY(openForm(form, home, model));
        QVERIFY(waitFor(model.loadPhotos(kCameraRoll, QStringLiteral("media/dcim/"),
                                         QStringLiteral("png"), false, "screenshots")));
        QCOMPARE(model.backupPhotos().size(), 1);
        const auto answer = model.photoSource(model.backupPhotos().first());
        QVERIFY(waitFor(answer));
        const DeviceModel::PhotoSource source = answer.result();
        QCOMPARE(source.app, QStringLiteral("Camera Roll (Photos)"));
        QCOMPARE(source.domain, kCameraRoll);
        if (form == QLatin1String("unpacked")) {
            QVERIFY(source.folder.endsWith(QLatin1String("/CameraRollDomain/Media/DCIM/100APPLE")));
            QVERIFY(source.modified.has_value());
        } else {
            QCOMPARE(source.folder, QStringLiteral("Media/DCIM/100APPLE"));
        }
        if (form == QLatin1String("native")) {
            QCOMPARE(source.created,
                     std::optional(QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC)));
            QCOMPARE(source.modified,
                     std::optional(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)));
        }

        DeviceModel::BackupPhoto loose{"x", "x.jpg", "", "", std::nullopt, 0};
        const auto none = model.photoSource(loose);
        QVERIFY(waitFor(none));
        QCOMPARE(none.result().app, QStringLiteral("-"));
        QCOMPARE(none.result().folder, QString());
        QVERIFY(!none.result().created && !none.result().modified);
    }

    // A birth time of 0 in a file's record is no date.
    void nativeDatesBeforeOneSecondAreNone()
    {
        TempHome home;
        SyntheticBackup backup(kPassword);
        backup.addFile({kCameraRoll, "Media/DCIM/100APPLE/a.jpg", jpeg("a"), 3, 1700000000, 0});
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        QVERIFY(backup.write(folder));
        DeviceModel model;
        model.setBackupPath(folder);
        QVERIFY(waitFor(model.decrypt(kPassword)));
        const auto answer = model.photoSource(
            {"id", "a.jpg", kCameraRoll, "Media/DCIM/100APPLE/a.jpg", std::nullopt, 0});
        QVERIFY(waitFor(answer));
        QVERIFY(!answer.result().created);
        QVERIFY(answer.result().modified);
    }

    // Saving never replaces a file: the user's own file of that name stays, and two records
    // of one name in one save both arrive, numbered.
    void saveKeepsEveryFile()
    {
        TempHome home;
        DeviceModel model;
        QVERIFY(openForm("plain", home, model));
        QVERIFY(waitFor(model.loadPhotos(kCameraRoll, QStringLiteral("media/dcim/"), std::nullopt,
                                         true, "photos")));
        QList<DeviceModel::BackupPhoto> same;
        for (const auto &p : model.backupPhotos()) {
            if (p.name == QLatin1String("IMG_0001.JPG"))
                same << p;
        }
        QCOMPARE(same.size(), 2);
        QVERIFY(waitFor(model.loadPhotos(kWhatsApp, std::nullopt, std::nullopt, false, "w")));
        QList<DeviceModel::BackupPhoto> blob;
        for (const auto &p : model.backupPhotos()) {
            if (p.name == QLatin1String("blob"))
                blob << p;
        }
        QCOMPARE(blob.size(), 1);
        // A record whose file went missing is counted and named as left out.
        DeviceModel::BackupPhoto gone{"g", "gone.jpg", kCameraRoll, "", home.file("nothing"), 0};

        const QString dest = home.mkdir(QStringLiteral("Saved"));
        home.write(QStringLiteral("Saved/IMG_0001.JPG"), "the user's own file");
        // The file manager's "show items" call, recorded.
        const QString reveal = home.file(QStringLiteral("revealed"));
        home.installScript(QStringLiteral("dbus-send"),
                           "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >> '" +
                               reveal.toUtf8() + "'\n");
        QSignalSpy working(&model, &DeviceModel::isWorkingChanged);
        QSignalSpy progress(&model, &DeviceModel::progressChanged);
        const auto done = model.savePhotos(same + blob + QList{gone}, dest);
        QVERIFY(waitFor(done));
        QCOMPARE(working.count(), 2);
        QCOMPARE(progress.count(), 2);
        QVERIFY(!model.isWorking());
        QCOMPARE(model.progress(), QString());
        QCOMPARE(model.status(), QStringLiteral("Saved 3 of 4 photos to ") + dest +
                                     QStringLiteral("; 1 left out: gone.jpg (it is not in this "
                                                    "backup)"));
        QCOMPARE(readAll(dest + "/IMG_0001.JPG"), QByteArray("the user's own file"));
        QCOMPARE(QSet<QByteArray>(
                     {readAll(dest + "/IMG_0001 (2).JPG"), readAll(dest + "/IMG_0001 (3).JPG")}),
                 QSet<QByteArray>({jpeg("roll 100"), jpeg("roll 101")}));
        // A name without an extension gets the one its bytes show.
        QCOMPARE(readAll(dest + "/blob.jpg"), jpeg("no extension"));
        QCOMPARE(QDir(dest).entryList(QDir::Files).size(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(home.lines(QStringLiteral("revealed"))
                                     .join(u'\n')
                                     .contains(QUrl::fromLocalFile(dest).toEncoded()),
                                 kTryLimitMs);

        QVERIFY(waitFor(model.savePhotos(blob, dest)));
        QCOMPARE(model.status(), QStringLiteral("Saved 1 photo to ") + dest);
        QCOMPARE(readAll(dest + "/blob (2).jpg"), jpeg("no extension"));
        QVERIFY(waitFor(model.savePhotos({}, dest)));
        QCOMPARE(model.status(), QStringLiteral("Saved 0 photos to ") + dest);
        // No folder there: nothing written, nothing claimed, and the system's reason named.
        QVERIFY(waitFor(model.savePhotos(blob, dest + "/missing")));
        QCOMPARE(model.status(), QStringLiteral("Saved 0 of 1 photo to ") + dest +
                                     QStringLiteral("/missing; 1 left out: blob (no such file or "
                                                    "directory)"));
        QVERIFY(!QFileInfo::exists(dest + "/missing"));
        // Every save shows its folder, whatever it saved.
        QTRY_COMPARE_WITH_TIMEOUT(
            home.lines(QStringLiteral("revealed")).filter(QStringLiteral("array:string:")).size(),
            4, kTryLimitMs);
    }

    void savedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("second");
        QTest::newRow("kept") << "IMG_1.JPG" << png("x") << "IMG_1.JPG"
                              << "IMG_1 (2).JPG";
        QTest::newRow("extension from the head") << "blob" << jpeg("x") << "blob.jpg"
                                                 << "blob (2).jpg";
        QTest::newRow("unknown head") << "blob" << QByteArray("text") << "blob"
                                      << "blob (2)";
        QTest::newRow("dot file") << ".hidden" << QByteArray("text") << ".hidden"
                                  << ".hidden (2)";
        QTest::newRow("no name") << "" << QByteArray("text") << "photo"
                                 << "photo (2)";
        QTest::newRow("parent") << ".." << jpeg("x") << "photo.jpg"
                                << "photo (2).jpg";
        QTest::newRow("path") << "a/../../b.jpg" << jpeg("x") << "b.jpg"
                              << "b (2).jpg";
    }

    void savedNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, saved);
        QFETCH(QString, second);
        QCOMPARE(BackupPhotoFiles::savedName(name, bytes), saved);
        QCOMPARE(BackupPhotoFiles::numberedName(saved, 2), second);
    }

    // Records left out of a save are named up to a cap, the rest counted.
    void leftOutNamedUpToACap_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1 left out: p1.jpg (why)";
        QTest::newRow("at the cap") << 5
                                    << "5 left out: p1.jpg (why), p2.jpg (why), p3.jpg (why), "
                                       "p4.jpg (why), p5.jpg (why)";
        QTest::newRow("above it") << 7
                                  << "7 left out: p1.jpg (why), p2.jpg (why), p3.jpg (why), "
                                     "p4.jpg (why), p5.jpg (why) and 2 more";
    }

    void leftOutNamedUpToACap()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        BackupPhotoFiles::SaveTally tally;
        tally.total = 308;
        tally.saved = 308 - count;
        for (int i = 1; i <= count; ++i)
            tally.leftOut << QStringLiteral("p%1.jpg (why)").arg(i);
        QCOMPARE(BackupPhotoFiles::leftOutText(tally), text);
        QCOMPARE(BackupPhotoFiles::savedText(tally, QStringLiteral("/f")),
                 count == 0
                     ? QStringLiteral("Saved 308 photos to /f")
                     : QStringLiteral("Saved %1 of 308 photos to /f; ").arg(308 - count) + text);
    }

    // A link in the destination is a taken name: nothing is written through it.
    void saveNeverFollowsALink()
    {
        TempHome home;
        const QString dest = home.mkdir(QStringLiteral("Saved"));
        const QString target = home.write(QStringLiteral("elsewhere.jpg"), "keep");
        QVERIFY(QFile::link(target, dest + "/a.jpg"));
        const auto written = BackupPhotoFiles::writeNewFile(dest, "a.jpg", "new");
        QCOMPARE(written, std::optional(dest + "/a (2).jpg"));
        QCOMPARE(readAll(target), QByteArray("keep"));
    }

    // The listings stop at 5000 records, the scan of one app at 8000 photos.
    void capsOfListingsAndScans()
    {
        TempHome home;
        QList<Content> many;
        const QString domain = QStringLiteral("AppDomain-com.example.many");
        for (int i = 0; i < 8001; ++i)
            many.append({domain, QStringLiteral("Documents/p%1.jpg").arg(i), QByteArray("j")});
        DeviceModel model;
        QVERIFY(openForm("plain", home, model, many));
        QVERIFY(waitFor(model.loadPhotos(domain, std::nullopt, std::nullopt, false, "photos")));
        QCOMPARE(model.backupPhotos().size(), 5000);
        QCOMPARE(model.backupPhotos().last().name, QStringLiteral("p4999.jpg"));
        QVERIFY(waitFor(model.deepScan(domain, "Many")));
        QCOMPARE(model.backupPhotos().size(), 8000);
        QCOMPARE(model.status(), QStringLiteral("Many: 8000 images, 0 other files."));
    }

    void mediaSearch_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("found"); // "name=kind", sorted
        QTest::addColumn<QString>("status");
        for (const char *form : {"plain", "native", "unpacked"}) {
            const QByteArray f(form);
            QTest::newRow(f + ": voicemail folder, any case")
                << QString::fromLatin1(f) << "HomeDomain"
                << "Voicemail" << QStringList{"1.amr=Audio"} << "1 media files in Home.";
            // Never a picture, by extension or by head; an MPEG-4 box that isn't a picture is
            // a video; caches by their path.
            QTest::newRow(f + ": app")
                << QString::fromLatin1(f) << kApp << ""
                << QStringList{"a.pdf=Document", "blob.bin=Cache", "movie=Video", "tune=Audio",
                               "voice.m4a=Audio"}
                << "5 media files in Home.";
            QTest::newRow(f + ": nothing")
                << QString::fromLatin1(f) << "HomeDomain"
                << "Nowhere" << QStringList() << "No other media found in Home.";
        }
    }

    void mediaSearch()
    {
        QFETCH(QString, form);
        QFETCH(QString, domain);
        QFETCH(QString, folder);
        QFETCH(QStringList, found);
        QFETCH(QString, status);
        TempHome home;
        DeviceModel model;
        QVERIFY(openForm(form, home, model));
        QSignalSpy loading(&model, &DeviceModel::isLoadingMediaChanged);
        const auto done = model.findMedia(domain, "Home",
                                          folder.isEmpty() ? std::nullopt : std::optional(folder));
        QCOMPARE(model.mediaTitle(), QStringLiteral("Home media"));
        QVERIFY(waitFor(done));
        QCOMPARE(loading.count(), 2);
        QVERIFY(!model.isLoadingMedia());
        QVERIFY(model.mediaRequested());
        QStringList lines;
        for (const auto &m : model.otherMedia()) {
            lines << m.name + u'=' + m.kind;
            QCOMPARE(m.domain, domain);
            if (m.directPath)
                QCOMPARE(m.bytes, QFileInfo(*m.directPath).size());
            else
                QVERIFY(m.bytes > 0);
            // Each found file reads back whole, in every form (decrypted in memory when it
            // must be), and nothing is left behind for it.
            const QStringList entries = privateEntries();
            const auto data = model.mediaData(m);
            QVERIFY(waitFor(data));
            QByteArray expected;
            for (const Content &c : mediaContent()) {
                if (c.domain == domain && c.relativePath.endsWith(u'/' + m.name))
                    expected = c.bytes;
            }
            QVERIFY2(data.result().has_value(), qPrintable(m.name));
            QCOMPARE(*data.result(), expected);
            QCOMPARE(privateEntries(), entries);
            // Opened for an app: one private copy under the file's own name, the same one
            // each time it is opened.
            const auto opened = model.mediaCopy(m, m.name);
            QVERIFY(waitFor(opened));
            QVERIFY2(opened.result(), qPrintable(m.name));
            QCOMPARE(QFileInfo(*opened.result()).fileName(), m.name);
            QCOMPARE(readAll(*opened.result()), expected);
            const auto reopened = model.mediaCopy(m, m.name);
            QVERIFY(waitFor(reopened));
            QCOMPARE(reopened.result(), opened.result());
            QCOMPARE(privateEntries().size(), entries.size() + 1);
        }
        lines.sort();
        QCOMPARE(lines, found);
        QCOMPARE(model.status(), status);
        // A record the backup doesn't hold reads as none.
        DeviceModel::MediaFile missing;
        missing.domain = domain;
        missing.relativePath = QStringLiteral("Library/none.m4a");
        if (form == QLatin1String("unpacked"))
            missing.directPath = home.file(QStringLiteral("Backup/none.m4a"));
        const auto none = model.mediaData(missing);
        QVERIFY(waitFor(none));
        QVERIFY(!none.result().has_value());
    }

    void deepScans_data()
    {
        addForms();
        QTest::newRow("plain") << "plain";
        QTest::newRow("native") << "native";
        QTest::newRow("unpacked") << "unpacked";
    }

    void deepScans()
    {
        QFETCH(QString, form);
        TempHome home;
        DeviceModel model;
        QVERIFY(openForm(form, home, model));
        // The scan of every app reads a decrypted backup's domains from its summary.
        if (form != QLatin1String("unpacked"))
            QTRY_VERIFY_WITH_TIMEOUT(!model.domains().isEmpty(), kTryLimitMs);
        const QStringList before = privateEntries();
        QVERIFY(waitFor(model.deepScan(kApp, "Example")));
        QCOMPARE(sortedNames(model.backupPhotos()), (QStringList{"movie", "noext"}));
        QStringList others;
        for (const auto &m : model.otherMedia())
            others << m.name + u'=' + m.kind;
        others.sort();
        QCOMPARE(others, (QStringList{"a.pdf=Document", "tune=Audio", "voice.m4a=Audio"}));
        QCOMPARE(model.status(), QStringLiteral("Example: 2 images, 3 other files."));
        QCOMPARE(model.photosTitle(), QStringLiteral("Example media"));
        QVERIFY(!model.mediaRequested());
        QVERIFY(model.photosRequested());

        const auto all = model.deepScanAllApps();
        QCOMPARE(model.photosTitle(), QStringLiteral("Media hidden in apps"));
        QVERIFY(waitFor(all));
        QVERIFY(!model.isLoadingPhotos() && !model.isLoadingMedia());
        QStringList names = sortedNames(model.backupPhotos());
        for (const auto &p : model.backupPhotos())
            QVERIFY2(p.domain != kCameraRoll, qPrintable(p.id));
        QVERIFY2(names.contains("movie") && names.contains("IMG_1.jpeg") &&
                     names.contains("decoy.jpg") && names.contains("clip.mp4"),
                 qPrintable(names.join(u',')));
        QVERIFY(!names.contains("IMG_0002.heic"));
        QCOMPARE(model.status(), QStringLiteral("Whole backup: %1 images, %2 other media files.")
                                     .arg(model.backupPhotos().size())
                                     .arg(model.otherMedia().size()));
        QCOMPARE(privateEntries(), before);
    }

    // In a natively decrypted backup at most the run's limit of heads is decrypted; every
    // later file is judged without one.
    void headDecryptionsStopAtTheirLimit()
    {
        TempHome home;
        DeviceModel model;
        QList<Content> files;
        for (int i = 0; i < 6; ++i)
            files.append(
                {kApp, QStringLiteral("Documents/n%1").arg(i), jpeg(QByteArray(100, 'n'))});
        files.append({kApp, QStringLiteral("Documents/known.jpg"), QByteArray("j")});
        QVERIFY(openForm("native", home, model, files));
        BackupMediaScan::Limits limits = BackupMediaScan::appScanLimits();
        limits.headDecryptions = 4;
        const auto scan = BackupMediaScan::scanDomain(model.backupSources(), kApp, limits);
        QCOMPARE(scan.photos.size(), 5); // four by their heads, one by its extension
        QCOMPARE(scan.headsDecrypted, 4);
        QCOMPARE(scan.bytesDecrypted, qint64(4 * BackupMediaKind::kHeadBytes));
    }

    void classification_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("head"); // "none": no head
        QTest::addColumn<QString>("kind");    // "" for none
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("headRead");
        const QByteArray none("none");
        const QByteArray sqlite("SQLite format 3");
        QTest::newRow("jpg without a head") << "jpg"
                                            << "a/photo.JPG" << none << "IMAGE"
                                            << "" << false;
        QTest::newRow("heic head") << ""
                                   << "x" << isoMedia("heic", "") << "IMAGE"
                                   << "" << true;
        QTest::newRow("m4a brand without extension") << ""
                                                     << "x" << isoMedia("M4A ", "") << "Video"
                                                     << "Video" << true;
        QTest::newRow("m4a extension") << "m4a"
                                       << "x" << none << "Audio"
                                       << "Audio" << false;
        QTest::newRow("mp4") << "mp4"
                             << "x" << none << "Video"
                             << "Video" << false;
        QTest::newRow("3g2 is no scan video") << "3g2"
                                              << "x" << none << ""
                                              << "" << true;
        QTest::newRow("pdf") << "pdf"
                             << "x" << none << "Document"
                             << "Document" << false;
        QTest::newRow("sqlite ext") << "sqlitedb"
                                    << "x" << none << "Database"
                                    << "" << false;
        QTest::newRow("sqlite head, zero after") << ""
                                                 << "x" << sqlite + '\0' << "Database"
                                                 << "" << true;
        QTest::newRow("sqlite head, other byte after") << ""
                                                       << "x" << sqlite + 'x' << "Database"
                                                       << "" << true;
        QTest::newRow("not sqlite") << ""
                                    << "x" << QByteArray("SQLite format 4") << ""
                                    << "" << true;
        QTest::newRow("bplist named xml") << "xml"
                                          << "x" << QByteArray("bplist00abc") << "Plist"
                                          << "" << true;
        QTest::newRow("unreadable xml") << "xml"
                                        << "x" << none << "Document"
                                        << "" << true;
        QTest::newRow("plist ext") << "plist"
                                   << "x" << none << "Plist"
                                   << "" << false;
        QTest::newRow("id3, 3 bytes") << ""
                                      << "x" << QByteArray("ID3") << "Audio"
                                      << "Audio" << true;
        QTest::newRow("id3, 2 bytes") << ""
                                      << "x" << QByteArray("ID") << ""
                                      << "" << true;
        QTest::newRow("pdf head") << ""
                                  << "x" << QByteArray("%PDF-1.7") << "Document"
                                  << "Document" << true;
        QTest::newRow("cache by path") << ""
                                       << "Library/Caches/x" << QByteArray("zz") << "Cache"
                                       << "Cache" << true;
        QTest::newRow("cache, no head") << "bin"
                                        << "a/CACHE/x" << none << "Cache"
                                        << "Cache" << true;
        QTest::newRow("not in a cache") << "bin"
                                        << "Documents/x" << none << ""
                                        << "" << true;
        QTest::newRow("picture in a cache never Cache for media search")
            << ""
            << "Library/Caches/x" << jpeg("") << "IMAGE"
            << "" << true;
        QTest::newRow("ftyp with non-ASCII brand, id3 after") << ""
                                                              << "caches/x"
                                                              << QByteArray("\0\0\0\x18"
                                                                            "ftyp\xFF\xFE\xFD\xFC",
                                                                            12)
                                                              << "Video"
                                                              << "Cache" << true;
        QTest::newRow("empty extension, no head") << ""
                                                  << "x" << none << ""
                                                  << "" << true;
    }

    // The two classifiers' table; the head is asked for only when the extension decides
    // nothing, and never twice.
    void classification()
    {
        QFETCH(QString, extension);
        QFETCH(QString, text);
        QFETCH(QByteArray, head);
        QFETCH(QString, kind);
        QFETCH(QString, other);
        QFETCH(bool, headRead);
        int calls = 0;
        const auto provider = [&]() -> std::optional<QByteArray> {
            ++calls;
            return head == "none" ? std::nullopt : std::optional(head);
        };
        QCOMPARE(DeviceModel::mediaKind(extension, text, provider).value_or(QString()), kind);
        QCOMPARE(calls, headRead ? 1 : 0);
        calls = 0;
        QCOMPARE(DeviceModel::otherMediaKind(extension, text, provider).value_or(QString()), other);
        QVERIFY(calls <= 1);

        // The same rules over a file on disk; an unreadable one has no head.
        TempHome home;
        const QString path =
            head == "none" ? home.file("missing") : home.write(QStringLiteral("f"), head);
        QCOMPARE(DeviceModel::mediaKind(extension, text, path).value_or(QString()), kind);
    }

    void headReadsAreBounded()
    {
        TempHome home;
        const QString big = home.write("big", QByteArray(1000, 'a'));
        QCOMPARE(BackupMediaKind::readHead(big)->size(), 64);
        QVERIFY(BackupMediaKind::readHead(home.file("none")) == std::nullopt);
        QVERIFY(BackupMediaKind::readHead(home.mkdir("dir")) == std::nullopt);
        QVERIFY(QFile::link(big, home.file("link")));
        QVERIFY(BackupMediaKind::readHead(home.file("link")) == std::nullopt);
    }

    void viewabilityNotes_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("starts");
        QTest::newRow("signal") << "AppDomain-org.whispersystems.signal"
                                << "Signal is";
        QTest::newRow("telegram") << "AppDomainGroup-group.ph.telegra.Telegraph"
                                  << "Secret chats";
        QTest::newRow("dropbox in capitals") << "AppDomain-COM.DROPBOX.Dropbox"
                                             << "This app streams";
        QTest::newRow("first row wins") << "picaboo.telegra"
                                        << "Snaps disappear";
        QTest::newRow("wechat") << "AppDomain-com.tencent.xin"
                                << "WeChat";
        QTest::newRow("any other") << "AppDomain-com.example.app"
                                   << "";
    }

    void viewabilityNotes()
    {
        QFETCH(QString, app);
        QFETCH(QString, starts);
        const QString note = DeviceModel::viewabilityNote(app);
        QCOMPARE(note.isEmpty(), starts.isEmpty());
        QVERIFY2(starts.isEmpty() || note.startsWith(starts), qPrintable(note));
    }

    // A newer listing's list stays when an older one ends after it.
    void newerListingWins()
    {
        TempHome home;
        DeviceModel model;
        QVERIFY(openForm("plain", home, model));
        const auto older = model.deepScanAllApps();
        const auto newer = model.loadPhotos(kCameraRoll, QStringLiteral("media/dcim/"),
                                            QStringLiteral("png"), false, "screenshots");
        QVERIFY(waitFor(older));
        QVERIFY(waitFor(newer));
        QCOMPARE(sortedNames(model.backupPhotos()), QStringList{"IMG_0003.PNG"});
        QCOMPARE(model.status(), QStringLiteral("1 screenshot in this backup."));
        QVERIFY(!model.isLoadingPhotos());
    }
};

QTEST_GUILESS_MAIN(TestBackupMedia)
#include "tst_BackupMedia.moc"
