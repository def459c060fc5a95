#include "Awaited.h"
#include "FlowLayout.h"
#include "GhostLines.h"
#include "HostilePlist.h"
#include "LocationPins.h"
#include "LogTableExport.h"
#include "Plist.h"
#include "PlistItem.h"
#include "PlistText.h"
#include "PlistViewer.h"
#include "SQLite.h"
#include "Shell.h"
#include "TextFileSaver.h"
#include "VisibleText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using Sizes = QList<QSizeF>;
using Points = QList<QPointF>;

namespace {

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

bool exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        qWarning() << "SQL failed:" << error << sql;
    sqlite3_free(error);
    return ok;
}

// A database in write-ahead-log mode whose main file holds freed pages of deleted notes,
// and whose log, left beside it, holds a row added and a row deleted since.
bool makeViewerFixture(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // Closing must leave the log as it is, as a phone's copy of a live database has it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    bool ok = exec(db, "PRAGMA journal_mode=WAL; PRAGMA secure_delete=OFF;"
                       "PRAGMA wal_autocheckpoint=0;"
                       "CREATE TABLE zeta (body TEXT, picture BLOB, missing TEXT);"
                       "CREATE TABLE alpha (n INTEGER, r REAL);"
                       "CREATE TABLE \"we\"\"ird\" (x TEXT);"
                       "INSERT INTO alpha VALUES (1, 2.5), (2, NULL);"
                       "INSERT INTO \"we\"\"ird\" VALUES ('quoted name works');");
    for (int i = 0; ok && i < 300; ++i) {
        const QByteArray sql = "INSERT INTO zeta VALUES ('Meeting note number " +
                               QByteArray::number(i) +
                               " about the harbour renovation budget', x'00ff10', NULL)";
        ok = exec(db, sql.constData());
    }
    ok = ok && exec(db, "PRAGMA wal_checkpoint(TRUNCATE);"
                        "DELETE FROM zeta WHERE rowid <= 250;"
                        "PRAGMA wal_checkpoint(TRUNCATE);"
                        "INSERT INTO zeta VALUES ('Fresh entry that lives only in the log', "
                        "NULL, NULL);");
    sqlite3_close(db);
    return ok && QFile::exists(path + QStringLiteral("-wal"));
}

} // namespace

class TestViewerText : public QObject
{
    Q_OBJECT

private slots:
    void flowSize_data()
    {
        QTest::addColumn<double>("proposal"); // negative: none
        QTest::addColumn<Sizes>("children");
        QTest::addColumn<QSizeF>("size");
        const Sizes three(3, QSizeF(40, 20));
        QTest::newRow("worked example, width 100") << 100.0 << three << QSizeF(96, 48);
        QTest::newRow("worked example, no width") << -1.0 << three << QSizeF(144, 20);
        QTest::newRow("no children") << 100.0 << Sizes{} << QSizeF(0, 0);
        QTest::newRow("no children, no width") << -1.0 << Sizes{} << QSizeF(0, 0);
        QTest::newRow("one child wider than the width")
            << 100.0 << Sizes{{150, 30}} << QSizeF(100, 30);
        QTest::newRow("ends exactly at the width")
            << 88.0 << Sizes{{40, 20}, {40, 20}} << QSizeF(88, 20);
        QTest::newRow("one point more wraps")
            << 87.0 << Sizes{{40, 20}, {40, 20}} << QSizeF(48, 48);
        QTest::newRow("rows as tall as their tallest")
            << 100.0 << Sizes{{40, 20}, {40, 35}, {40, 10}} << QSizeF(96, 53);
    }

    void flowSize()
    {
        QFETCH(double, proposal);
        QFETCH(Sizes, children);
        QFETCH(QSizeF, size);
        const auto width = proposal < 0 ? std::nullopt : std::optional<double>(proposal);
        QCOMPARE(FlowLayout::sizeThatFits(width, children, 8), size);
    }

    void flowPlacement_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<Sizes>("children");
        QTest::addColumn<Points>("points");
        const Sizes three(3, QSizeF(40, 20));
        QTest::newRow("worked example")
            << QRectF(0, 0, 96, 48) << three << Points{{0, 0}, {48, 0}, {0, 28}};
        QTest::newRow("bounds away from the origin")
            << QRectF(10, 5, 96, 48) << three << Points{{10, 5}, {58, 5}, {10, 33}};
        QTest::newRow("bounds wider than measured: one row")
            << QRectF(0, 0, 150, 20) << three << Points{{0, 0}, {48, 0}, {96, 0}};
        QTest::newRow("ends exactly at the width")
            << QRectF(0, 0, 88, 20) << Sizes{{40, 20}, {40, 20}} << Points{{0, 0}, {48, 0}};
        QTest::newRow("one point more wraps")
            << QRectF(0, 0, 87, 48) << Sizes{{40, 20}, {40, 20}} << Points{{0, 0}, {0, 28}};
        QTest::newRow("a wide child alone on its row")
            << QRectF(0, 0, 100, 80) << Sizes{{150, 30}, {40, 20}} << Points{{0, 0}, {0, 38}};
        QTest::newRow("next row below the tallest")
            << QRectF(0, 0, 100, 80) << Sizes{{40, 20}, {40, 35}, {40, 10}}
            << Points{{0, 0}, {48, 0}, {0, 43}};
        QTest::newRow("no children") << QRectF(0, 0, 100, 0) << Sizes{} << Points{};
    }

    void flowPlacement()
    {
        QFETCH(QRectF, bounds);
        QFETCH(Sizes, children);
        QFETCH(Points, points);
        QCOMPARE(FlowLayout::place(bounds, children, 8), points);
    }

    void prettyPlistWorkedExample()
    {
        const QVariantMap root{{"Name", "Alex"},
                               {"Count", qint64(3)},
                               {"Tags", QVariantList{"a", "b"}},
                               {"Blob", QByteArray("\x01\x02\x03\x04", 4)},
                               {"Empty", QVariantMap()}};
        const QString expected = QStringLiteral("Blob:\n  ‹4 bytes›\nCount:\n  3\nEmpty:\n\n"
                                                "Name:\n  Alex\nTags:\n  [0]\n    a\n  [1]\n    b");
        QCOMPARE(::prettyPlist(root, 0), expected);
        // The same through the decoder, from both forms a file may have.
        QCOMPARE(::plistText(Plist::toXml(root)), expected);
        QCOMPARE(::plistText(Plist::toBinary(root)), expected);
    }

    void prettyPlist_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("indent");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty dictionary") << QVariant(QVariantMap()) << 0 << QString();
        QTest::newRow("empty array") << QVariant(QVariantList()) << 0 << QString();
        QTest::newRow("keys by code point") << QVariant(QVariantMap{{"b", 1}, {"B", 2}, {"a", 3}})
                                            << 0 << "B:\n  2\na:\n  3\nb:\n  1";
        // UTF-16 order would put the emoji (a surrogate pair) before U+FF5E.
        QTest::newRow("keys beyond the basic plane")
            << QVariant(QVariantMap{{QStringLiteral("\U0001F600"), 1}, {QStringLiteral("～"), 2}})
            << 0 << QStringLiteral("～:\n  2\n\U0001F600:\n  1");
        QTest::newRow("composed and decomposed keys sort alike")
            << QVariant(QVariantMap{{QStringLiteral("e\u0301t"), 1}, {QStringLiteral("f"), 2}}) << 0
            << QStringLiteral("f:\n  2\ne\u0301t:\n  1");
        QTest::newRow("nesting") << QVariant(QVariantList{QVariantMap{{"k", QVariantList{"x"}}}})
                                 << 0 << "[0]\n  k:\n    [0]\n      x";
        QTest::newRow("indent level") << QVariant("v") << 2 << "    v";
        QTest::newRow("zero bytes") << QVariant(QByteArray()) << 0 << "‹0 bytes›";
        QTest::newRow("booleans") << QVariant(QVariantList{true, false}) << 0
                                  << "[0]\n  1\n[1]\n  0";
        QTest::newRow("real") << QVariant(2.5) << 0 << "2.5";
        QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 1), Qt::UTC))
                              << 0 << "2024-03-09 07:05:01 +0000";
        QTest::newRow("a string with line feeds")
            << QVariant(QVariantMap{{"k", "one\ntwo"}}) << 0 << "k:\n  one\ntwo";
    }

    void prettyPlist()
    {
        QFETCH(QVariant, value);
        QFETCH(int, indent);
        QFETCH(QString, text);
        QCOMPARE(::prettyPlist(value, indent), text);
    }

    void prettyPlistBoundsDepthAndSize()
    {
        // A tree built in memory, deeper than any file is let through.
        QVariant deep = QStringLiteral("bottom");
        for (int i = 0; i < 400; ++i)
            deep = QVariantList{deep};
        const QString text = ::prettyPlist(deep);
        QVERIFY(text.endsWith(u'…'));
        QVERIFY(!text.contains(QStringLiteral("bottom")));
        // A few hundred bytes that expand to as many lines as the parser lets through (a
        // quarter of a million nodes) are cut, not printed whole; to millions, not read.
        const QString blowup = ::plistText(HostilePlist::sharedBlowup(17));
        QVERIFY(blowup.size() < 5'000'000);
        QVERIFY(blowup.endsWith(QStringLiteral("\n…")));
        QCOMPARE(::plistText(HostilePlist::sharedBlowup(21)),
                 QStringLiteral("Not a readable property list."));
    }

    void plistText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString unreadable = QStringLiteral("Not a readable property list.");
        QTest::newRow("JSON shown as it is")
            << QByteArray("{\"a\": [1, 2]}") << QStringLiteral("{\"a\": [1, 2]}");
        QTest::newRow("binary that is no plist")
            << QByteArray("\xff\xfe\x00\x80\xc3", 5) << unreadable;
        QTest::newRow("100,000 levels deep") << HostilePlist::deepBinary(100000) << unreadable;
        QTest::newRow("holds itself") << HostilePlist::selfContainingBinary() << unreadable;
        QTest::newRow("NUL in a key")
            << HostilePlist::nulInAsciiKeys() << QStringLiteral("k:\n  1\nk\uFFFDx:\n  0");
        // Text past what a plist's text may run to is cut like one, not read whole.
        const QByteArray huge = QByteArray("first line\n") + QByteArray(5'000'000, 'z');
        QTest::newRow("text of 5 MB") << huge << QString::fromLatin1(huge.left(4'000'000)) + "\n…";
        QTest::newRow("a cut through the two halves of one character")
            << QByteArray(3'999'999, 'a') + QByteArray("\xF0\x9F\x98\x80", 4) +
                   QByteArray(3'000'000, 'b')
            << QString(3'999'999, u'a') + "\n…";
    }

    // What a text item is given of outside text: a few hundred code points at most, never
    // half a surrogate pair, "…" where something was left out.
    void shownPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString face = QStringLiteral("\U0001F600");
        QTest::newRow("short") << QStringLiteral("See you at the harbour")
                               << QStringLiteral("See you at the harbour");
        QTest::newRow("exactly the limit") << QString(400, u'x') << QString(400, u'x');
        QTest::newRow("one past it") << QString(401, u'x') << QString(400, u'x') + u'…';
        QTest::newRow("2 MB") << QString(2'000'000, u'w') << QString(400, u'w') + u'…';
        QTest::newRow("400 emoji are 800 units, within the limit")
            << face.repeated(400) << face.repeated(400);
        QTest::newRow("a pair across the cut")
            << QString(399, u'x') + face + face << QString(399, u'x') + face + u'…';
        QTest::newRow("a lone high surrogate counts as one")
            << QString(399, u'x') + QChar(0xD83D) + QStringLiteral("yz")
            << QString(399, u'x') + QChar(0xD83D) + u'…';
    }

    void shownPart()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(::shownPart(text), shown);
    }

    // Outside text as a label is given it (shownLabel: one line, cut, every control and
    // direction character marked), as a text of many lines is (visibleBody: line breaks and
    // tabs kept, the rest marked), and a log's lines each cut (shownLines).
    void outsideText_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString lines = QStringLiteral("one\ntwo\r\nthree\u2028four\ttab");
        QTest::newRow("label: line breaks of every kind read as marks")
            << "label" << lines << QStringLiteral("one\u240Atwo\u240D\u240Athree\u2424four\u2409tab");
        QTest::newRow("label: a direction override is named, not obeyed")
            << "label" << QStringLiteral("Anna\u202Eenohp")
            << QStringLiteral("Anna[U+202E]enohp");
        QTest::newRow("label: a megabyte is cut before it is marked")
            << "label" << QString(1 << 20, u'\n') << QString(400, QChar(0x240A)) + u'…';
        QTest::newRow("label: a sentence's cut")
            << "sentence" << QString(81, u'x') << QString(80, u'x') + u'…';
        QTest::newRow("body: line breaks and tabs stay, the rest is marked")
            << "body" << lines + QStringLiteral("\u0007\u202E")
            << lines + QStringLiteral("\u2407[U+202E]");
        QTest::newRow("lines: each line cut, the short ones whole")
            << "lines" << QString(1000, u'a') + u'\n' + QStringLiteral("short") + u'\n' +
                   QString(401, u'b')
            << QString(400, u'a') + QStringLiteral("…\nshort\n") + QString(400, u'b') + u'…';
    }

    void outsideText()
    {
        QFETCH(QString, form);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        if (form == u"label")
            QCOMPARE(::shownLabel(text), shown);
        else if (form == u"sentence")
            QCOMPARE(::shownLabel(text, kShownInSentence), shown);
        else if (form == u"body")
            QCOMPARE(::visibleBody(text), shown);
        else
            QCOMPARE(::shownLines(text), shown);
    }

    void plistText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(::plistText(bytes), text);
    }

    // The first lines of a long text file, found from its first bytes alone, are the start of
    // what the whole shows; a plist, a file small enough to show at once, and bytes that are
    // no text have none.
    void plistTextStart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hasStart");
        QTest::addColumn<QString>("start");
        const QByteArray more(100'000, 'x');
        QTest::newRow("a small file")
            << QByteArray("a\nb\nc\nd\n").repeated(1000) << false << QString();
        QTest::newRow("many short lines")
            << QByteArray("line\n").repeated(20000) << true << QStringLiteral("line\nline\nline");
        QTest::newRow("one long line") << more << true << QString(65536, u'x');
        QTest::newRow("a binary plist") << QByteArray("bplist00") + more << false << QString();
        QTest::newRow("XML after blank lines")
            << QByteArray(" \n\t<?xml version=\"1.0\"?>") + more << false << QString();
        QTest::newRow("XML after a byte-order mark")
            << QByteArray("\xEF\xBB\xBF<plist>") + more << false << QString();
        QTest::newRow("a character cut by the first bytes' end")
            << QByteArray(65535, 'a') + QByteArray("\xC3\xA9") + more << true
            << QString(65535, u'a');
        QTest::newRow("no text") << QByteArray("\xff\xfe\x00\x80", 4) + more << false << QString();
    }

    void plistTextStart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hasStart);
        QFETCH(QString, start);
        const std::optional<QString> found = ::plistTextStart(bytes, 3);
        QCOMPARE(found.has_value(), hasStart);
        if (!found)
            return;
        QCOMPARE(*found, start);
        QVERIFY(::plistText(bytes).startsWith(*found));
    }

    // A long text file in the viewer: its first lines are listed before the whole is decoded,
    // then the rest are added after them, the listed ones left as they are. Each change is
    // seen as it happens.
    void plistViewerListsTheFirstLinesFirst()
    {
        const QByteArray bytes =
            QByteArray("The quick brown fox jumps over the lazy dog, again and again.\n")
                .repeated(260'000);
        PlistViewer viewer;
        QCOMPARE(viewer.rowCount(), 1);
        QVERIFY(!viewer.complete());
        // (change, rows after it, whole)
        QList<std::tuple<QString, int, bool>> shown;
        connect(&viewer, &QAbstractItemModel::modelReset, this, [&] {
            shown.append({"reset", viewer.rowCount(), viewer.complete()});
        });
        connect(&viewer, &QAbstractItemModel::rowsInserted, this, [&] {
            shown.append({"added", viewer.rowCount(), viewer.complete()});
        });
        PlistItem item;
        item.data = bytes;
        viewer.load(item);
        QTRY_VERIFY_WITH_TIMEOUT(viewer.complete(), 60000);
        const QString whole = ::plistText(bytes);
        const int lines = int(PlistViewer::lineStarts(whole).size());
        QCOMPARE(shown, (QList<std::tuple<QString, int, bool>>{
                            {"reset", PlistViewer::kFirstLines, false}, {"added", lines, true}}));
        QCOMPARE(viewer.text(), whole);
        QCOMPARE(viewer.data(viewer.index(0), int(PlistViewer::Role::Line)).toString(),
                 QStringLiteral("The quick brown fox jumps over the lazy dog, again and again."));
    }

    // Both modes of the database viewer over a file with freed pages and a live log: the rows
    // of the log are shown, its deleted text is found, and neither the file nor its log
    // changes, nor does anything appear beside them.
    void databaseViewerReadsWithoutWriting()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.sqlite"));
        QVERIFY(makeViewerFixture(path));
        const QByteArray dbBefore = fileHash(path);
        const QByteArray walBefore = fileHash(path + QStringLiteral("-wal"));
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

        QCOMPARE(SQLite::untrustedTables(path), (QStringList{"alpha", "we\"ird", "zeta"}));
        const SQLResult alpha = SQLite::untrustedPreview(path, QStringLiteral("alpha"), 1000);
        QCOMPARE(alpha.columns, (QStringList{"n", "r"}));
        QCOMPARE(alpha.rows, (QList<QStringList>{{"1", "2.5"}, {"2", ""}}));
        QCOMPARE(SQLite::untrustedPreview(path, QStringLiteral("we\"ird"), 10).rows,
                 QList<QStringList>{{"quoted name works"}});
        const SQLResult zeta = SQLite::untrustedPreview(path, QStringLiteral("zeta"), 1000);
        QVERIFY(zeta.ok());
        QCOMPARE(zeta.rows.size(), 51);
        QCOMPARE(zeta.rows.first()[1], QStringLiteral("‹blob›"));
        QCOMPARE(zeta.rows.first()[2], QString());
        QCOMPARE(zeta.rows.last()[0], QStringLiteral("Fresh entry that lives only in the log"));
        QCOMPARE(SQLite::untrustedPreview(path, QStringLiteral("zeta"), 5).rows.size(), 5);
        QVERIFY(!SQLite::untrustedPreview(path, QStringLiteral("nope"), 5).error.isEmpty());

        const QStringList fragments = SQLite::deletedText(path);
        QVERIFY(std::any_of(fragments.begin(), fragments.end(), [](const QString &f) {
            return f.contains(QStringLiteral("Meeting note number 12 "));
        }));

        QCOMPARE(fileHash(path), dbBefore);
        QCOMPARE(fileHash(path + QStringLiteral("-wal")), walBefore);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore);
    }

    void databaseViewerOnWhatIsNoDatabase()
    {
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        for (const QString &path : {text, dir.filePath(QStringLiteral("missing.db")), dir.path()}) {
            QCOMPARE(SQLite::untrustedTables(path), QStringList());
            QVERIFY(SQLite::deletedText(path).isEmpty());
        }
        QCOMPARE(SQLite::untrustedPreview(dir.filePath(QStringLiteral("missing.db")),
                                          QStringLiteral("t"), 10)
                     .error,
                 QStringLiteral("Couldn't open the database."));
    }

    // The distrusting settings still let ordinary schemas read, generated columns included.
    void databaseViewerReadsGeneratedColumns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.db"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        QVERIFY(exec(db, "CREATE TABLE t (x TEXT, y TEXT GENERATED ALWAYS AS (x || '!'));"
                         "INSERT INTO t (x) VALUES ('plain');"));
        sqlite3_close(db);
        const SQLResult t = SQLite::untrustedPreview(path, QStringLiteral("t"), 10);
        QCOMPARE(t.rows, QList<QStringList>{(QStringList{"plain", "plain!"})});
        QCOMPARE(SQLite::untrustedTables(path), QStringList{"t"});
    }

    void locationPins_data()
    {
        QTest::addColumn<SQLResult>("result");
        QTest::addColumn<QList<LocationPins::Pin>>("pins");
        const QStringList columns{"When", "Latitude", "Longitude", "Photo"};
        const auto row = [](const QString &lat, const QString &lon, const QString &photo) {
            return QStringList{"2024-01-01 10:00:00", lat, lon, photo};
        };
        QTest::newRow("edges kept, beyond them dropped")
            << SQLResult{columns,
                         {row("91", "10", "a.jpg"), row("10", "-181", "b.jpg"),
                          row("-90", "180", "c.jpg"), row("0", "0", "d.jpg"),
                          row("90.000001", "0", "e.jpg")},
                         {}}
            << QList<LocationPins::Pin>{{"2", -90, 180, "c.jpg"}, {"3", 0, 0, "d.jpg"}};
        QTest::newRow("cells that are no plain number")
            << SQLResult{columns,
                         {row("", "10", "a"), row("north", "10", "b"), row("12,5", "10", "c"),
                          row(" 12.5", "10", "d"), row("nan", "10", "e"), row("inf", "1", "f"),
                          row("1e400", "1", "g"), row("12.5x", "1", "h"),
                          row("-33.86", "151.2", "i")},
                         {}}
            << QList<LocationPins::Pin>{{"8", -33.86, 151.2, "i"}};
        QTest::newRow("short rows")
            << SQLResult{columns, {{"2024", "10"}, {"2024", "10", "20"}}, {}}
            << QList<LocationPins::Pin>{{"1", 10, 20, "Photo"}};
        QTest::newRow("no photo column")
            << SQLResult{{"Latitude", "Longitude"}, {{"1.5", "2.5"}}, {}}
            << QList<LocationPins::Pin>{{"0", 1.5, 2.5, "Photo"}};
        QTest::newRow("same place, own ids")
            << SQLResult{columns, {row("5", "5", "x.jpg"), row("5", "5", "y.jpg")}, {}}
            << QList<LocationPins::Pin>{{"0", 5, 5, "x.jpg"}, {"1", 5, 5, "y.jpg"}};
        QTest::newRow("column names must match exactly")
            << SQLResult{{"latitude", "Longitude"}, {{"1", "2"}}, {}} << QList<LocationPins::Pin>{};
        QTest::newRow("first of two same-named columns")
            << SQLResult{{"Latitude", "Longitude", "Latitude"}, {{"1", "2", "3"}}, {}}
            << QList<LocationPins::Pin>{{"0", 1, 2, "Photo"}};
    }

    void locationPins()
    {
        QFETCH(SQLResult, result);
        QFETCH(QList<LocationPins::Pin>, pins);
        QCOMPARE(LocationPins::pins(result), pins);
    }

    void locationRegion_data()
    {
        QTest::addColumn<QList<LocationPins::Pin>>("pins");
        QTest::addColumn<MapProjection::Region>("region");
        QTest::newRow("none") << QList<LocationPins::Pin>{}
                              << MapProjection::Region{37.33, -122.03, 5, 5};
        QTest::newRow("one") << QList<LocationPins::Pin>{{"0", 48.2, 16.37, "a"}}
                             << MapProjection::Region{48.2, 16.37, 0.02, 0.02};
        QTest::newRow("spread") << QList<LocationPins::Pin>{{"0", 10, 20, "a"}, {"1", 20, 40, "b"}}
                                << MapProjection::Region{15, 30, 14, 28};
    }

    void locationRegion()
    {
        QFETCH(QList<LocationPins::Pin>, pins);
        QFETCH(MapProjection::Region, region);
        const auto got = LocationPins::initialRegion(pins);
        QVERIFY(std::abs(got.latitude - region.latitude) < 1e-9);
        QVERIFY(std::abs(got.longitude - region.longitude) < 1e-9);
        QVERIFY(std::abs(got.latitudeSpan - region.latitudeSpan) < 1e-9);
        QVERIFY(std::abs(got.longitudeSpan - region.longitudeSpan) < 1e-9);
    }

    void exportsReadBack()
    {
        QTemporaryDir dir;
        SQLResult result;
        result.columns = {"When", "Number / Contact", "Note"};
        for (int i = 0; i < 5000; ++i)
            result.rows.append({QStringLiteral("2024-01-%1").arg(i % 28 + 1),
                                QStringLiteral("+1 555 %1").arg(i), i == 7 ? "a,b" : "plain"});
        const QString csv = dir.filePath(QStringLiteral("Call-&-FaceTime-log.csv"));
        QVERIFY(LogTableExport::writeCsv(result, csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A number with spaces after its "+" would be read as a formula: written as text.
        QVERIFY(bytes.startsWith("When,Number / Contact,Note\n2024-01-1,'+1 555 0,plain\n"));
        QVERIFY(bytes.contains("\n2024-01-8,'+1 555 7,\"a,b\"\n"));
        QCOMPARE(bytes.count('\n'), 5001);
        QVERIFY(!bytes.contains('\r'));

        const QString pdf = dir.filePath(QStringLiteral("Calls.pdf"));
        QVERIFY(LogTableExport::writePdf(QStringLiteral("Call log"), result, pdf));
        const auto info = awaited(runShellAsync(QStringLiteral("pdfinfo %1").arg(shellQuoted(pdf))));
        QCOMPARE(info.status, 0);
        QVERIFY(info.output.contains(QStringLiteral("792 x 612 pts")));
        const auto text = awaited(runShellAsync(
            QStringLiteral("pdftotext -layout -enc UTF-8 -f 1 -l 1 %1 -").arg(shellQuoted(pdf))));
        QVERIFY(text.output.contains(QStringLiteral("Call log")));
        QVERIFY(text.output.contains(QStringLiteral("Number / Contact")));
        QVERIFY(text.output.contains(QStringLiteral("+1 555 0")));
        const auto last =
            awaited(runShellAsync(QStringLiteral("pdftotext -layout -enc UTF-8 %1 - | tail -c 400")
                                 .arg(shellQuoted(pdf))));
        QVERIFY(last.output.contains(QStringLiteral("+1 555 4999")));

        QCOMPARE(LogTableExport::suggestedName(QStringLiteral("Call & FaceTime log"), "csv"),
                 QStringLiteral("Call-&-FaceTime-log.csv"));
        QCOMPARE(LogTableExport::suggestedName(QStringLiteral("Messages"), "pdf"),
                 QStringLiteral("Messages.pdf"));
        // A folder that can't be written: the write fails, nothing is claimed.
        QVERIFY(!LogTableExport::writeCsv(result, dir.filePath(QStringLiteral("no/such/x.csv"))));
    }

    // --- The fragments sheet's filter: letter case ignored, the query as typed.

    void ghostFilter_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("shown");

        const QStringList words = {"ABC at the start", "fooAbCbar", "a b c apart", "nothing",
                                   "x abc"};
        QTest::newRow("empty keeps all, in order") << words << "" << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("case ignored, inside a word") << words << "abc" << QList<int>{0, 1, 4};
        QTest::newRow("a leading space must match") << words << " abc" << QList<int>{4};
        QTest::newRow("one space keeps those with a space") << words << " " << QList<int>{0, 2, 4};
        QTest::newRow("no match") << words << "zzz" << QList<int>{};
        QTest::newRow("accents are not folded")
            << QStringList{"Café au lait", "cafe"} << "CAFÉ" << QList<int>{0};
    }

    void ghostFilter()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, query);
        QFETCH(QList<int>, shown);
        int matches = -1;
        QCOMPARE(GhostLines::matching(lines, query, 3000, &matches), shown);
        QCOMPARE(matches, int(shown.size()));
    }

    // More matches than the list holds: the first ones are listed, all are counted; a
    // changed filter resets the list it shows.
    void ghostListCap()
    {
        QStringList lines;
        for (int i = 0; i < 3500; ++i)
            lines << QStringLiteral("fragment %1 %2").arg(i).arg(i % 2 ? "odd" : "even");
        GhostLines model;
        model.setLines(lines);
        QCOMPARE(model.rowCount(), 3000);
        QCOMPARE(model.matchCount(), 3500);
        QCOMPARE(model.index(2999).data(int(GhostLines::Role::Text)).toString(),
                 QStringLiteral("fragment 2999 odd"));
        model.setQuery(QStringLiteral("ODD"));
        QCOMPARE(model.matchCount(), 1750);
        QCOMPARE(model.rowCount(), 1750);
        QCOMPARE(model.index(0).data(int(GhostLines::Role::Text)).toString(),
                 QStringLiteral("fragment 1 odd"));
    }

    // Saved text: written whole in UTF-8 or not at all, and a failure says why.
    void textFileWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("recovered-messages.txt"));
        QVERIFY(QFile(path).open(QIODevice::WriteOnly)); // an older file is replaced
        QCOMPARE(TextFileSaver::writeTextFile(QStringList{"A", "B", "C"}.join(u'\n'), path),
                 QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("A\nB\nC"));

        const QString error =
            TextFileSaver::writeTextFile(QStringLiteral("x"), dir.filePath("no/such/report.md"));
        QVERIFY(error.startsWith(QStringLiteral("Couldn't save “report.md”: ")));
        QVERIFY(!QFileInfo::exists(dir.filePath("no/such/report.md")));
        QVERIFY(!TextFileSaver::writeTextFile(QStringLiteral("x"), QString()).isEmpty());
    }
};

QTEST_MAIN(TestViewerText)
#include "tst_ViewerText.moc"
