#include "BackupCrypto.h"

#include "Plist.h"
#include "PrivateTemp.h"
#include "SQLite.h"
#include "SyntheticBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

#include <sys/stat.h>

using namespace BackupCrypto;

namespace {

const QString kPassword = QStringLiteral("hunter2 secret");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry :
         QDir(from).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

int mode(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

QStringList messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages.append(message);
}

} // namespace

using Mutation = std::function<void(const QString &folder)>;
Q_DECLARE_METATYPE(Mutation)

class TestBackupManifest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;  // stands in for the system temporary folder
    QTemporaryDir m_work; // backups and databases of the tests
    QString m_folder;     // the synthetic backup
    SyntheticBackup m_backup{kPassword};
    QList<SyntheticBackup::File> m_files;

    // What is left in the app's private temporary folder (which lives in m_tmp here).
    QStringList tempEntries() const
    {
        return QDir(privateTempFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }

    // A plain manifest database with hand-made rows, in a folder whose name needs escaping
    // in a URI.
    QString plainManifest()
    {
        const QString folder = m_work.filePath(QStringLiteral("odd ?#% folder"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Manifest.db");
        if (QFile::exists(path))
            return path;
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(
            db,
            "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, "
            "flags INTEGER, file BLOB);"
            "INSERT INTO Files VALUES ('id1', 'HomeDomain', 'Library/Notes/notes-2.txt', 1, x'01');"
            "INSERT INTO Files VALUES ('id2', 'HomeDomain', 'Library/SMS/SMS.DB', 1, x'02');"
            "INSERT INTO Files VALUES ('id3', 'HomeDomain', 'Library/no-record', 1, NULL);"
            "INSERT INTO Files VALUES ('id4', 'HomeDomain', NULL, 1, x'04');"
            "INSERT INTO Files VALUES ('id5', 'HomeDomain', 'Library/100%_done.txt', 1, x'05');"
            "INSERT INTO Files VALUES ('id6', 'HomeDomain', 'Library/a_b.txt', 1, x'06');"
            "INSERT INTO Files VALUES ('id7', 'HomeDomain', 'Library/empty-record', 1, x'');"
            "INSERT INTO Files VALUES ('id8', 'CameraRollDomain', 'Media/x.jpg', 1, x'08');",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(m_tmp.path()).canonicalPath());
        QVERIFY(privateTempFolder().startsWith(m_tmp.path()));

        QByteArray large(300 * 1024 + 5, '\0');
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char((i * 131) ^ (i >> 9));
        const QByteArray heic =
            QByteArray("\x00\x00\x00\x18", 4) + "ftypheic" + QByteArray(200, 'h');
        m_files = {
            {"HomeDomain", "Library/SMS/sms.db", "SQLite format 3\0 not really", 3, 1700000000,
             1600000000, true},
            {"CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.HEIC", heic, 1, 1, 1, false},
            {"HomeDomain", "Library/Notes/notes-2.txt", "sixteen bytes!!!", 2, 0, 0, true},
            {"AppDomain-com.example.app", "Documents/big.bin", large, 3, 0, 0, true},
        };
        for (const auto &file : m_files)
            m_backup.addFile(file);
        m_folder = m_work.filePath(QStringLiteral("backup"));
        QVERIFY(m_backup.write(m_folder));
    }

    void cleanup() { QCOMPARE(tempEntries(), QStringList()); }

    void roundTrip()
    {
        const auto opened = openEncryptedBackup(m_folder, kPassword);
        QVERIFY(opened.has_value());
        for (const auto &file : m_files) {
            const auto row =
                BackupCrypto::lookupFile(opened->manifestDB, file.domain, file.relativePath);
            QVERIFY2(row.has_value(), qPrintable(file.relativePath));
            QCOMPARE(row->fileID, SyntheticBackup::fileIdOf(file.domain, file.relativePath));
            const auto info = fileInfo(row->blob);
            QVERIFY(info.has_value());
            QCOMPARE(info->protectionClass, file.protectionClass);
            QCOMPARE(info->size, file.content.size());
            QCOMPARE(info->modified, file.modified);
            const QString stored = m_folder + '/' + row->fileID.left(2) + '/' + row->fileID;
            const auto plain = decryptFile(stored, *info, opened->keybag);
            QVERIFY(plain.has_value());
            QVERIFY2(*plain == file.content, qPrintable(file.relativePath));
            const auto head = decryptPrefix(stored, *info, opened->keybag, 64);
            QVERIFY(head.has_value());
            QCOMPARE(head->left(file.content.size()), file.content.left(64));
        }
        const auto photos = BackupCrypto::listFiles(opened->manifestDB, "CameraRollDomain", 100000);
        QCOMPARE(photos.size(), 1);
        const auto info = fileInfo(photos.first().blob);
        const auto head = decryptPrefix(m_folder + '/' + photos.first().fileID.left(2) + '/' +
                                            photos.first().fileID,
                                        *info, opened->keybag, 64);
        QVERIFY(isImage(*head));
        QCOMPARE(fileExtension(*head), QStringLiteral("heic"));
        removeDecryptedCopy(opened->manifestDB);
    }

    void decryptedCopyIsPrivateAndRemovable()
    {
        const auto first = openEncryptedBackup(m_folder, kPassword);
        const auto second = openEncryptedBackup(m_folder, kPassword);
        QVERIFY(first && second);
        QVERIFY(first->manifestDB != second->manifestDB);
        for (const QString &path : {first->manifestDB, second->manifestDB}) {
            const QFileInfo file(path);
            QVERIFY(file.fileName().startsWith("vx_manifest_"));
            QVERIFY(file.fileName().endsWith(".db"));
            QCOMPARE(mode(path), 0600);
            const QFileInfo folder(file.absolutePath());
            QVERIFY(folder.fileName().startsWith("vx_"));
            // Inside the app's private temporary folder, never loose in the shared one.
            QCOMPARE(QDir(folder.absolutePath()).canonicalPath(),
                     QDir(privateTempFolder()).canonicalPath());
            QCOMPARE(mode(folder.filePath()), 0700);
            QVERIFY(SQLite::isDatabase(path));
        }
        QCOMPARE(tempEntries().size(), 2);
        removeDecryptedCopy(first->manifestDB);
        removeDecryptedCopy(second->manifestDB);
        QCOMPARE(tempEntries(), QStringList());
    }

    void longerManifestKeyReadsItsFirst44Bytes()
    {
        SyntheticBackup backup(kPassword, 5);
        backup.manifestKeyTail = "tail";
        backup.addFile(m_files.first());
        const QString folder = m_work.filePath("tail");
        QVERIFY(backup.write(folder));
        const auto opened = openEncryptedBackup(folder, kPassword);
        QVERIFY(opened.has_value());
        removeDecryptedCopy(opened->manifestDB);
    }

    void failuresWriteNothing_data()
    {
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<QString>("password");
        auto plist = [](const std::function<void(QVariantMap &)> &change) {
            return Mutation([change](const QString &folder) {
                QVariantMap map = Plist::readFile(folder + "/Manifest.plist")->toMap();
                change(map);
                writeAll(folder + "/Manifest.plist", Plist::toXml(map));
            });
        };
        const Mutation none = [](const QString &) {};

        QTest::newRow("wrong password") << none << "hunter3 secret";
        QTest::newRow("empty password") << none << "";
        QTest::newRow("no Manifest.plist")
            << Mutation([](const QString &folder) { QFile::remove(folder + "/Manifest.plist"); })
            << kPassword;
        QTest::newRow("Manifest.plist not a plist") << Mutation([](const QString &folder) {
            writeAll(folder + "/Manifest.plist", "garbage");
        }) << kPassword;
        QTest::newRow("Manifest.plist is a list") << Mutation([](const QString &folder) {
            writeAll(folder + "/Manifest.plist", Plist::toBinary(QVariantList{1}));
        }) << kPassword;
        QTest::newRow("no BackupKeyBag")
            << plist([](QVariantMap &m) { m.remove("BackupKeyBag"); }) << kPassword;
        QTest::newRow("ManifestKey as text")
            << plist([](QVariantMap &m) { m["ManifestKey"] = QStringLiteral("key"); }) << kPassword;
        QTest::newRow("ManifestKey of 43 bytes") << plist([](QVariantMap &m) {
            m["ManifestKey"] = m["ManifestKey"].toByteArray().left(43);
        }) << kPassword;
        QTest::newRow("ManifestKey names a class the keybag lacks") << plist([](QVariantMap &m) {
            QByteArray key = m["ManifestKey"].toByteArray();
            key[0] = 12;
            m["ManifestKey"] = key;
        }) << kPassword;
        QTest::newRow("keybag cut short") << plist([](QVariantMap &m) {
            m["BackupKeyBag"] = m["BackupKeyBag"].toByteArray().left(100);
        }) << kPassword;
        QTest::newRow("no Manifest.db")
            << Mutation([](const QString &folder) { QFile::remove(folder + "/Manifest.db"); })
            << kPassword;
        QTest::newRow("Manifest.db not whole blocks") << Mutation([](const QString &folder) {
            writeAll(folder + "/Manifest.db", readAll(folder + "/Manifest.db") + "12345");
        }) << kPassword;
        QTest::newRow("Manifest.db does not decrypt to a database")
            << Mutation([](const QString &folder) {
                   writeAll(folder + "/Manifest.db", QByteArray(4096, 'z'));
               })
            << kPassword;
    }

    void failuresWriteNothing()
    {
        QFETCH(Mutation, mutate);
        QFETCH(QString, password);
        const QString folder = m_work.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(copyFolder(m_folder, folder));
        mutate(folder);
        QVERIFY(!openEncryptedBackup(folder, password).has_value());
        QCOMPARE(tempEntries(), QStringList());
    }

    void secretsAreNeverLogged()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.*=true"));
        messages.clear();
        const auto previous = qInstallMessageHandler(collect);
        const auto opened = openEncryptedBackup(m_folder, kPassword);
        (void)openEncryptedBackup(m_folder, QStringLiteral("wrong password"));
        (void)openEncryptedBackup(m_work.filePath("nowhere"), kPassword);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(opened.has_value());
        QVERIFY(!messages.isEmpty()); // the failures did say something
        const QString all = messages.join('\n');
        QVERIFY(!all.contains(kPassword));
        QVERIFY(!all.contains("wrong password"));
        for (const ClassKey &key : opened->keybag.classKeys) {
            if (!key.key)
                continue;
            QVERIFY(!all.contains(QString::fromLatin1(key.key->toHex()), Qt::CaseInsensitive));
            QVERIFY(!all.contains(QString::fromLatin1(key.key->toBase64())));
        }
        removeDecryptedCopy(opened->manifestDB);
    }

    // --- Lookups

    void lookupFile_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("fileID"); // empty: none
        QTest::newRow("found") << "HomeDomain"
                               << "Library/Notes/notes-2.txt"
                               << "id1";
        QTest::newRow("null record") << "HomeDomain"
                                     << "Library/no-record"
                                     << "";
        QTest::newRow("empty record") << "HomeDomain"
                                      << "Library/empty-record"
                                      << "";
        QTest::newRow("other domain") << "CameraRollDomain"
                                      << "Library/Notes/notes-2.txt"
                                      << "";
        QTest::newRow("case matters") << "HomeDomain"
                                      << "library/notes/notes-2.txt"
                                      << "";
        QTest::newRow("quote in the path") << "HomeDomain"
                                           << "x' OR '1'='1"
                                           << "";
    }

    void lookupFile()
    {
        QFETCH(QString, domain);
        QFETCH(QString, relativePath);
        QFETCH(QString, fileID);
        const auto row = BackupCrypto::lookupFile(plainManifest(), domain, relativePath);
        QCOMPARE(row.has_value(), !fileID.isEmpty());
        if (row)
            QCOMPARE(row->fileID, fileID);
    }

    void listFiles_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("ids");
        const QStringList all{"id1", "id2", "id4", "id5", "id6"};
        QTest::newRow("limit 0") << 0 << QStringList();
        QTest::newRow("limit 2") << 2 << QStringList{"id1", "id2"};
        QTest::newRow("large limit") << 100000 << all;
        QTest::newRow("negative limit lists all") << -1 << all;
    }

    void listFiles()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, ids);
        QStringList found;
        for (const ManifestFile &file :
             BackupCrypto::listFiles(plainManifest(), "HomeDomain", limit))
            found.append(file.fileID);
        QCOMPARE(found, ids);
    }

    void listedNullPathCarriesTheId()
    {
        const auto files = BackupCrypto::listFiles(plainManifest(), "HomeDomain", -1);
        const auto it = std::find_if(files.begin(), files.end(),
                                     [](const ManifestFile &f) { return f.fileID == "id4"; });
        QVERIFY(it != files.end());
        QCOMPARE(it->relativePath, QStringLiteral("id4"));
        QCOMPARE(it->blob, QByteArray("\x04"));
    }

    void findFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileID"); // empty: none
        QTest::newRow("by its last component") << "notes-2.txt"
                                               << "id1";
        QTest::newRow("whole relative path") << "Library/Notes/notes-2.txt"
                                             << "id1";
        QTest::newRow("lower case finds upper case") << "sms.db"
                                                     << "id2";
        QTest::newRow("part of a component is not a match") << "es-2.txt"
                                                            << "";
        QTest::newRow("underscore is not a wildcard") << "notes_2.txt"
                                                      << "";
        QTest::newRow("underscore matches itself") << "a_b.txt"
                                                   << "id6";
        QTest::newRow("percent is not a wildcard") << "100%.txt"
                                                   << "";
        QTest::newRow("percent matches itself") << "100%_done.txt"
                                                << "id5";
        QTest::newRow("lone percent") << "%"
                                      << "";
        QTest::newRow("backslash") << "\\"
                                   << "";
        QTest::newRow("null record is skipped") << "no-record"
                                                << "";
    }

    void findFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileID);
        const auto row = BackupCrypto::findFile(plainManifest(), name);
        QCOMPARE(row ? row->fileID : QString(), fileID);
    }

    void queriesOnMissingOrBadDatabases()
    {
        const QString missing = m_work.filePath("missing.db");
        const QString garbage = m_work.filePath("garbage.db");
        writeAll(garbage, QByteArray(8192, 'g'));
        for (const QString &db : {missing, garbage}) {
            QVERIFY(!BackupCrypto::lookupFile(db, "HomeDomain", "x").has_value());
            QVERIFY(BackupCrypto::listFiles(db, "HomeDomain", -1).isEmpty());
            QVERIFY(!BackupCrypto::findFile(db, "x").has_value());
        }
        QVERIFY(!QFile::exists(missing));
    }
};

QTEST_GUILESS_MAIN(TestBackupManifest)
#include "tst_BackupManifest.moc"
