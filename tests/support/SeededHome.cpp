#include "SeededHome.h"

#include "GeoTaggedPhoto.h"
#include "MessagesFixture.h"
#include "PhoneBackupFixture.h"
#include "PlainBackup.h"
#include "Plist.h"
#include "SqlFixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const QString kBackupRoot = QStringLiteral("Library/Application Support/MobileSync/Backup/");
const QString kPhoneFolder = QStringLiteral("00008110-001A2B3C0E41801E");
const QString kWatchFolder = QStringLiteral("00008030-000E5D2A1BC3402E");

// Bytes that are really on the disk (a cache is measured by what it occupies), made without
// writing them one by one.
bool allocate(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::posix_fallocate(fd, 0, off_t(bytes)) == 0;
    ::close(fd);
    return ok;
}

// A file as big as a real one on paper, taking no room.
bool sparse(const TempHome &home, const QString &relative, qint64 bytes)
{
    return QFileInfo(home.writeSparse(relative, bytes)).size() == bytes;
}

// Bytes that differ from file to file and do not compress, so duplicate sets are only the
// copies made on purpose.
QByteArray noise(quint32 seed, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

void setModified(const QString &path, const QDateTime &when)
{
    const timeval times[2] = {{time_t(when.toSecsSinceEpoch()), 0},
                              {time_t(when.toSecsSinceEpoch()), 0}};
    ::utimes(QFile::encodeName(path).constData(), times);
}

QByteArray plist(const QVariantMap &map)
{
    return Plist::toXml(map);
}

} // namespace

SeededHome::SeededHome() : m_brew(m_home.file(QStringLiteral(".homebrew")))
{
    writeFiles();
    writeLibrary();
    writeApps();
    writeDeveloper();
    writeTrash();
    writePictures();
    writeDatabases();
    writeBackups();
    writeTools();
}

QString SeededHome::phoneBackup() const
{
    return m_home.file(kBackupRoot + kPhoneFolder);
}

QString SeededHome::watchBackup() const
{
    return m_home.file(kBackupRoot + kWatchFolder);
}

// Large files, duplicates and downloads, one of them known malware by its fingerprint.
void SeededHome::writeFiles()
{
    const qint64 gb = qint64(1) << 30;
    check(sparse(m_home,
                 QStringLiteral("Downloads/Ubuntu 24.04.1 LTS desktop installer for the family "
                                "laptop (amd64, full edition).iso"),
                 5 * gb + 123456789));
    check(sparse(m_home,
                 QStringLiteral("Movies/Wedding of Charlotte and Maximilian, ceremony and "
                                "reception, full-length master copy.mov"),
                 12 * gb));
    check(sparse(m_home, QStringLiteral("Documents/Virtual machines/Windows 11 Enterprise "
                                        "evaluation disk image for testing.vdi"),
                 40 * gb));
    check(sparse(m_home, QStringLiteral("Music/Complete recordings of the Berlin Philharmonic, "
                                        "Beethoven symphonies 1-9 (lossless).flac"),
                 300 * (qint64(1) << 20)));

    // Duplicate sets: the same bytes under two or three names.
    const QList<QStringList> sets = {
        {QStringLiteral("Documents/Quarterly report for the board of directors, final version "
                        "approved by legal.pdf"),
         QStringLiteral("Downloads/Quarterly report for the board of directors, final version "
                        "approved by legal (1).pdf"),
         QStringLiteral("Desktop/Quarterly report for the board of directors, final version "
                        "approved by legal copy.pdf")},
        {QStringLiteral("Documents/Scans/Passport and residence permit, both pages, scanned at "
                        "600 dpi.png"),
         QStringLiteral("Downloads/Passport and residence permit, both pages, scanned at 600 "
                        "dpi.png")},
        {QStringLiteral("Music/Podcasts/Episode 142 - The long interview with the author of the "
                        "book about rivers.mp3"),
         QStringLiteral("Downloads/Episode 142 - The long interview with the author of the book "
                        "about rivers.mp3")},
    };
    quint32 seed = 11;
    for (const QStringList &set : sets) {
        const QByteArray bytes = noise(seed++, 300 * 1024);
        for (const QString &name : set)
            m_home.write(name, bytes);
    }

    // A download the fingerprint list knows.
    const QByteArray sample = "not really a trojan, only its fingerprint is known\n" + noise(3, 4096);
    m_home.write(QStringLiteral("Downloads/Free video converter pro installer (cracked).dmg"),
                 sample);
    const QByteArray digest = QCryptographicHash::hash(sample, QCryptographicHash::Sha256).toHex();
    QByteArray hashes = "CREATE TABLE h(x TEXT PRIMARY KEY);INSERT INTO h VALUES ('" + digest + "');";
    for (int i = 0; i < 200; ++i)
        hashes += "INSERT INTO h VALUES ('" +
                  QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256)
                      .toHex() +
                  "');";
    check(execSql(m_home.file(QStringLiteral(
                      "Library/Application Support/Korvane/malware-hashes.sqlite")),
                  hashes));
}

// Caches, logs, crash reports, saved state, launch agents and leftovers of apps gone.
void SeededHome::writeLibrary()
{
    const qint64 mb = qint64(1) << 20;
    for (const QString &name :
         {QStringLiteral("com.adobe.acc.AdobeDesktopService.helper.background"),
          QStringLiteral("com.spotify.client"), QStringLiteral("org.mozilla.firefox"),
          QStringLiteral("Google Chrome Helper (Renderer) shader cache"),
          QStringLiteral("com.microsoft.teams2.notificationcenter.cache")})
        check(allocate(m_home.file(QStringLiteral("Library/Caches/") + name + "/data.bin"),
                       6 * mb + name.size() * 1000));
    check(allocate(m_home.file(QStringLiteral(
                       "Library/Containers/com.example.PhotoEditorProSandboxed/Data/Library/"
                       "Caches/thumbnails.db")),
                   60 * mb));

    // Logs: one quiet, one with errors, crash reports of long-named apps.
    m_home.write(QStringLiteral("Library/Logs/Photo Editor Professional/editor-session.log"),
                 "2025-01-04 10:00:01 started\n2025-01-04 10:00:02 error: the plug-in "
                 "\"Film grain simulator\" could not be loaded\n2025-01-04 10:00:03 ERROR "
                 "autosave failed\n");
    m_home.write(QStringLiteral("Library/Logs/korvane-daily.log"), "2025-01-04 daily clean ran\n");
    for (int i = 0; i < 4; ++i)
        m_home.write(QStringLiteral("Library/Logs/DiagnosticReports/Photo Editor "
                                    "Professional-2025-01-0%1-101112.ips")
                         .arg(i + 1),
                     "{\"app_name\":\"Photo Editor Professional\",\"bug_type\":\"309\"}\n"
                     "{\"exception\":{\"type\":\"EXC_BAD_ACCESS\"}}\n");
    m_home.write(QStringLiteral("Library/Logs/DiagnosticReports/com.example.sync-agent-with-a-"
                                "long-name_2025-01-02-080910_MacBook-Pro.crash"),
                 "Process: sync-agent\nException Type: EXC_CRASH (SIGABRT)\n");
    for (const QString &name : {QStringLiteral("com.example.PhotoEditorPro.savedState"),
                                QStringLiteral("org.videolan.vlc.savedState")})
        m_home.write(QStringLiteral("Library/Saved Application State/") + name + "/windows.plist",
                     noise(5, 20000));

    // Launch agents: one whose program is gone, one kept.
    m_home.write(QStringLiteral("Library/LaunchAgents/com.example.updater.background-helper.plist"),
                 plist({{"Label", "com.example.updater.background-helper"},
                        {"ProgramArguments",
                         QStringList{"/Applications/Removed Example Suite.app/Contents/MacOS/"
                                     "updater-helper",
                                     "--check-every-hour"}}}));
    m_home.write(QStringLiteral("Library/LaunchAgents/org.example.sync.plist"),
                 plist({{"Label", "org.example.sync"}, {"Program", "/bin/sh"}}));

    // Leftovers of apps no longer installed.
    for (const QString &relative :
         {QStringLiteral("Library/Application Support/com.removedvendor.PhotoOrganizerDeluxe/"
                         "library.db"),
          QStringLiteral("Library/Preferences/com.removedvendor.PhotoOrganizerDeluxe.plist"),
          QStringLiteral("Library/Caches/com.removedvendor.PhotoOrganizerDeluxe/cache.db"),
          QStringLiteral("Library/Containers/com.removedvendor.WeatherWidgetExtension/Data/x")})
        m_home.write(relative, noise(7, 40000));
}

// Installed apps, each with some data of its own, one with a very long name.
void SeededHome::writeApps()
{
    const struct
    {
        const char *name;
        const char *id;
    } apps[] = {
        {"Photo Editor Professional 2025 Creative Studio Edition", "com.example.PhotoEditorPro"},
        {"VLC", "org.videolan.vlc"},
        {"Visual Studio Code - Insiders", "com.microsoft.VSCodeInsiders"},
        {"Spotify", "com.spotify.client"},
        {"Firefox Developer Edition", "org.mozilla.firefoxdeveloperedition"},
    };
    for (const auto &app : apps) {
        const QString bundle = QStringLiteral("Applications/") + QString::fromUtf8(app.name) + ".app";
        m_home.write(bundle + "/Contents/Info.plist",
                     plist({{"CFBundleIdentifier", app.id},
                            {"CFBundleName", app.name},
                            {"CFBundleShortVersionString", "12.4.1 (build 20250104)"},
                            {"CFBundleExecutable", "main"}}));
        m_home.write(bundle + "/Contents/MacOS/main", noise(9, 8000));
        m_home.write(QStringLiteral("Library/Application Support/") + QString::fromUtf8(app.id) +
                         "/settings.json",
                     "{}");
        m_home.write(QStringLiteral("Library/Preferences/") + QString::fromUtf8(app.id) + ".plist",
                     plist({{"LastRun", "yes"}}));
    }
}

// Tool caches, project caches through the helper script, model caches.
void SeededHome::writeDeveloper()
{
    const qint64 mb = qint64(1) << 20;
    for (const QString &relative :
         {QStringLiteral("Library/Developer/Xcode/DerivedData/PhotoEditorPro-abcdefghijklmnop/"
                         "Build/x.o"),
          QStringLiteral("Library/Caches/pip/http/a.bin"),
          QStringLiteral("Library/Caches/Yarn/v6/npm-react-18.2.0.tgz"),
          QStringLiteral("Library/Caches/ms-playwright/chromium-1091/chrome"),
          QStringLiteral("Library/Caches/go-build/ab/abcdef")})
        check(allocate(m_home.file(relative), 3 * mb));
    check(allocate(m_home.file(QStringLiteral("Library/Developer/CoreSimulator/Devices/"
                                              "6F1D0A2E-1111-2222-3333-444455556666/data/x")),
                   2 * mb));

    // The project cleaner's helper, as the app accepts it: it reports what it would clean.
    const QString project = m_home.file(QStringLiteral("Documents/GitHub/photo-editor-web"));
    m_home.write(QStringLiteral("Documents/GitHub/photo-editor-web/package.json"), "{}");
    QByteArray script = "case \"$1\" in\nclean)\n";
    const auto line = [&](const char *tier, const QString &label, const QString &path, int kb,
                          const char *cmd) {
        script += "print '{\"tier\":\"" + QByteArray(tier) + "\",\"label\":\"" + label.toUtf8() +
                  "\",\"path\":\"" + path.toUtf8() + "\",\"kb\":" + QByteArray::number(kb) +
                  ",\"cmd\":\"" + cmd + "\"}'\n";
    };
    line("cache", "dist", project + "/dist", 20480, "");
    line("env", "node_modules", project + "/node_modules", 812000, "");
    line("env", "node_modules", project + "/packages/design-system/node_modules", 240000, "");
    line("env", ".venv", project + "/tools/image-pipeline/.venv", 190000, "");
    line("file", "npm-debug.log", project + "/npm-debug.log", 12, "rm -f npm-debug.log");
    line("global", "npm cache", m_home.file(".npm/_cacache"), 640000, "npm cache clean --force");
    script += ";;\n*) print 'No model folders over 1 GB under ~/Documents/GitHub.' ;;\nesac\n";
    m_home.installSorvick(script);

    // Model caches.
    for (const QString &relative :
         {QStringLiteral(".cache/huggingface/hub/models--stabilityai--stable-diffusion-xl-base-1.0/"
                         "blobs/a"),
          QStringLiteral(".cache/huggingface/hub/models--meta-llama--Meta-Llama-3.1-8B-Instruct/"
                         "blobs/b"),
          QStringLiteral(".ollama/models/blobs/sha256-abc"),
          QStringLiteral("ComfyUI/models/checkpoints/juggernautXL_v9Rundiffusionphoto2.safetensors"),
          QStringLiteral("ComfyUI/output/ComfyUI_00001_.png")})
        check(allocate(m_home.file(relative), 2 * mb));
}

// The Trash, with long names and where they came from.
void SeededHome::writeTrash()
{
    const QString trash = QStringLiteral(".local/share/Trash/");
    const QStringList names = {
        QStringLiteral("Screen Recording 2025-01-04 at 10.11.12 of the quarterly planning "
                       "meeting.mov"),
        QStringLiteral("Old tax return documents for the years 2019, 2020 and 2021 (scanned).zip"),
        QStringLiteral("Untitled.txt"),
        QStringLiteral("Photo Editor Professional 2025 Creative Studio Edition installer.dmg"),
    };
    int i = 0;
    for (const QString &name : names) {
        const QString path = m_home.write(trash + "files/" + name, noise(20 + i, 50000 + i * 1000));
        setModified(path, QDateTime::currentDateTime().addDays(-3 - i));
        m_home.write(trash + "info/" + name + ".trashinfo",
                     "[Trash Info]\nPath=" + m_home.file("Documents/" + name).toUtf8() +
                         "\nDeletionDate=2025-01-0" + QByteArray::number(i + 1) + "T10:11:12\n");
        ++i;
    }
}

// Pictures, most of them geotagged, under names as long as a camera app's exports.
void SeededHome::writePictures()
{
    const struct
    {
        const char *name;
        double latitude;
        double longitude;
    } pictures[] = {
        {"Holiday in Provence with the whole family, lavender fields edition (2).jpg", 43.8367,
         5.0400},
        {"Holiday in Provence with the whole family, lavender fields edition.jpg", 43.8370, 5.0410},
        {"Sunset over the harbour of Saint-Jean-Cap-Ferrat from the lighthouse path.jpg",
         43.6840, 7.3310},
        {"IMG_20240817_181512_HDR.jpg", 52.5200, 13.4050},
        {"Birthday party in the garden, everyone together before the cake.jpg", 52.5210, 13.4060},
        {"Hiking the Vallée de la Clarée with Anna and Ben, day three.jpg", 45.0500, 6.6300},
    };
    for (const auto &picture : pictures) {
        const QString path = m_home.file(QStringLiteral("Pictures/") + QString::fromUtf8(picture.name));
        const bool ok = writeGeoTaggedJpeg(path, PhotoPosition{picture.latitude, picture.longitude, {}},
                                           64);
        check(ok);
        QFile file(path);
        if (ok && file.open(QIODevice::ReadWrite)) {
            const QByteArray padded = paddedJpeg(file.readAll());
            file.seek(0);
            file.write(padded);
        }
    }
    // A screenshot without a position.
    QImage shot(640, 400, QImage::Format_RGB32);
    shot.fill(QColor(30, 60, 90));
    const QString shotPath = m_home.file(QStringLiteral(
        "Pictures/Screenshots/Screenshot 2025-01-04 at 10.11.12 of the settings window.png"));
    QDir().mkpath(QFileInfo(shotPath).absolutePath());
    check(shot.save(shotPath));
}

// Messages, the data trail's sources and a browser's history.
void SeededHome::writeDatabases()
{
    using namespace MessagesFixture;
    check(execSql(
        m_home.file(QStringLiteral("Library/Messages/chat.db")),
        schema() +
            "INSERT INTO handle VALUES (1, 'alexandra.montgomery-fitzgerald@example.com');"
            "INSERT INTO chat VALUES (1, 'Alexandra Montgomery-Fitzgerald', "
            "'alexandra.montgomery-fitzgerald@example.com', 'iMessage');"
            "INSERT INTO chat VALUES (2, 'Family group: holiday planning for the summer in "
            "Provence', 'chat123456789', 'iMessage');"
            "INSERT INTO message VALUES (1, 'Are you coming to the harbour tonight? We are "
            "meeting at the old lighthouse at eight.', NULL, 0, 700000000000000000, 1, 0, 0, "
            "0);"
            "INSERT INTO message VALUES (2, 'Yes, on my way.', NULL, 1, 700000060000000000, "
            "NULL, 0, 0, 0);"
            "INSERT INTO message VALUES (3, 'Who booked the house near Gordes?', NULL, 0, "
            "700000120000000000, 1, 0, 0, 0);"
            "INSERT INTO chat_message_join VALUES (1, 1);"
            "INSERT INTO chat_message_join VALUES (1, 2);"
            "INSERT INTO chat_message_join VALUES (2, 3);"));

    QByteArray downloads = "CREATE TABLE LSQuarantineEvent (LSQuarantineTimeStamp REAL, "
                           "LSQuarantineAgentName TEXT, LSQuarantineDataURLString TEXT, "
                           "LSQuarantineOriginURLString TEXT);";
    for (int i = 0; i < 6; ++i)
        downloads += "INSERT INTO LSQuarantineEvent VALUES (" +
                     QByteArray::number(780000000 + i * 3600) +
                     ", 'Firefox Developer Edition', 'https://downloads.example-mirror.org/"
                     "releases/2025/photo-editor-professional-installer-" +
                     QByteArray::number(i) +
                     ".dmg', 'https://www.example-software-vendor.com/download');";
    check(execSql(m_home.file(QStringLiteral(
                      "Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2")),
                  downloads));
    check(execSql(m_home.file(QStringLiteral(
                      "Library/Application Support/Knowledge/knowledgeC.db")),
                  "CREATE TABLE ZOBJECT (ZSTREAMNAME TEXT, ZVALUESTRING TEXT, ZSTARTDATE REAL, "
                  "ZENDDATE REAL);"
                  "INSERT INTO ZOBJECT VALUES ('/app/usage', "
                  "'com.example.PhotoEditorPro', 0, 9000);"
                  "INSERT INTO ZOBJECT VALUES ('/app/usage', 'org.videolan.vlc', 0, 5400);"));
    check(execSql(m_home.file(QStringLiteral(".config/chromium/Default/History")),
                  "CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT, title TEXT, "
                  "last_visit_time INTEGER);"
                  "INSERT INTO urls VALUES (1, 'https://www.example-news-site.com/world/europe/"
                  "a-very-long-article-about-the-summer-heat-in-southern-france', 'Summer heat "
                  "in southern France breaks records for the third year in a row', "
                  "13380000000000000);"
                  "INSERT INTO urls VALUES (2, 'https://maps.example.com/', 'Maps', "
                  "13380000100000000);"));
    m_home.write(QStringLiteral(".zsh_history"),
                 ": 1700000000:0;git clone https://github.com/example/photo-editor-web.git\n"
                 ": 1700000001:0;cd photo-editor-web && npm install && npm run build -- "
                 "--production --verbose\n");
}

// The phone backup, real in shape (many domains, photos, app data), and the Watch's phone.
void SeededHome::writeBackups()
{
    PlainBackup phone;
    phone.deviceName = kPhoneName;
    phone.productName = QStringLiteral("iPhone 15 Pro Max");
    phone.productVersion = QStringLiteral("18.2.1");
    for (const PlainBackup::File &file :
         PhoneBackupFixture::files() + PhoneBackupFixture::whatsAppFiles())
        phone.addFile(file);
    const QStringList apps = {
        QStringLiteral("AppDomain-com.example.PhotoEditorProfessionalMobileCompanion"),
        QStringLiteral("AppDomain-net.whatsapp.WhatsApp"),
        QStringLiteral("AppDomain-com.spotify.client"),
        QStringLiteral("AppDomain-com.toyopagroup.picaboo"),
        QStringLiteral("AppDomainGroup-group.com.apple.NanoWatchFaces"),
        QStringLiteral("SysContainerDomain-com.apple.Carousel"),
    };
    for (const QString &domain : apps)
        phone.addFiles(domain, 4);
    // A phone as full as a real one: hundreds of apps, more than the apps card lists.
    for (int i = 1; i <= kMoreApps; ++i)
        phone.addFiles(QStringLiteral("AppDomain-com.example.companion-app-number-%1").arg(i), 1);
    check(phone.write(m_home.file(kBackupRoot + kPhoneFolder)));

    PlainBackup watch;
    watch.deviceName = kWatchPhoneName;
    watch.productVersion = QStringLiteral("15.1.1");
    watch.lastBackup = QDateTime(QDate(2021, 12, 3), QTime(19, 33, 13), QTimeZone::systemTimeZone());
    watch.addFiles(QStringLiteral("AppDomainGroup-group.com.apple.NanoWatchFaces"), 3);
    watch.addFiles(QStringLiteral("SysContainerDomain-com.apple.Carousel"), 2);
    watch.addFiles(QStringLiteral("HomeDomain"), 4);
    watch.addFiles(QStringLiteral("HealthDomain"), 2);
    check(watch.write(m_home.file(kBackupRoot + kWatchFolder)));
}

// Stand-ins for the system tools the lists ask, each answering as the real one does.
void SeededHome::writeTools()
{
    m_home.installFakeTool(QStringLiteral("du"));
    m_home.installScript(QStringLiteral("launchctl"), "#!/bin/sh\nexit 0\n");
    m_home.installScript(QStringLiteral("pkgutil"),
                         "#!/bin/sh\n"
                         "case \"$1\" in\n"
                         "  --pkgs) printf 'com.example.PhotoEditorPro.pkg\\n"
                         "com.example.PhotoEditorPro.ContentLibraryWithSampleProjects\\n"
                         "org.python.Python.PythonFramework-3.12\\n' ;;\n"
                         "  --pkg-info) printf 'version: 12.4.1\\nlocation: Applications\\n"
                         "install-time: 1700000000\\n' ;;\n"
                         "esac\n");
    m_home.installScript(QStringLiteral("qlmanage"), "#!/bin/sh\nexit 0\n");
    m_brew.installTool(QStringLiteral("brew"), R"sh(#!/bin/sh
case "$*" in
"outdated --formula --verbose") printf 'imagemagick (7.1.1-21) < 7.1.1-43\nffmpeg (6.1.1_2) < 7.1_4\n' ;;
"outdated --cask --greedy --verbose") printf 'firefox@developer-edition (133.0b9) != 134.0b5\nvisual-studio-code@insiders (1.97.0) != 1.98.0\n' ;;
"outdated --verbose") printf 'imagemagick (7.1.1-21) < 7.1.1-43\n' ;;
"list --cask --versions") printf 'firefox@developer-edition 133.0b9\nvisual-studio-code@insiders 1.97.0\n' ;;
leaves) printf 'imagemagick\nffmpeg\n' ;;
esac
)sh");
}
