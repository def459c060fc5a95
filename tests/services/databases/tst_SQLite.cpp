#include "SQLite.h"

#include "AsAnotherUser.h"
#include "PrivateTemp.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// A connection of the test's own, playing the program that owns the database.
class Owner
{
public:
    explicit Owner(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~Owner() { sqlite3_close(m_db); }
    Owner(const Owner &) = delete;
    Owner &operator=(const Owner &) = delete;

    void exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const QByteArray text = message;
            sqlite3_free(message);
            QFAIL(text.constData());
        }
    }

private:
    sqlite3 *m_db = nullptr;
};

// Every entry of a folder (hidden ones too) with its bytes: what a reader must leave as it
// found it.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return contents;
}

QString makeDatabase(const QTemporaryDir &dir, const QString &name, const char *sql)
{
    const QString path = dir.filePath(name);
    Owner owner(path);
    owner.exec(sql);
    return path;
}

const char *kCells = "CREATE TABLE cells(i, f, t, e, n, b);"
                     "INSERT INTO cells VALUES(42, 3.0, 'héllo', '', NULL, x'010203');"
                     "INSERT INTO cells VALUES(-9223372036854775808, 0.1, 'two', 'x', NULL, x'');";

} // namespace

class TestSQLite : public QObject
{
    Q_OBJECT

private slots:
    void tablesInByteOrderWithoutInternalOnes()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(
            dir, QStringLiteral("t.db"),
            "CREATE TABLE zeta(a); CREATE TABLE \"Alpha \"\"quoted\"\"\"(a);"
            "CREATE TABLE beta(id INTEGER PRIMARY KEY AUTOINCREMENT);"
            "INSERT INTO beta DEFAULT VALUES; CREATE INDEX zi ON zeta(a); ANALYZE;"
            "CREATE VIEW v AS SELECT 1; CREATE TABLE sqlitex(a); CREATE TABLE \"ünï\"(a);");
        QCOMPARE(SQLite::tables(path),
                 (QStringList{QStringLiteral("Alpha \"quoted\""), QStringLiteral("beta"),
                              QStringLiteral("zeta"), QStringLiteral("ünï")}));
        QCOMPARE(SQLite::tables(path, true), SQLite::tables(path));
    }

    void tablesOfOnlyInternalOnesIsEmpty()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(
            dir, QStringLiteral("t.db"),
            "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO t DEFAULT VALUES;"
            "DROP TABLE t;");
        QVERIFY(QFile::exists(path));
        QCOMPARE(SQLite::tables(path), QStringList());
        QCOMPARE(SQLite::tables(dir.filePath(QStringLiteral("missing.db"))), QStringList());
    }

    void previewRendersEveryCellType()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, QStringLiteral("t.db"), kCells);
        const SQLResult result = SQLite::preview(path, QStringLiteral("cells"), 1000);
        QCOMPARE(result.error, QString());
        QCOMPARE(result.columns,
                 (QStringList{QStringLiteral("i"), QStringLiteral("f"), QStringLiteral("t"),
                              QStringLiteral("e"), QStringLiteral("n"), QStringLiteral("b")}));
        QCOMPARE(result.rows.size(), 2);
        QCOMPARE(result.rows[0],
                 (QStringList{QStringLiteral("42"), QStringLiteral("3.0"), QStringLiteral("héllo"),
                              QString(), QString(), QStringLiteral("‹blob 3 bytes›")}));
        QCOMPARE(result.rows[1],
                 (QStringList{QStringLiteral("-9223372036854775808"), QStringLiteral("0.1"),
                              QStringLiteral("two"), QStringLiteral("x"), QString(),
                              QStringLiteral("‹blob 0 bytes›")}));
        // One byte is counted in the singular.
        const QString one = makeDatabase(dir, QStringLiteral("one.db"),
                                         "CREATE TABLE o(b); INSERT INTO o VALUES (x'01');");
        QCOMPARE(SQLite::preview(one, QStringLiteral("o"), 10).rows,
                 QList<QStringList>{{QStringLiteral("‹blob 1 byte›")}});

        // A query and the read-write preview write blobs without their length.
        QCOMPARE(SQLite::query(path, QStringLiteral("SELECT b FROM cells LIMIT 1")).rows,
                 QList<QStringList>{{QStringLiteral("‹blob›")}});
        const SQLResult readWrite = SQLite::preview(path, QStringLiteral("cells"), 1, true);
        QCOMPARE(readWrite.error, QString());
        QCOMPARE(readWrite.rows.value(0).value(5), QStringLiteral("‹blob›"));
        QCOMPARE(readWrite.rows.size(), 1);
    }

    // A grid's read of a table keeps a head of each text cell and its whole size: a cell of a
    // megabyte, a character of four bytes at the cut, a short cell kept whole; one cell is
    // then read whole, and one that is no longer there says so.
    void previewHeadsKeepHeadsAndSizes()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, QStringLiteral("t.db"), kCells);
        {
            Owner owner(path);
            owner.exec("CREATE TABLE long(a, b);");
        }
        const QByteArray megabyte(1 << 20, 'y');
        const QString emoji = QStringLiteral("\U0001F600").repeated(6);
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            sqlite3_stmt *insert = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO long VALUES (?1, ?2)", -1, &insert, nullptr);
            const QByteArray utf8 = emoji.toUtf8();
            sqlite3_bind_text(insert, 1, megabyte.constData(), int(megabyte.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
            QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_finalize(insert);
            sqlite3_close(db);
        }
        const SQLite::PreviewHeads heads =
            SQLite::untrustedPreviewHeads(path, QStringLiteral("long"), 10, 4);
        QCOMPARE(heads.heads.error, QString());
        QCOMPARE(heads.heads.rows,
                 (QList<QStringList>{{QStringLiteral("yyyy\u2026"), emoji.left(8) + u'\u2026'}}));
        QCOMPARE(heads.bytes, (QList<QList<qint64>>{{megabyte.size(), emoji.toUtf8().size()}}));
        QCOMPARE(heads.cut, (QList<QList<bool>>{{true, true}}));
        // Short cells and other types as the preview writes them, none cut.
        const SQLite::PreviewHeads cells =
            SQLite::untrustedPreviewHeads(path, QStringLiteral("cells"), 10, 400);
        QCOMPARE(cells.heads.rows, SQLite::preview(path, QStringLiteral("cells"), 10).rows);
        QCOMPARE(cells.cut.value(0), QList<bool>(6, false));

        const SQLite::PreviewCell whole =
            SQLite::untrustedPreviewCell(path, QStringLiteral("long"), 10, 0, 0);
        QCOMPARE(whole.error, QString());
        QCOMPARE(whole.value, QString::fromLatin1(megabyte));
        QCOMPARE(whole.bytes, megabyte.size());
        for (const auto &[row, column] : {std::pair{1, 0}, std::pair{0, 2}, std::pair{-1, 0}}) {
            const SQLite::PreviewCell gone =
                SQLite::untrustedPreviewCell(path, QStringLiteral("long"), 10, row, column);
            QCOMPARE(gone.error, QStringLiteral("The table has no such cell any more."));
        }
        QCOMPARE(SQLite::untrustedPreviewCell(path, QStringLiteral("nope"), 10, 0, 0).error,
                 QStringLiteral("no such table: nope"));
    }

    void floatTexts_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("text");

        QTest::newRow("whole keeps a point") << "3.0"
                                             << "3.0";
        QTest::newRow("negative whole") << "-100.0"
                                        << "-100.0";
        QTest::newRow("shortest round trip") << "0.1"
                                             << "0.1";
        QTest::newRow("sum not exactly 0.3") << "0.1 + 0.2"
                                             << "0.30000000000000004";
        QTest::newRow("huge uses an exponent") << "1e300"
                                               << "1e+300";
        QTest::newRow("tiny uses an exponent") << "1.5e-300"
                                               << "1.5e-300";
        QTest::newRow("negative zero") << "-0.0"
                                       << "-0.0";
    }

    void floatTexts()
    {
        QFETCH(QString, literal);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, QStringLiteral("t.db"), "CREATE TABLE t(a);");
        const SQLResult result = SQLite::query(path, QStringLiteral("SELECT ") + literal);
        QCOMPARE(result.error, QString());
        const QString cell = result.rows.value(0).value(0);
        QCOMPARE(cell, text);
        QCOMPARE(cell.toDouble(), SQLite::query(path, QStringLiteral("SELECT ") + literal)
                                      .rows.value(0)
                                      .value(0)
                                      .toDouble());
    }

    void previewQuotesTheTableName()
    {
        QTemporaryDir dir;
        const QString path =
            makeDatabase(dir, QStringLiteral("t.db"),
                         "CREATE TABLE \"we\"\"ird; DROP TABLE x\"(a); CREATE TABLE x(a);"
                         "INSERT INTO \"we\"\"ird; DROP TABLE x\" VALUES(1),(2),(3);");
        const SQLResult result = SQLite::preview(path, QStringLiteral("we\"ird; DROP TABLE x"), 2);
        QCOMPARE(result.error, QString());
        QCOMPARE(result.rows, (QList<QStringList>{{QStringLiteral("1")}, {QStringLiteral("2")}}));
        QVERIFY(SQLite::tables(path).contains(QStringLiteral("x")));

        const SQLResult missing = SQLite::preview(path, QStringLiteral("nope"), 10);
        QCOMPARE(missing.error, QStringLiteral("no such table: nope"));
        QVERIFY(missing.columns.isEmpty());
    }

    // The immutable form ignores locks, so a database its owner holds exclusively is read;
    // that only works when the awkward path survives the URI.
    void awkwardPathsOpenThroughTheImmutableUri_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blank") << "my data.db";
        QTest::newRow("hash") << "a#b.db";
        QTest::newRow("question mark") << "a?mode=rw.db";
        QTest::newRow("percent") << "100%20.db";
        QTest::newRow("non-ASCII") << "données.db";
    }

    void awkwardPathsOpenThroughTheImmutableUri()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("sub folder#?"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u'/' + name;
        Owner owner(path);
        owner.exec("CREATE TABLE t(a); INSERT INTO t VALUES('kept');");
        owner.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES('uncommitted');");
        const SQLResult result = SQLite::query(path, QStringLiteral("SELECT a FROM t"));
        QCOMPARE(result.error, QString());
        QCOMPARE(result.rows, QList<QStringList>{{QStringLiteral("kept")}});
        owner.exec("ROLLBACK;");
    }

    void notADatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        QVERIFY(!SQLite::isDatabase(path));
        const SQLResult result = SQLite::query(path, QStringLiteral("SELECT 1 FROM t"));
        QCOMPARE(result.error, QStringLiteral("file is not a database"));
        QVERIFY(result.rows.isEmpty());
        QCOMPARE(SQLite::tables(path), QStringList());
    }

    void isDatabase_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("database");
        QTest::newRow("header") << QByteArray("SQLite format 3\0rest", 20) << true;
        QTest::newRow("sixteenth byte not looked at") << QByteArray("SQLite format 3X") << true;
        QTest::newRow("exactly 15 bytes") << QByteArray("SQLite format 3") << true;
        QTest::newRow("14 bytes") << QByteArray("SQLite format ") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("other version") << QByteArray("SQLite format 4\0", 16) << false;
    }

    void isDatabase()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, database);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(SQLite::isDatabase(path), database);
        QVERIFY(!SQLite::isDatabase(dir.filePath(QStringLiteral("missing"))));
    }

    void missingFileIsNeverCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.db"));
        QCOMPARE(SQLite::open(path, true), nullptr);
        QCOMPARE(SQLite::open(path, false), nullptr);
        QCOMPARE(SQLite::query(path, QStringLiteral("SELECT 1"), true).error,
                 QStringLiteral("Could not open the database."));
        QCOMPARE(SQLite::preview(path, QStringLiteral("t"), 10).error,
                 QStringLiteral("Could not open the database."));
        QCOMPARE(SQLite::preview(path, QStringLiteral("t"), 10, true).error,
                 QStringLiteral("Couldn't open the database."));
        QVERIFY(!QFile::exists(path));
    }

    void onlyTheFirstStatementRuns()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, QStringLiteral("t.db"),
                                          "CREATE TABLE t(a); INSERT INTO t VALUES(1);");
        const SQLResult select = SQLite::query(path, QStringLiteral("SELECT a FROM t; SELECT 2"));
        QCOMPARE(select.rows, QList<QStringList>{{QStringLiteral("1")}});

        const SQLResult write =
            SQLite::query(path, QStringLiteral("INSERT INTO t VALUES(5); DROP TABLE t"), true);
        QCOMPARE(write, SQLResult());
        QCOMPARE(SQLite::query(path, QStringLiteral("SELECT count(*) FROM t")).rows,
                 QList<QStringList>{{QStringLiteral("2")}});
        QCOMPARE(SQLite::query(path, QStringLiteral("  -- nothing")), SQLResult());
    }

    void writeThroughAReadOnlyOpenIsAnError()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, QStringLiteral("t.db"), "CREATE TABLE t(a);");
        const SQLResult result = SQLite::query(path, QStringLiteral("INSERT INTO t VALUES(1)"));
        QVERIFY2(!result.error.isEmpty(), "a refused write came back as success");
        QCOMPARE(SQLite::query(path, QStringLiteral("SELECT count(*) FROM t")).rows,
                 QList<QStringList>{{QStringLiteral("0")}});
    }

    void writeAfterFallingBackToReadOnlyIsAnError()
    {
        if (geteuid() == 0)
            QSKIP("file permissions don't stop the superuser");
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, QStringLiteral("t.db"), "CREATE TABLE t(a);");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        const SQLResult result =
            SQLite::query(path, QStringLiteral("INSERT INTO t VALUES(1)"), true);
        QVERIFY2(!result.error.isEmpty(), "a write on a read-only fallback came back as success");
    }

    void failedStepKeepsRowsAndReportsTheError()
    {
        QTemporaryDir dir;
        const QString path =
            makeDatabase(dir, QStringLiteral("t.db"),
                         "PRAGMA page_size=1024; CREATE TABLE t(a);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400)"
                         " INSERT INTO t SELECT printf('row %04d %s', i, zeroblob(40)) FROM n;");
        // Spoil the type byte of the last page, a leaf the scan reaches last.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / 1024;
        QVERIFY(pages > 4);
        file.seek((pages - 1) * 1024);
        file.write("\x01", 1);
        file.close();

        const SQLResult result = SQLite::query(path, QStringLiteral("SELECT a FROM t"));
        QVERIFY2(!result.error.isEmpty(), "a corrupt page came back as success");
        QVERIFY(!result.rows.isEmpty());
        QVERIFY(result.rows.size() < 400);
        const SQLResult preview = SQLite::preview(path, QStringLiteral("t"), 1000);
        QCOMPARE(preview.error, result.error);
        QCOMPARE(preview.rows.size(), result.rows.size());
    }

    void truncatedDatabase()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(
            dir, QStringLiteral("t.db"),
            "CREATE TABLE t(a);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000)"
            " INSERT INTO t SELECT printf('row %d', i) FROM n;");
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
        const SQLResult result = SQLite::query(path, QStringLiteral("SELECT a FROM t"));
        QVERIFY(!result.error.isEmpty());
        QVERIFY(result.rows.size() < 2000);
    }

    void boundParametersAreValuesNeverSql()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, QStringLiteral("t.db"),
                                          "CREATE TABLE t(name, n, b); CREATE TABLE keep(a);");
        const QString hostile = QStringLiteral("x'); DROP TABLE keep; --");
        QCOMPARE(SQLite::query(path, QStringLiteral("INSERT INTO t VALUES(?1, ?2, ?3)"),
                               {hostile, qint64(1) << 40, QByteArray("\0\1", 2)}, true),
                 SQLResult());
        QCOMPARE(SQLite::query(path, QStringLiteral("INSERT INTO t VALUES(?1, ?2, ?3)"),
                               {QVariant(), 7, 2.5}, true),
                 SQLResult());
        const SQLResult result = SQLite::query(
            path, QStringLiteral("SELECT name, typeof(n), n, typeof(b) FROM t WHERE name = ?1"),
            QVariantList{hostile});
        QCOMPARE(result.error, QString());
        QCOMPARE(result.rows,
                 (QList<QStringList>{{hostile, QStringLiteral("integer"),
                                      QStringLiteral("1099511627776"), QStringLiteral("blob")}}));
        QCOMPARE(SQLite::query(path, QStringLiteral("SELECT typeof(name), b FROM t WHERE n = ?1"),
                               QVariantList{7})
                     .rows,
                 (QList<QStringList>{{QStringLiteral("null"), QStringLiteral("2.5")}}));
        QVERIFY(SQLite::tables(path).contains(QStringLiteral("keep")));

        const SQLResult tooMany =
            SQLite::query(path, QStringLiteral("SELECT ?1"), QVariantList{1, 2});
        QVERIFY(!tooMany.error.isEmpty());
    }

    void newestRowsInTheWriteAheadLogAreRead_data()
    {
        QTest::addColumn<bool>("ownerConnected");
        QTest::newRow("the owner still connected, its index beside the log") << true;
        QTest::newRow("a copied database and log without an index") << false;
    }

    // The owner has not checkpointed: the newest rows live only in the log, and the reader
    // must see them while leaving the folder byte for byte as it found it (no index file
    // made beside the log, none of the owner's written to).
    void newestRowsInTheWriteAheadLogAreRead()
    {
        QFETCH(bool, ownerConnected);
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.db"));
        Owner owner(live);
        owner.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                   "CREATE TABLE t(a); INSERT INTO t VALUES('old');");
        owner.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        owner.exec("INSERT INTO t VALUES('new'); CREATE TABLE later(b);");
        QVERIFY(QFileInfo(live + QStringLiteral("-wal")).size() > 0);
        QString path = live;
        if (!ownerConnected) {
            const QString folder = dir.filePath(QStringLiteral("copied"));
            QVERIFY(QDir().mkpath(folder));
            path = folder + QStringLiteral("/live.db");
            QVERIFY(QFile::copy(live, path));
            QVERIFY(QFile::copy(live + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
        }
        const QString folder = QFileInfo(path).path();
        const QMap<QString, QByteArray> before = folderContents(folder);

        QCOMPARE(SQLite::query(path, QStringLiteral("SELECT a FROM t ORDER BY rowid")).rows,
                 (QList<QStringList>{{QStringLiteral("old")}, {QStringLiteral("new")}}));
        QCOMPARE(SQLite::preview(path, QStringLiteral("t"), 10).rows.size(), 2);
        QCOMPARE(SQLite::tables(path), (QStringList{QStringLiteral("later"), QStringLiteral("t")}));

        QCOMPARE(folderContents(folder).keys(), before.keys());
        QVERIFY(folderContents(folder) == before);
        owner.exec("INSERT INTO t VALUES('still writable');");
    }

    void logBesideADatabaseWeCannotIndexIsReadFromAPrivateCopy_data()
    {
        QTest::addColumn<bool>("readOnlyFolder"); // else a dangling link where the index goes
        QTest::newRow("a dangling link where the log's index goes") << false;
        QTest::newRow("a folder we may not write") << true;
    }

    // The log's rows need its shared-memory index, which can't be made here; the immutable
    // form would read the database without them.
    void logBesideADatabaseWeCannotIndexIsReadFromAPrivateCopy()
    {
        QFETCH(bool, readOnlyFolder);
        if (readOnlyFolder && ::geteuid() == 0)
            QSKIP("permissions don't bind the superuser");
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.db"));
        Owner owner(live);
        owner.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                   "CREATE TABLE t(a); INSERT INTO t VALUES('old');");
        owner.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        owner.exec("INSERT INTO t VALUES('new');");
        const QString folder = dir.filePath(QStringLiteral("snapshot"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/live.db");
        QVERIFY(QFile::copy(live, path));
        QVERIFY(QFile::copy(live + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
        if (readOnlyFolder)
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        else
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone/index")),
                                path + QStringLiteral("-shm")));

        const auto copies = [] {
            return QDir(privateTempFolder()).entryList({QStringLiteral("db-*")}, QDir::Dirs).size();
        };
        const qsizetype before = copies();
        QCOMPARE(SQLite::query(path, QStringLiteral("SELECT a FROM t ORDER BY rowid")).rows,
                 (QList<QStringList>{{QStringLiteral("old")}, {QStringLiteral("new")}}));
        QCOMPARE(copies(), before);

        sqlite3 *db = SQLite::open(path);
        QVERIFY(db);
        const QFileInfo copy(QFile::decodeName(sqlite3_db_filename(db, "main")));
        QVERIFY(copy.absoluteFilePath() != QFileInfo(path).absoluteFilePath());
        QVERIFY(isInPrivateTempFolder(copy.absoluteFilePath()));
        QCOMPARE(copy.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(QFileInfo(copy.path()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        SQLite::close(db);
        QVERIFY(!QFileInfo::exists(copy.path()));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }

    // A kept copy is read again while the database and its log are unchanged; after a write
    // the next read gets a fresh copy, and the old one goes only when its last reader closes.
    void keptCopyOfALiveDatabase()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.db"));
        Owner owner(live);
        owner.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                   "CREATE TABLE t(a); INSERT INTO t VALUES('first');");
        const auto folderOf = [](sqlite3 *db) {
            return QFileInfo(QFile::decodeName(sqlite3_db_filename(db, "main"))).path();
        };
        const auto rows = [](sqlite3 *db) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &statement, nullptr);
            const int count =
                sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
            sqlite3_finalize(statement);
            return count;
        };

        sqlite3 *first = SQLite::openReusingCopy(live);
        QVERIFY(first);
        const QString kept = folderOf(first);
        QVERIFY(isInPrivateTempFolder(kept));
        SQLite::close(first);
        QVERIFY(QFileInfo::exists(kept));
        sqlite3 *again = SQLite::openReusingCopy(live);
        QCOMPARE(folderOf(again), kept);

        owner.exec("INSERT INTO t VALUES('second');");
        sqlite3 *fresh = SQLite::openReusingCopy(live);
        QVERIFY(fresh);
        QVERIFY(folderOf(fresh) != kept);
        QCOMPARE(rows(fresh), 2);
        QCOMPARE(rows(again), 1); // still reading the copy it opened
        SQLite::close(again);
        QVERIFY(!QFileInfo::exists(kept));

        const QString freshFolder = folderOf(fresh);
        SQLite::close(fresh);
        QVERIFY(QFileInfo::exists(freshFolder));
        SQLite::dropKeptCopies(live);
        QVERIFY(!QFileInfo::exists(freshFolder));
    }

    // The private copy a live database needs goes where it fits (the cache folder on disk
    // when the runtime folder is too small). Where no whole copy can be made, the database is
    // read without its log, the caller is told the log's rows are missing, and the same state
    // is not copied again at every read; a change tries again.
    void copyWhereItFitsOrSayWhatIsMissing_data()
    {
        QTest::addColumn<qint64>("runtimeRoom");
        QTest::addColumn<qint64>("diskRoom");
        QTest::addColumn<bool>("logReadable");
        QTest::addColumn<QString>("copy");    // "runtime", "disk" or "" (read without the log)
        QTest::addColumn<bool>("askedAgain"); // the same state looks for room again
        QTest::addColumn<SQLite::LogMissed>("why");
        const qint64 plenty = qint64(100) << 30;
        const qint64 small = 4096;
        QTest::newRow("room in the runtime folder")
            << plenty << plenty << true << "runtime" << false << SQLite::LogMissed::No;
        QTest::newRow("runtime folder too small")
            << small << plenty << true << "disk" << false << SQLite::LogMissed::No;
        // Looking for room is cheap and space may be freed: the next read looks again.
        QTest::newRow("no room anywhere")
            << small << small << true << "" << true << SQLite::LogMissed::NoRoom;
        // A copy begun and failed is not begun again for the same state; what failed is no
        // matter of room.
        QTest::newRow("a log that can't be copied")
            << plenty << plenty << false << "" << false << SQLite::LogMissed::Unreadable;
    }
    void copyWhereItFitsOrSayWhatIsMissing()
    {
        QFETCH(qint64, runtimeRoom);
        QFETCH(qint64, diskRoom);
        QFETCH(bool, logReadable);
        QFETCH(QString, copy);
        QFETCH(bool, askedAgain);
        QFETCH(SQLite::LogMissed, why);
        TempHome home;
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.db"));
        Owner owner(live);
        owner.exec("CREATE TABLE t(a); INSERT INTO t VALUES('old');"
                   "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                   "INSERT INTO t VALUES('in the log');");
        // The superuser reads any file: the reads run as another user, whom permissions stop.
        std::optional<AsAnotherUser> other;
        if (!logReadable) {
            other.emplace(QStringList{home.path(), dir.path()});
            QVERIFY2(other->ok(), "not checked: the tests could not run as another user");
            QVERIFY(QFile::setPermissions(live + "-wal", QFileDevice::WriteOwner));
            QVERIFY(!QFileInfo(live + "-wal").isReadable());
        }
        const QString runtime = privateTempFolder();
        const QString disk = home.file(".cache/korvane/private");
        int asked = 0;
        setRoomProbe([&](const QString &folder) -> std::optional<qint64> {
            ++asked;
            return folder == runtime ? runtimeRoom : diskRoom;
        });
        const auto copies = [&] {
            QStringList found;
            for (const QString &folder : {runtime, disk}) {
                for (const QString &name :
                     QDir(folder).entryList({QStringLiteral("db-*")}, QDir::Dirs))
                    found.append(folder + '/' + name);
            }
            return found;
        };
        const auto count = [](sqlite3 *db) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &statement, nullptr);
            const int rows =
                sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
            sqlite3_finalize(statement);
            return rows;
        };
        const QStringList before = copies();

        SQLite::LogMissed missed = SQLite::LogMissed::NotCopied;
        sqlite3 *db = SQLite::openReusingCopy(live, &missed);
        QVERIFY(db);
        QCOMPARE(missed, why);
        QCOMPARE(count(db), copy.isEmpty() ? 1 : 2);
        const QString read = QFileInfo(QFile::decodeName(sqlite3_db_filename(db, "main"))).path();
        SQLite::close(db);
        if (copy.isEmpty()) {
            QCOMPARE(read, dir.path());
            QCOMPARE(copies(), before);
        } else {
            QCOMPARE(copies().size(), before.size() + 1);
            QCOMPARE(QFileInfo(read).path(), copy == "runtime" ? runtime : disk);
        }

        // The same state again: the same answer, and no copy begun again.
        const int askedOnce = asked;
        db = SQLite::openReusingCopy(live, &missed);
        QVERIFY(db);
        QCOMPARE(missed, why);
        SQLite::close(db);
        QCOMPARE(asked > askedOnce, askedAgain);
        QCOMPARE(copies().size(), before.size() + (copy.isEmpty() ? 0 : 1));

        // The owner writes, and there is room: a whole copy with every row.
        QVERIFY(
            QFile::setPermissions(live + "-wal", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        owner.exec("INSERT INTO t VALUES('newer');");
        runtimeRoom = qint64(100) << 30;
        db = SQLite::openReusingCopy(live, &missed);
        QVERIFY(db);
        QCOMPARE(missed, SQLite::LogMissed::No);
        QCOMPARE(count(db), 3);
        SQLite::close(db);
        setRoomProbe({});
        SQLite::dropKeptCopies(live);
        QCOMPARE(copies(), before);
    }

    void namedPipeIsNoDatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe.db"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(!SQLite::open(path));
        QVERIFY(!SQLite::isDatabase(path));
        QVERIFY(SQLite::deletedText(path).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSQLite)
#include "tst_SQLite.moc"
