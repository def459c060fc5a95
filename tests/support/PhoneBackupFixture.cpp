#include "PhoneBackupFixture.h"
#include "StallWatchdog.h"

#include "GeoTaggedPhoto.h"
#include "Plist.h"
#include "SyntheticBackup.h"
#include "TestVideo.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace PhoneBackupFixture {

namespace {

// 2024-01-02 03:04:05 UTC in seconds since 2001.
constexpr qint64 kSeconds = 725857445;

QByteArray at(qint64 offset)
{
    return QByteArray::number(kSeconds + offset);
}

QByteArray messagesDatabase()
{
    QByteArray sql = "PRAGMA secure_delete=OFF;"
                     "CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id TEXT);"
                     "CREATE TABLE message(ROWID INTEGER PRIMARY KEY, date INTEGER, "
                     "is_from_me INTEGER, text TEXT, handle_id INTEGER);"
                     "INSERT INTO handle VALUES (1, '+15550100');"
                     "INSERT INTO message VALUES (1, " +
                     at(0) +
                     "000000000, 0, 'See you at the harbour', 1);"
                     "INSERT INTO message VALUES (2, " +
                     at(-60) + ", 1, 'On my way', 1);";
    // Deleted messages whose text stays in the freed pages.
    for (int i = 0; i < 60; ++i)
        sql += "INSERT INTO message VALUES (" + QByteArray::number(100 + i) + ", " + at(-600) +
               ", 0, 'Deleted note " + QByteArray::number(i) +
               ": meet Anna by the old lighthouse', 1);";
    sql += "DELETE FROM message WHERE ROWID >= 100;";
    return PlainBackup::databaseBytes(sql);
}

} // namespace

QList<PlainBackup::File> files()
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    const QString home = QStringLiteral("HomeDomain");
    QList<PlainBackup::File> out = {
        {home, "Library/SMS/sms.db", messagesDatabase()},
        {home, "Library/CallHistoryDB/CallHistory.storedata",
         PlainBackup::databaseBytes(
             "CREATE TABLE ZCALLRECORD(Z_PK INTEGER PRIMARY KEY, ZDATE REAL, ZORIGINATED "
             "INTEGER, ZANSWERED INTEGER, ZSERVICE_PROVIDER TEXT, ZADDRESS BLOB, ZDURATION "
             "REAL);"
             "INSERT INTO ZCALLRECORD VALUES (1, " +
             at(0) + ", 1, 0, 'com.apple.Telephony', '+15550100', 59.6);")},
        {home, "Library/AddressBook/AddressBook.sqlitedb",
         PlainBackup::databaseBytes(
             "CREATE TABLE ABPerson(ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, "
             "Organization TEXT);"
             "CREATE TABLE ABMultiValue(record_id INTEGER, property INTEGER, value TEXT);"
             "INSERT INTO ABPerson VALUES (1, 'Anna', 'Berg', NULL);"
             "INSERT INTO ABPerson VALUES (2, 'Ben', 'Cole', 'Acme Inc');"
             "INSERT INTO ABMultiValue VALUES (1, 3, '+15550100');"
             "INSERT INTO ABMultiValue VALUES (1, 4, 'anna@example.com');")},
        {home, "Library/Calendar/Calendar.sqlitedb",
         PlainBackup::databaseBytes(
             "CREATE TABLE Calendar(ROWID INTEGER PRIMARY KEY, title TEXT);"
             "CREATE TABLE CalendarItem(ROWID INTEGER PRIMARY KEY, summary TEXT, start_date "
             "REAL, end_date REAL, calendar_id INTEGER);"
             "INSERT INTO Calendar VALUES (1, 'Home');"
             "INSERT INTO CalendarItem VALUES (1, 'Dentist', " +
             at(3600) + ", " + at(7200) + ", 1);")},
        {QStringLiteral("CameraRollDomain"), "Media/PhotoData/Photos.sqlite",
         PlainBackup::databaseBytes(
             "CREATE TABLE ZASSET(Z_PK INTEGER PRIMARY KEY, ZDATECREATED REAL, ZLATITUDE REAL,"
             " ZLONGITUDE REAL, ZDIRECTORY TEXT, ZFILENAME TEXT, ZHIDDEN INTEGER,"
             " ZTRASHEDSTATE INTEGER);"
             "INSERT INTO ZASSET VALUES (1, " +
             at(0) +
             ", 48.137154, 11.576124, 'DCIM/100APPLE', 'IMG_0001.JPG', 0, 0);"
             "INSERT INTO ZASSET VALUES (2, " +
             at(60) +
             ", 52.520008, 13.404954, 'DCIM/100APPLE', 'IMG_0002.JPG', 0, 0);"
             "INSERT INTO ZASSET VALUES (3, " +
             at(120) +
             ", -180.0, -180.0, 'DCIM/100APPLE', 'IMG_0005.JPG', 1, 0);"
             "INSERT INTO ZASSET VALUES (4, " +
             at(180) + ", -180.0, -180.0, 'DCIM/100APPLE', 'IMG_0006.JPG', 0, 1);")},
        {QStringLiteral("SystemPreferencesDomain"), "SystemConfiguration/com.apple.wifi.plist",
         Plist::toXml(QVariantMap{
             {"List of known networks", QVariantList{QVariantMap{{"SSID_STR", "Harbour Cafe"}},
                                                     QVariantMap{{"SSID_STR", "Home 5G"}}}}})},
    };
    // A few apps' data, the first of them known by name.
    for (int i = 0; i < 3; ++i)
        out.append({QStringLiteral("AppDomain-com.burbn.instagram"),
                    QStringLiteral("Documents/cache%1.bin").arg(i), QByteArray(2048, 'i')});
    out.append({QStringLiteral("AppDomain-com.example.Tracker"), "Library/Preferences/t.plist",
                QByteArray(512, 't')});
    out.append(photoFiles());
    return out;
}

QList<PlainBackup::File> photoFiles()
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    QTemporaryDir made;
    const auto fileBytes = [&](const QString &name) {
        QFile file(made.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto jpeg = [&](const QString &name, const std::optional<PhotoPosition> &position) {
        (void)writeGeoTaggedJpeg(made.filePath(name), position, 96);
        return paddedJpeg(fileBytes(name));
    };
    // Noise does not compress: the screenshot is a picture, not an icon, by its size.
    const auto png = [&](const QString &name, QColor colour) {
        QImage image(120, 200, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                image.setPixelColor(x, y, colour.lighter(80 + int(seed >> 26)));
            }
        }
        (void)image.save(made.filePath(name), "PNG");
        return fileBytes(name);
    };
    const QString roll = QStringLiteral("CameraRollDomain");
    const QString dcim = QStringLiteral("Media/DCIM/100APPLE/");
    QList<PlainBackup::File> out = {
        {roll, dcim + "IMG_0001.JPG",
         jpeg("IMG_0001.JPG", PhotoPosition{48.137154, 11.576124, {}})},
        {roll, dcim + "IMG_0002.JPG",
         jpeg("IMG_0002.JPG", PhotoPosition{52.520008, 13.404954, {}})},
        {roll, dcim + "IMG_0003.PNG", png("IMG_0003.PNG", QColor(40, 90, 160))},
        {roll, dcim + "IMG_0005.JPG", jpeg("IMG_0005.JPG", std::nullopt)},
        {roll, dcim + "IMG_0006.JPG", jpeg("IMG_0006.JPG", std::nullopt)},
        {QStringLiteral("MediaDomain"), "Library/SMS/Attachments/4a/10/IMG_7001.JPG",
         jpeg("IMG_7001.JPG", std::nullopt)},
    };
    // A machine that can't write the video goes without it.
    if (writeTestMp4(made.filePath("IMG_0004.MP4"), {Qt::darkRed, Qt::darkGreen, Qt::darkBlue}, 2,
                     QSize(96, 64)))
        out.append({roll, dcim + "IMG_0004.MP4", fileBytes("IMG_0004.MP4")});
    return out;
}

QList<PlainBackup::File> whatsAppFiles()
{
    QTemporaryDir made;
    const QString path = made.filePath("photo.jpg");
    (void)writeGeoTaggedJpeg(path, std::nullopt, 64);
    QFile file(path);
    return {{QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared"),
             "Message/Media/447700900123@s.whatsapp.net/a/b/photo.jpg",
             paddedJpeg(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray())}};
}

bool writePlain(const QString &folder, const QList<PlainBackup::File> &extra)
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    PlainBackup backup;
    backup.deviceName = QString::fromUtf16(kPlainName);
    for (const PlainBackup::File &file : files() + extra)
        backup.addFile(file);
    return backup.write(folder);
}

bool writeEncrypted(const QString &folder, const QString &password,
                    const QList<PlainBackup::File> &extra)
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    SyntheticBackup backup(password, 3);
    for (const PlainBackup::File &file : files() + extra)
        backup.addFile({file.domain, file.relativePath, file.content});
    if (!backup.write(folder))
        return false;
    QFile info(folder + QStringLiteral("/Info.plist"));
    return info.open(QIODevice::WriteOnly) &&
           info.write(Plist::toXml(QVariantMap{
               {"Device Name", QString::fromUtf16(kEncryptedName)},
               {"Product Type", "iPhone16,1"},
               {"Product Version", "17.4"},
               {"Last Backup Date", QDateTime(QDate(2025, 11, 2), QTime(9, 30), Qt::UTC)}})) > 0;
}

} // namespace PhoneBackupFixture
