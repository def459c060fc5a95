#include "SourceScan.h"
#include "TempHome.h"
#include "UserFolders.h"

#include <QtTest>

#include <sys/stat.h>

using UserFolders::Place;

Q_DECLARE_METATYPE(QList<Place>)

namespace {

QStringList shown(const QList<Place> &places)
{
    QStringList list;
    for (const Place &place : places)
        list.append(place.name + QStringLiteral(" @ ") + place.path);
    return list;
}

} // namespace

// The user's folders as this system names them (a freedesktop user-dirs.dirs) beside the
// macOS names: every tool that searches the user's folders takes them from here.
class TestUserFolders : public QObject
{
    Q_OBJECT

private slots:
    // What a user-dirs.dirs text names, as xdg-user-dirs writes it and as people edit it.
    void shapesOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<int>("kindsNamed");
        const QByteArray written = "# This file is written by xdg-user-dirs-update\n"
                                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                   "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                   "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n"
                                   "XDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"
                                   "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                   "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                   "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
                                   "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n";
        QTest::newRow("as written, in English")
            << written
            << QStringList{"Desktop @ /home/ann/Desktop", "Downloads @ /home/ann/Downloads",
                           "Public @ /home/ann/Public",   "Documents @ /home/ann/Documents",
                           "Music @ /home/ann/Music",     "Pictures @ /home/ann/Pictures",
                           "Videos @ /home/ann/Videos"}
            << 7;
        QTest::newRow("localised names")
            << QByteArray("XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\nXDG_DOWNLOAD_DIR=\"$HOME/"
                          "Téléchargements\"\nXDG_MUSIC_DIR=\"$HOME/Музыка\"\n")
            << QStringList{"Vidéos @ /home/ann/Vidéos",
                           "Téléchargements @ /home/ann/Téléchargements",
                           "Музыка @ /home/ann/Музыка"}
            << 3;
        QTest::newRow("absolute, another disk")
            << QByteArray("XDG_VIDEOS_DIR=\"/media/data/Videos/\"\n")
            << QStringList{"Videos @ /media/data/Videos"} << 1;
        QTest::newRow("escapes, blanks and a path to clean")
            << QByteArray("  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\" \\$x\"\n"
                          "\tXDG_MUSIC_DIR=\"$HOME/a/../Music//\"\n")
            << QStringList{"My \"Docs\" $x @ /home/ann/My \"Docs\" $x", "Music @ /home/ann/Music"}
            << 2;
        QTest::newRow("the later line of a kind")
            << QByteArray("XDG_VIDEOS_DIR=\"$HOME/Old\"\nXDG_VIDEOS_DIR=\"$HOME/Films\"\n")
            << QStringList{"Films @ /home/ann/Films"} << 1;
        QTest::newRow("turned off: the home itself")
            << QByteArray("XDG_VIDEOS_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"$HOME\"\n") << QStringList{}
            << 2;
        QTest::newRow("a folder holding the home")
            << QByteArray("XDG_VIDEOS_DIR=\"/\"\nXDG_MUSIC_DIR=\"/home\"\n"
                          "XDG_PICTURES_DIR=\"$HOME/..\"\n")
            << QStringList{} << 3;
        QTest::newRow("other forms are no folder")
            << QByteArray("XDG_VIDEOS_DIR=$HOME/Videos\nXDG_MUSIC_DIR=\"Music\"\n"
                          "XDG_PICTURES_DIR=\"$HOMEWORK/Pictures\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\n"
                          "# XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_CAMERA_DIR=\"$HOME/Camera\"\n"
                          "HOME_VIDEOS_DIR=\"$HOME/V\"\n")
            << QStringList{} << 2;
        QTest::newRow("a name that is not text")
            << QByteArray("XDG_VIDEOS_DIR=\"$HOME/Vid\xE9os\"\n") << QStringList{} << 1;
        QTest::newRow("empty") << QByteArray() << QStringList{} << 0;
    }
    void shapesOfTheFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, places);
        QFETCH(int, kindsNamed);
        QList<UserFolder> named;
        QCOMPARE(shown(UserFolders::parseUserDirs(text, QStringLiteral("/home/ann"), &named)),
                 places);
        QCOMPARE(named.size(), kindsNamed);
    }

    // The folders the tools search, from the file in the home's configuration: the macOS
    // names first, then the system's where they differ; a kind the file leaves out (or no
    // file) has the freedesktop default ("~/Videos") as the desktop does.
    void foldersSearched_data()
    {
        QTest::addColumn<QByteArray>("file"); // "missing", or the file's text
        QTest::addColumn<QStringList>("names");
        QTest::newRow("no file") << QByteArray("missing")
                                 << QStringList{"Downloads", "Movies", "Videos", "Pictures"};
        QTest::newRow("English names")
            << QByteArray("XDG_VIDEOS_DIR=\"$HOME/Videos\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n")
            << QStringList{"Downloads", "Movies", "Videos", "Pictures"};
        QTest::newRow("French names")
            << QByteArray("XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\nXDG_DOWNLOAD_DIR=\"$HOME/"
                          "Téléchargements\"\nXDG_PICTURES_DIR=\"$HOME/Images\"\n")
            << QStringList{"Downloads", "Téléchargements", "Movies",
                           "Vidéos",    "Pictures",        "Images"};
        QTest::newRow("videos turned off") << QByteArray("XDG_VIDEOS_DIR=\"$HOME/\"\n")
                                           << QStringList{"Downloads", "Movies", "Pictures"};
        QTest::newRow("two kinds in one folder")
            << QByteArray("XDG_VIDEOS_DIR=\"$HOME/Pictures\"\n")
            << QStringList{"Downloads", "Movies", "Pictures"};
        QTest::newRow("a FIFO in its place")
            << QByteArray("fifo") << QStringList{"Downloads", "Movies", "Videos", "Pictures"};
    }
    void foldersSearched()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, names);
        TempHome home;
        const QString at = UserFolders::userDirsFile(home.path());
        QCOMPARE(at, home.file(".config/user-dirs.dirs"));
        if (file == "fifo") {
            home.mkdir(".config");
            QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
        } else if (file != "missing") {
            home.write(".config/user-dirs.dirs", file);
        }
        using enum UserFolder;
        const QList<Place> places = UserFolders::places({Downloads, Videos, Pictures}, home.path());
        QStringList found;
        for (const Place &place : places) {
            found.append(place.name);
            QCOMPARE(place.path, home.path() + u'/' + place.name);
        }
        QCOMPARE(found, names);
        QCOMPARE(UserFolders::paths({Downloads, Videos, Pictures}, home.path()).size(),
                 names.size());
    }

    // The configuration folder a user moved ($XDG_CONFIG_HOME) holds the file for this
    // process's home, and only for it.
    void theConfigurationFolderMayBeMoved()
    {
        TempHome home;
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.file("elsewhere")));
        home.write("elsewhere/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
        const QStringList found = UserFolders::paths({UserFolder::Videos}, home.path());
        const QString other = UserFolders::userDirsFile(QStringLiteral("/home/someone"));
        qputenv("XDG_CONFIG_HOME", old);
        QCOMPARE(found, (QStringList{home.file("Movies"), home.file("Filme")}));
        QCOMPARE(other, QStringLiteral("/home/someone/.config/user-dirs.dirs"));
    }

    // Every tool that searches the user's folders takes them from here: a path built from one
    // of their names ("/Downloads", filePath("Videos")) anywhere else in the app is named,
    // unless it is a place of another kind, each with why.
    void everyToolTakesTheUserFoldersFromHere()
    {
        static const QRegularExpression named(
            QStringLiteral("\"/(Desktop|Documents|Downloads|Music|Pictures|Movies|Videos|Public)"
                           "\\b|filePath\\(QStringLiteral\\(\"(Desktop|Documents|Downloads|"
                           "Music|Pictures|Movies|Videos|Public)\"\\)"));
        const QList<QPair<QString, QString>> otherPlaces{
            // The helper script's project folder and the projects folder, both by their macOS names.
            {QStringLiteral("services/children/Sorvick.cpp"), QStringLiteral("/Documents/GitHub/")},
            {QStringLiteral("services/files/Files.cpp"), QStringLiteral("/Documents/GitHub/")},
            // One app's own folder, a cache the AI list knows by that app's layout.
            {QStringLiteral("scan/AICachesScanner.cpp"), QStringLiteral("/Documents/ComfyUI")},
            // Where a chooser opens or a file is saved: a start the user moves from.
            {QStringLiteral("media/BackupPhotosGalleryModel.cpp"), QStringLiteral("\"/Pictures\"")},
            {QStringLiteral("devices/screen/DevicesScreen.cpp"), QStringLiteral("\"/Downloads\"")},
            {QStringLiteral("apps/SaveFolder.cpp"), QStringLiteral("\"/Documents\"")},
            {QStringLiteral("recovery/MacRecoveryModel.cpp"),
             QStringLiteral("/Desktop/Korvane Recovered")},
            // The photo library of macOS's Photos, which lives in that system's Pictures.
            {QStringLiteral("media/GeoModel.cpp"), QStringLiteral("\"/Pictures\"")},
            // The mirror's default sources: a setting the user edits, copied to a drive under
            // these names, not a search.
            {QStringLiteral("backup/MacFolderSyncModel.cpp"), QStringLiteral("\"/Documents\"")},
            {QStringLiteral("backup/MacFolderSyncModel.cpp"), QStringLiteral("\"/Downloads\"")},
        };
        const QStringList faults = linesNotExcepted(
            sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, named,
                                {QStringLiteral("services/places/UserFolders.cpp")}),
            otherPlaces);
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("the user's folders listed another way than through "
                                           "UserFolders:\n") +
                            faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestUserFolders)
#include "tst_UserFolders.moc"
