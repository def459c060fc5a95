#include "DatabasePages.h"
#include "PrintableScanner.h"
#include "SQLite.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <optional>

namespace {

void put16(QByteArray &bytes, qsizetype at, quint16 value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value);
}

void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

void putText(QByteArray &bytes, qsizetype at, const QByteArray &text)
{
    bytes.replace(at, text.size(), text);
}

// A zero-filled database file laid out by hand, so that every field can be made corrupt.
QByteArray handMadeFile(int pages, quint32 pageSize = 512, int sizeField = -1)
{
    QByteArray bytes(qsizetype(pages) * pageSize, '\0');
    putText(bytes, 0, QByteArray("SQLite format 3\0", 16));
    put16(bytes, 16, quint16(sizeField >= 0 ? sizeField : int(pageSize)));
    return bytes;
}

// A hand-made file of 64 KiB pages (the size field 1) whose page 2 is the free list's one
// trunk, naming every page after it.
QByteArray freePagesOf(int pages, quint32 size)
{
    QByteArray bytes = handMadeFile(pages, size, 1);
    put32(bytes, 32, 2);
    put32(bytes, size + 4, quint32(pages - 2));
    for (int leaf = 3; leaf <= pages; ++leaf)
        put32(bytes, size + 8 + 4 * (leaf - 3), quint32(leaf));
    return bytes;
}

// A b-tree page header at the start of page `number` (1-based) of a 512-byte-page file.
void putBtreeHeader(QByteArray &bytes, int number, uchar type, quint16 firstFreeblock,
                    quint16 cells, quint16 content)
{
    const qsizetype at = qsizetype(number - 1) * 512 + (number == 1 ? 100 : 0);
    bytes[at] = char(type);
    put16(bytes, at + 1, firstFreeblock);
    put16(bytes, at + 3, cells);
    put16(bytes, at + 5, content);
}

void putFreeblock(QByteArray &bytes, qsizetype at, quint16 next, quint16 size)
{
    put16(bytes, at, next);
    put16(bytes, at + 2, size);
}

// A freed cell of a table (a row id alias, a one-byte integer, a text, a one-byte integer)
// whose first four bytes the page overwrote with a freeblock's head.
QByteArray clobberedCell(quint16 next, const QByteArray &text)
{
    const qsizetype size = 4 + 3 + 1 + text.size() + 1;
    QByteArray cell;
    cell += char(next >> 8);
    cell += char(next);
    cell += char(size >> 8);
    cell += char(size);
    cell += '\x01';
    cell += char(13 + 2 * text.size());
    cell += '\x01';
    cell += ' ' + text + '\x0b';
    return cell;
}

// 3000 free pages of 512 bytes, a chain of trunks with one leaf each (trunk k at page 2k, its
// leaf at page 2k + 1), a distinct run cut across each trunk's end into its leaf; the texts
// in order into expected.
QByteArray runsAcrossEveryPage(QStringList *expected = nullptr)
{
    const int pages = 3000;
    QByteArray bytes = handMadeFile(pages + 2);
    put32(bytes, 32, 2);
    for (int k = 1; 2 * k + 1 <= pages + 1; ++k) {
        const qsizetype at = qsizetype(2 * k - 1) * 512;
        put32(bytes, at, 2 * k + 2 <= pages + 1 ? quint32(2 * k + 2) : 0);
        put32(bytes, at + 4, 1);
        put32(bytes, at + 8, quint32(2 * k + 1));
        const QByteArray head = "run" + QByteArray::number(k).rightJustified(5, '0');
        putText(bytes, at + 512 - 4, head.left(4));   // end of the trunk page
        putText(bytes, at + 512, head.mid(4) + "-x"); // start of the leaf page
        if (expected)
            expected->append(QString::fromLatin1(head + "-x"));
    }
    return bytes;
}

class Files
{
public:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    }
    [[nodiscard]] QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

class Owner
{
public:
    explicit Owner(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // The system library may zero deleted content by default; owners in the wild
        // usually don't.
        exec("PRAGMA secure_delete=OFF;");
    }
    ~Owner() { sqlite3_close(m_db); }
    Owner(const Owner &) = delete;
    Owner &operator=(const Owner &) = delete;

    void exec(const QByteArray &sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            qWarning() << message;
            sqlite3_free(message);
        }
    }

private:
    sqlite3 *m_db = nullptr;
};

QStringList matching(const QStringList &texts, const QString &part)
{
    return texts.filter(part);
}

} // namespace

class TestDeletedText : public QObject
{
    Q_OBJECT

private slots:
    void printableStrings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("three letters dropped") << QByteArray("\1abc\1") << QStringList();
        QTest::newRow("four digits dropped") << QByteArray("\1"
                                                           "1234\1")
                                             << QStringList();
        QTest::newRow("two letters between blanks dropped")
            << QByteArray("\1  ab  \1") << QStringList();
        QTest::newRow("four letters and a line feed")
            << QByteArray("\1abcd\n\1") << QStringList{"abcd"};
        QTest::newRow("lone 0x80 ends a run, both sides kept") << QByteArray("\1abcd\x80"
                                                                             "efgh\1")
                                                               << QStringList{"abcd", "efgh"};
        QTest::newRow("text before an invalid byte too short") << QByteArray("\1ab\x80"
                                                                             "cdefg\1")
                                                               << QStringList{"cdefg"};
        QTest::newRow("text followed by a two-byte row id")
            << QByteArray("\1hello world\x81\x02", 14) << QStringList{"hello world"};
        QTest::newRow("carriage return and DEL end runs") << QByteArray("abcd\rwxyz\x7f"
                                                                        "mnop")
                                                          << QStringList{"abcd", "wxyz", "mnop"};
        QTest::newRow("tab and line feed inside a run")
            << QByteArray("\2one\ttwo\nthree\2") << QStringList{"one\ttwo\nthree"};
        QTest::newRow("duplicates dropped, first order kept")
            << QByteArray("beta\0alpha\0 beta \0alpha", 23) << QStringList{"beta", "alpha"};
        QTest::newRow("UTF-8 letters") << QByteArray("\1h\xc3\xa9llo\1") << QStringList{"héllo"};
        QTest::newRow("digits with one non-ASCII letter") << QByteArray("\1"
                                                                        "123\xc3\xa4\1")
                                                          << QStringList{"123ä"};
        QTest::newRow("three graphemes of six code points dropped") << QByteArray("\1e\xcc\x81"
                                                                                  "e\xcc\x81"
                                                                                  "e\xcc\x81\1")
                                                                    << QStringList();
        QTest::newRow("no-break space trimmed like a blank")
            << QByteArray("\1\xc2\xa0word\xc2\xa0\1word\1") << QStringList{"word"};
        QTest::newRow("encoded surrogate dropped, text before kept")
            << QByteArray("\1abcd\xed\xa0\x80\1") << QStringList{"abcd"};
        QTest::newRow("overlong form dropped, text before kept")
            << QByteArray("\1abcd\xc0\xaf\1") << QStringList{"abcd"};
        QTest::newRow("sequence cut at the end dropped, text before kept")
            << QByteArray("abcd\xe2\x82") << QStringList{"abcd"};
        QTest::newRow("cut sequence before text")
            << QByteArray("\1\xe2\x82wxyz\1") << QStringList{"wxyz"};
        QTest::newRow("open run at the end kept") << QByteArray("\1tail") << QStringList{"tail"};
        QTest::newRow("punctuation only dropped") << QByteArray("\1-----\1") << QStringList();
    }

    void printableStrings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, texts);
        QCOMPARE(SQLite::printableStrings(bytes), texts);
    }

    // Runs are found sixty-four bytes at a time: where a text falls among the blocks and how
    // the stream is cut into pieces change nothing.
    void printableStringsAnywhereInPieces_data() { printableStrings_data(); }

    void printableStringsAnywhereInPieces()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, texts);
        for (int offset = 0; offset <= 80; ++offset) {
            const QByteArray placed = QByteArray(offset, '\0') + bytes;
            QCOMPARE(SQLite::printableStrings(placed), texts);
            for (int piece : {1, 3, 15, 16, 17, 63, 64, 65}) {
                PrintableScanner scanner;
                for (qsizetype at = 0; at < placed.size(); at += piece)
                    scanner.feed(placed.constData() + at,
                                 std::min<qsizetype>(piece, placed.size() - at));
                QCOMPARE(scanner.finish(), texts);
            }
        }
    }

    // Texts seen before are passed over by a hash of some of their bytes: texts that differ
    // only elsewhere are all kept, and a text seen again after many others is still a
    // duplicate.
    void printableStringsOfTextsAlike()
    {
        QByteArray bytes;
        QStringList expected;
        for (int i = 0; i < 2000; ++i) {
            QByteArray text = QByteArray(100, 'x');
            text.replace(20, 4, QByteArray::number(i).rightJustified(4, '0'));
            bytes += text + '\0';
            expected.append(QString::fromLatin1(text));
        }
        bytes += bytes;
        // Runs never kept, more than are remembered, then every text again and a new one.
        for (int i = 0; i < 70000; ++i)
            bytes += QByteArray::number(1000000000LL + i) + '\0';
        bytes += bytes.left(2000 * 101) + "one more text";
        expected.append(QStringLiteral("one more text"));
        QCOMPARE(SQLite::printableStrings(bytes), expected);
    }

    void printableStringsStopAt4000()
    {
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes += "text" + QByteArray::number(i) + '\0';
        const QStringList texts = SQLite::printableStrings(bytes);
        QCOMPARE(texts.size(), 4000);
        QCOMPARE(texts.first(), QStringLiteral("text0"));
        QCOMPARE(texts.last(), QStringLiteral("text3999"));
    }

    void unsuitableFilesGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        QByteArray small = handMadeFile(1).left(100);
        QTest::newRow("100 bytes") << small;
        QByteArray foreign = handMadeFile(4);
        putText(foreign, 0, "SQLite format 4");
        putText(foreign, 600, "some words here");
        QTest::newRow("no header text") << foreign;
        for (const quint16 field : {quint16(0), quint16(256), quint16(1000), quint16(513)}) {
            QByteArray odd = handMadeFile(4, 512, field);
            put32(odd, 32, 2);
            putText(odd, 600, "some words here");
            QTest::newRow(qPrintable(QStringLiteral("page size %1").arg(field))) << odd;
        }
    }

    void unsuitableFilesGiveNothing()
    {
        QFETCH(QByteArray, bytes);
        Files files;
        QCOMPARE(SQLite::deletedText(files.write(QStringLiteral("x.db"), bytes)), QStringList());
        QCOMPARE(SQLite::deletedText(files.path(QStringLiteral("missing.db"))), QStringList());
        QCOMPARE(SQLite::deletedText(files.path(QString())), QStringList());
        // Not a database that could be carved: said so, rather than read as one without traces.
        QVERIFY(!SQLite::deletedFragments(files.path(QStringLiteral("x.db"))).read);
        QVERIFY(!SQLite::deletedFragments(files.path(QStringLiteral("missing.db"))).read);
    }

    void freeListPagesAreTakenWhole()
    {
        QByteArray bytes = handMadeFile(5);
        put32(bytes, 32, 2);      // first trunk
        put32(bytes, 512 + 4, 1); // one leaf
        put32(bytes, 512 + 8, 4);
        putText(bytes, 512 + 200, "on the trunk page");
        putText(bytes, 3 * 512 + 10, "on the leaf page");
        putText(bytes, 2 * 512 + 10, "on a page of no kind");
        putText(bytes, 4 * 512 + 10, "on a page outside the list");
        Files files;
        QCOMPARE(SQLite::deletedText(files.write(QStringLiteral("x.db"), bytes)),
                 (QStringList{"on the trunk page", "on the leaf page"}));
    }

    void corruptFreeListsEndQuickly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("texts");

        const int pages = 20000; // about 10 MB
        QByteArray selfLoop = handMadeFile(pages);
        put32(selfLoop, 32, 2);
        put32(selfLoop, 512, 2);              // names itself as the next trunk
        put32(selfLoop, 512 + 4, 0xFFFFFFFF); // more leaves than a page holds
        for (qsizetype at = 512 + 8; at < 512 + 200; at += 4)
            put32(selfLoop, at, 0xFFFFFF00); // leaves beyond the file
        putText(selfLoop, 512 + 300, "looping trunk");
        QTest::newRow("trunk names itself") << selfLoop << QStringList{"looping trunk"};

        QByteArray cycle = handMadeFile(pages);
        put32(cycle, 32, 2);
        put32(cycle, 512, 3);
        put32(cycle, 2 * 512, 2);
        putText(cycle, 512 + 300, "first trunk");
        putText(cycle, 2 * 512 + 300, "second trunk");
        QTest::newRow("two trunks in a cycle")
            << cycle << QStringList{"first trunk", "second trunk"};

        QByteArray outside = handMadeFile(4);
        put32(outside, 32, 0xFFFFFFFF);
        putBtreeHeader(outside, 2, 13, 0, 0, 512);
        putText(outside, 512 + 100, "gap still read");
        QTest::newRow("trunk beyond the end") << outside << QStringList{"gap still read"};

        QByteArray lastPage = handMadeFile(3);
        lastPage.resize(3 * 512 - 100);
        put32(lastPage, 32, 3); // its first 8 bytes lie within the file, the page does not
        putText(lastPage, 2 * 512 + 50, "partial page");
        QTest::newRow("trunk on the trailing partial page") << lastPage << QStringList();
    }

    void corruptFreeListsEndQuickly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, texts);
        Files files;
        const QString path = files.write(QStringLiteral("x.db"), bytes);
        // A chain that kept the walk going would not come back before the test's time-out.
        QCOMPARE(SQLite::deletedText(path), texts);
    }

    void btreeGapsAndFreeblocks()
    {
        QByteArray bytes = handMadeFile(4);
        // Page 1: its header sits after the 100-byte file header.
        putBtreeHeader(bytes, 1, 13, 0, 1, 300);
        putText(bytes, 100 + 8, "XX"); // the cell pointer, not gap
        putText(bytes, 150, "gap of page one");
        putText(bytes, 320, "live cell one");
        // Page 2: a leaf with a gap and two freeblocks between live cells.
        putBtreeHeader(bytes, 2, 13, 300, 2, 200);
        putText(bytes, 512 + 20, "gap text");
        putText(bytes, 512 + 220, "live cell two");
        putFreeblock(bytes, 512 + 300, 350, 30);
        putText(bytes, 512 + 304, "freed one");
        putFreeblock(bytes, 512 + 350, 0, 31);
        putText(bytes, 512 + 354, "freed two");
        putText(bytes, 512 + 420, "live cell three");
        // Page 3: an interior page; its 12-byte header and pointers are not gap.
        putBtreeHeader(bytes, 3, 5, 0, 1, 100);
        putText(bytes, 2 * 512 + 8, "HEAD");
        putText(bytes, 2 * 512 + 14, "interior gap");
        putText(bytes, 2 * 512 + 200, "interior cell");
        // Page 4: a freeblock that runs past its page is cut at the page's end.
        putBtreeHeader(bytes, 4, 10, 500, 0, 0);
        putFreeblock(bytes, 3 * 512 + 500, 0, 0x0201);
        putText(bytes, 3 * 512 + 504, "edgetext");
        putText(bytes, 3 * 512 + 20, "gap of the last");
        Files files;
        QCOMPARE(SQLite::deletedText(files.write(QStringLiteral("x.db"), bytes)),
                 (QStringList{"gap of page one", "gap text", "freed one", "freed two",
                              "interior gap", "gap of the last", "edgetext"}));
    }

    void corruptFreeblockChains_data()
    {
        QTest::addColumn<quint16>("next");
        QTest::addColumn<quint16>("size");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("points to itself") << quint16(300) << quint16(30) << QStringList{"freed"};
        QTest::newRow("points back") << quint16(100) << quint16(30) << QStringList{"freed"};
        QTest::newRow("overlaps its successor")
            << quint16(310) << quint16(30) << QStringList{"freed"};
        QTest::newRow("next beyond the page")
            << quint16(509) << quint16(30) << QStringList{"freed"};
        QTest::newRow("size below five is a header only")
            << quint16(0) << quint16(2) << QStringList();
    }

    void corruptFreeblockChains()
    {
        QFETCH(quint16, next);
        QFETCH(quint16, size);
        QFETCH(QStringList, texts);
        const int pages = 8000;
        QByteArray bytes = handMadeFile(pages);
        for (int page = 2; page <= pages; ++page) {
            const qsizetype at = qsizetype(page - 1) * 512;
            putBtreeHeader(bytes, page, 13, 300, 0, 512);
            putFreeblock(bytes, at + 300, next, size);
            putText(bytes, at + 304, "freed");
            putFreeblock(bytes, at + 310, 0, 20);
        }
        // The gap (8 .. 512) covers the freeblocks too; blank it so only the chain is seen.
        for (int page = 2; page <= pages; ++page)
            put16(bytes, qsizetype(page - 1) * 512 + 5, 8);
        Files files;
        const QString path = files.write(QStringLiteral("x.db"), bytes);
        // A chain that kept the walk going would not come back before the test's time-out.
        QCOMPARE(SQLite::deletedText(path), texts);
    }

    // Runs that continue from one free page into the next are judged from the carried bytes;
    // thousands of them, each distinct, must all come back in order.
    void runsAcrossPageBoundaries()
    {
        QStringList expected;
        const QByteArray bytes = runsAcrossEveryPage(&expected);
        Files files;
        QCOMPARE(SQLite::deletedText(files.write(QStringLiteral("x.db"), bytes)), expected);
    }

    // A large file's pages are scanned in stretches side by side: the answer is the one a
    // single walk gives, whatever the stretches: runs that go on from one stretch into the
    // next (one page a stretch, thousands of them), stretches no run ends in (held, or too
    // long to hold and walked again), a stretch that alone holds more distinct texts than the
    // cap, stretches that stop where they hold their most (distinct texts of a megabyte and
    // more, a run too long to hold that begins within one) and leave the rest to the walk of
    // the whole, texts in the log after the pages.
    void theAnswerIsTheSameWhateverTheStretches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("runs across every page") << QStringLiteral("pages.db");
        QTest::addRow("one text over many stretches") << QStringLiteral("unbroken.db");
        QTest::addRow("more texts than the cap") << QStringLiteral("many.db");
        QTest::addRow("stretches that stop at their most") << QStringLiteral("distinct.db");
        QTest::addRow("real database with its log") << QStringLiteral("real.db");
    }

    void theAnswerIsTheSameWhateverTheStretches()
    {
        QFETCH(QString, name);
        Files files;
        QString path = files.path(name);
        std::optional<Owner> owner;
        if (name == QLatin1String("pages.db")) {
            path = files.write(name, runsAcrossEveryPage());
        } else if (name == QLatin1String("unbroken.db")) {
            // Nearly six megabytes of free pages hold one text, then pages hold texts of their
            // own.
            const quint32 size = 65536;
            const int pages = 100;
            QByteArray bytes = freePagesOf(pages, size);
            for (int leaf = 3; leaf <= pages - 8; ++leaf)
                bytes.replace(qsizetype(leaf - 1) * size, size,
                              QByteArray(size, char('a' + leaf % 26)));
            for (int leaf = pages - 7; leaf <= pages; ++leaf)
                putText(bytes, qsizetype(leaf - 1) * size + 7, "after " + QByteArray::number(leaf));
            path = files.write(name, bytes);
        } else if (name == QLatin1String("distinct.db")) {
            // Pages of distinct texts of a kilobyte, then nearly two megabytes no run ends in,
            // then short texts.
            const quint32 size = 65536;
            const int pages = 100;
            QByteArray bytes = freePagesOf(pages, size);
            int text = 0;
            for (int leaf = 3; leaf <= 60; ++leaf) {
                for (qsizetype at = 0; at + 1024 <= size; at += 1024, ++text) {
                    QByteArray body = "distinct text " + QByteArray::number(text) + ' ';
                    body += QByteArray(1000 - body.size(), char('a' + text % 26));
                    putText(bytes, qsizetype(leaf - 1) * size + at, body);
                }
            }
            for (int leaf = 61; leaf <= 90; ++leaf)
                bytes.replace(qsizetype(leaf - 1) * size, size, QByteArray(size, 'r'));
            for (int leaf = 91; leaf <= pages; ++leaf)
                putText(bytes, qsizetype(leaf - 1) * size + 7, "after " + QByteArray::number(leaf));
            path = files.write(name, bytes);
        } else {
            owner.emplace(path);
            owner->exec("PRAGMA page_size=4096; CREATE TABLE t(id INTEGER PRIMARY KEY, body);");
            const bool many = name == QLatin1String("many.db");
            QByteArray inserts = "BEGIN;";
            for (int i = 0; i < (many ? 40000 : 3000); ++i) {
                // Texts the file repeats: a stretch meets many of them again.
                const int text = many ? i % 9001 : i;
                QByteArray body = "message " + QByteArray::number(text) + " über café";
                if (!many && i % 97 == 0)
                    body += QByteArray(9000 + i, char('a' + i % 26)); // over overflow pages
                inserts += "INSERT INTO t(body) VALUES('" + body + "');";
            }
            owner->exec(inserts + "COMMIT;");
            owner->exec("DELETE FROM t WHERE id % 3 = 0; DELETE FROM t WHERE id BETWEEN 500 AND "
                        "900;");
            if (!many) {
                owner->exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
                owner->exec("INSERT INTO t(body) VALUES('only in the log'); DELETE FROM t WHERE "
                            "body = 'only in the log';");
            }
        }
        const QStringList whole = SQLite::deletedText(path, 0);
        QVERIFY(whole.size() >= 8);
        if (name == QLatin1String("many.db"))
            QCOMPARE(whole.size(), SQLite::kDeletedTextCap);
        if (name == QLatin1String("real.db"))
            QVERIFY(!whole.filter(QStringLiteral("only in the log")).isEmpty());
        if (name == QLatin1String("unbroken.db") || name == QLatin1String("distinct.db"))
            QVERIFY(whole.contains(QStringLiteral("after 100")));
        for (const qint64 stretch : {512LL, 4096LL, 64LL * 1024, 2LL * 1024 * 1024}) {
            const QStringList texts = SQLite::deletedText(path, stretch);
            if (texts != whole) {
                qsizetype at = 0;
                while (at < std::min(texts.size(), whole.size()) && texts[at] == whole[at])
                    ++at;
                QFAIL(qPrintable(QStringLiteral("stretches of %1 bytes: %2 texts, not %3; the "
                                                "first difference at %4")
                                     .arg(stretch)
                                     .arg(texts.size())
                                     .arg(whole.size())
                                     .arg(at)));
            }
        }
        QCOMPARE(SQLite::deletedText(path), whole);
    }

    void pageSizeFieldOfOneMeans65536()
    {
        QByteArray bytes = handMadeFile(2, 65536, 1);
        put32(bytes, 32, 2);
        putText(bytes, 65536 + 40000, "deep in a large page");
        Files files;
        QCOMPARE(SQLite::deletedText(files.write(QStringLiteral("x.db"), bytes)),
                 QStringList{"deep in a large page"});
    }

    void trailingPartialPageIsNotExamined()
    {
        QByteArray bytes = handMadeFile(3);
        put32(bytes, 32, 3);
        putText(bytes, 2 * 512 + 100, "whole page");
        QByteArray cut = bytes.left(3 * 512 - 1);
        Files files;
        QCOMPARE(SQLite::deletedText(files.write(QStringLiteral("whole.db"), bytes)),
                 QStringList{"whole page"});
        QCOMPARE(SQLite::deletedText(files.write(QStringLiteral("cut.db"), cut)), QStringList());
    }

    // Rows deleted from a real database: their texts come back, the live rows' do not.
    void deletedRowsOfARealDatabase()
    {
        Files files;
        const QString path = files.path(QStringLiteral("notes.db"));
        {
            Owner owner(path);
            owner.exec("PRAGMA page_size=4096; CREATE TABLE notes(id INTEGER PRIMARY KEY, body);"
                       "CREATE TABLE bulk(body);");
            QByteArray inserts = "BEGIN;";
            for (int i = 0; i < 60; ++i)
                inserts += "INSERT INTO notes(body) VALUES('note " + QByteArray::number(i) +
                           (i % 2 ? " deleted reminder'" : " still here'") + ");";
            for (int i = 0; i < 300; ++i)
                inserts += "INSERT INTO bulk VALUES('bulk message number " + QByteArray::number(i) +
                           " was removed');";
            inserts += "COMMIT;";
            owner.exec(inserts);
            owner.exec("DELETE FROM notes WHERE id % 2 = 0; DELETE FROM bulk;");
        }
        const QStringList texts = SQLite::deletedText(path);
        QVERIFY2(matching(texts, "still here").isEmpty(), qPrintable(texts.join(u'|')));
        QVERIFY(matching(texts, "deleted reminder").size() >= 25);
        for (int i = 0; i < 300; ++i)
            QVERIFY(!matching(texts, QStringLiteral("number %1 was removed").arg(i)).isEmpty());
    }

    // A row whose service alone was rewritten (iMessage to SMS, its message unchanged) is
    // moved by SQLite, and the old copy stays in free space: an earlier version of a live
    // row, counted apart and never a deletion. A deletion that shares with live rows only
    // texts many of them hold (the service's name, a message sent twice) stays a deletion.
    void earlierVersionsOfLiveRowsAreNoDeletions()
    {
        Files files;
        const QString path = files.path(QStringLiteral("sms.db"));
        {
            Owner owner(path);
            owner.exec("PRAGMA page_size=4096; CREATE TABLE message(ROWID INTEGER PRIMARY KEY, "
                       "guid TEXT UNIQUE NOT NULL, text TEXT, service TEXT, date INTEGER);");
            QByteArray inserts = "BEGIN;";
            for (int i = 1; i <= 60; ++i) {
                const QByteArray text =
                    i == 41 || i == 42 || i == 43
                        ? QByteArray("see you at the station")
                        : "message number " + QByteArray::number(i) + " about dinner";
                inserts += "INSERT INTO message VALUES(" + QByteArray::number(i) + ", 'GUID-" +
                           QByteArray::number(i * 7919) + "-A1B2', '" + text + "', 'iMessage', " +
                           QByteArray::number(700000000 + i) + ");";
            }
            inserts += "COMMIT;";
            owner.exec(inserts);
            owner.exec("UPDATE message SET service = 'SMS' WHERE ROWID <= 40;");
            owner.exec("DELETE FROM message WHERE ROWID IN (50, 43);");
        }
        const SQLite::DeletedFragments found = SQLite::deletedFragments(path);
        QVERIFY(found.read);
        QStringList texts;
        for (const QStringList &piece : found.pieces)
            texts.append(piece.value(1));
        texts.sort();
        QCOMPARE(texts, QStringList({QStringLiteral("message number 50 about dinner"),
                                     QStringLiteral("see you at the station")}));
        QVERIFY2(found.earlierVersions > 0, qPrintable(QString::number(found.earlierVersions)));
        QVERIFY(found.earlierVersions <= 40);
    }

    // A table declared WITHOUT ROWID keeps its rows as an index's entries (the key's columns
    // first, no row id, on index pages): its deleted rows are read there, by its own shape, and
    // none of its live rows comes back as a deletion; the other tables' deletions still do.
    void tablesWithoutRowIdsAreRead()
    {
        Files files;
        const QString path = files.path(QStringLiteral("keyed.db"));
        {
            Owner owner(path);
            owner.exec("PRAGMA page_size=1024; CREATE TABLE note(id INTEGER PRIMARY KEY, body "
                       "TEXT); CREATE TABLE message(text TEXT, service TEXT, date INTEGER, guid "
                       "TEXT PRIMARY KEY) WITHOUT ROWID;");
            QByteArray inserts = "BEGIN;";
            for (int i = 1; i <= 300; ++i) {
                inserts += "INSERT INTO message VALUES('keyed message " + QByteArray::number(i) +
                           " about dinner', 'iMessage', " + QByteArray::number(700000000 + i) +
                           ", 'GUID-" + QByteArray::number(i * 7919) + "-A1B2');";
                if (i <= 30)
                    inserts += "INSERT INTO note(body) VALUES('note number " +
                               QByteArray::number(i) + " on the fridge');";
            }
            inserts += "COMMIT;";
            owner.exec(inserts);
            // A run of messages (their cells freed side by side) and then every third.
            owner.exec("DELETE FROM message WHERE date BETWEEN 700000101 AND 700000200; DELETE "
                       "FROM message WHERE date % 3 = 0; DELETE FROM note WHERE id % 3 = 0;");
        }
        const auto isDeleted = [](int i) { return (i >= 101 && i <= 200) || i % 3 == 2; };
        const SQLite::DeletedFragments found = SQLite::deletedFragments(path);
        QVERIFY(found.read);
        QStringList texts;
        for (const QStringList &piece : found.pieces) {
            const QString joined = piece.join(u'|');
            for (int i = 1; i <= 300; ++i) {
                const QString live = QStringLiteral("keyed message %1 about dinner").arg(i);
                QVERIFY2(isDeleted(i) || !piece.contains(live), qPrintable(joined));
            }
            texts += piece;
        }
        for (int i = 3; i <= 30; i += 3)
            QVERIFY2(texts.contains(QStringLiteral("note number %1 on the fridge").arg(i)),
                     qPrintable(texts.join(u'|')));
        // Of the run, every cell but the first of each freeblock keeps its start: those are
        // read. (A freeblock's header takes the first four bytes of its first cell: the
        // lengths and the key's serial types of an index's cell, which nothing tells again.)
        QStringList missed;
        int deleted = 0;
        for (int i = 102; i <= 200; ++i) {
            ++deleted;
            const QString text = QStringLiteral("keyed message %1 about dinner").arg(i);
            if (!texts.contains(text))
                missed.append(text);
        }
        qInfo("%lld of %d deletions of the run read", qlonglong(deleted - missed.size()), deleted);
        QVERIFY2(missed.size() * 2 <= deleted,
                 qPrintable(QStringLiteral("%1 of %2 missed: %3")
                                .arg(missed.size())
                                .arg(deleted)
                                .arg(missed.mid(0, 5).join(u" | "))));
    }

    void deletedRowsWithRowIdsOfEveryVarintLength()
    {
        // Row ids of one to four varint bytes: the next cell's header (high bytes from id
        // 128 on) lies right after each text and must not take the text with it.
        Files files;
        const QString path = files.path(QStringLiteral("messages.db"));
        QStringList bodies;
        {
            Owner owner(path);
            owner.exec("PRAGMA page_size=4096; CREATE TABLE m(id INTEGER PRIMARY KEY, body);");
            QByteArray inserts = "BEGIN;";
            for (const qint64 base :
                 {qint64(1), qint64(16384 - 200), qint64(2097152 - 200), qint64(268435456 - 200)}) {
                for (qint64 id = base; id < base + 800; ++id) {
                    const QByteArray body = "msg " + QByteArray::number(id) + " gone";
                    bodies.append(QString::fromLatin1(body));
                    inserts +=
                        "INSERT INTO m VALUES(" + QByteArray::number(id) + ",'" + body + "');";
                }
            }
            inserts += "COMMIT;";
            owner.exec(inserts);
            owner.exec("DELETE FROM m;");
        }
        // The record header just before a text may be printable, so texts are found by part.
        const QString found = SQLite::deletedText(path).join(u'\n');
        qsizetype deleted = 0;
        qsizetype back = 0;
        for (const QString &body : std::as_const(bodies)) {
            ++deleted;
            back += found.contains(body) ? 1 : 0;
        }
        QVERIFY2(back * 100 >= deleted * 99,
                 qPrintable(QStringLiteral("%1 of %2 came back").arg(back).arg(deleted)));
    }

    // Deleted messages read as records: each piece is one record's text fields, never the
    // bytes of its header or of the records around it, and each record comes once. Deleted
    // one by one, they lie in freed pages, in gaps and in freeblocks (whose first bytes the
    // page overwrote).
    void deletedRecordsComeAsTheirFields_data()
    {
        QTest::addColumn<QByteArray>("columns");
        QTest::addColumn<QByteArray>("values"); // %1: the message number
        QTest::addColumn<int>("keptEvery");     // every n-th row stays; 0: none does
        QTest::newRow("guid beside the text, rows deleted one by one")
            << QByteArray("id INTEGER PRIMARY KEY, guid TEXT, text TEXT, date INTEGER, "
                          "service TEXT")
            << QByteArray("NULL, printf('%08X-1111-2222-3333-%012X', %1, %1 * 7), "
                          "'deleted message %1 about the zebra', 700000000 + %1, 'iMessage'")
            << 8;
        QTest::newRow("the text alone, every row deleted")
            << QByteArray("id INTEGER PRIMARY KEY, text TEXT, date INTEGER")
            << QByteArray("NULL, 'deleted message %1 about the zebra', 700000000 + %1") << 0;
    }

    void deletedRecordsComeAsTheirFields()
    {
        QFETCH(QByteArray, columns);
        QFETCH(QByteArray, values);
        QFETCH(int, keptEvery);
        Files files;
        const QString path = files.path(QStringLiteral("sms.db"));
        constexpr int kRows = 4000;
        {
            Owner owner(path);
            owner.exec("PRAGMA page_size=4096; CREATE TABLE message(" + columns + ");");
            QByteArray inserts = "BEGIN;";
            for (int i = 1; i <= kRows; ++i)
                inserts += "INSERT INTO message VALUES(" +
                           QString::fromLatin1(values).arg(i).toLatin1() + ");";
            owner.exec(inserts + "COMMIT;");
            owner.exec(keptEvery > 0 ? "DELETE FROM message WHERE id % " +
                                           QByteArray::number(keptEvery) + " != 0;"
                                     : QByteArray("DELETE FROM message;"));
        }
        const auto kept = [keptEvery](int number) {
            return keptEvery > 0 && number % keptEvery == 0;
        };
        // The deleted messages the database didn't overwrite, as its bytes still hold them.
        QSet<int> stillThere;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QRegularExpression text(QStringLiteral("deleted message (\\d+) about the zebra"));
            const QString bytes = QString::fromLatin1(file.readAll());
            for (auto it = text.globalMatch(bytes); it.hasNext();) {
                const int number = it.next().captured(1).toInt();
                if (!kept(number))
                    stillThere.insert(number);
            }
        }
        const SQLite::DeletedFragments found = SQLite::deletedFragments(path);
        QVERIFY(found.read);
        QVERIFY(!found.cut);
        const QRegularExpression exact(QStringLiteral("^deleted message (\\d+) about the zebra$"));
        QSet<int> numbers;
        qsizetype withStrays = 0;
        for (const QStringList &piece : found.pieces) {
            for (const QString &field : piece) {
                if (!field.contains(QLatin1String("deleted message")))
                    continue;
                const auto match = exact.match(field);
                if (!match.hasMatch()) {
                    ++withStrays;
                    continue;
                }
                // A record is one piece: the same message never comes twice, and a message
                // still in the table (an older copy of its row) never.
                const int number = match.captured(1).toInt();
                QVERIFY2(!numbers.contains(number) && !kept(number), qPrintable(field));
                numbers.insert(number);
            }
        }
        // Every deleted row still in the file comes back whole; what the pages overwrote
        // stays lost, and only a few texts are left that no record could be read from.
        QVERIFY2(stillThere.size() * 100 >= (keptEvery > 0 ? 3500 : 4000) * 70,
                 qPrintable(QString::number(stillThere.size())));
        const QSet<int> missed = stillThere - numbers;
        QVERIFY2(missed.size() * 100 <= stillThere.size(),
                 qPrintable(
                     QStringLiteral("%1 of %2 missed").arg(missed.size()).arg(stillThere.size())));
        QVERIFY2(withStrays * 100 <= numbers.size(), qPrintable(QString::number(withStrays)));
    }

    // Deleted rows of a database in each text encoding come back as their texts, from the
    // viewer's fragments and as records; a database created with its write-ahead log names its
    // encoding only in the log.
    void deletedTextsOfEveryEncoding_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("withLog");
        for (const char *encoding : {"UTF-8", "UTF-16le", "UTF-16be"}) {
            for (const bool withLog : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(
                    QLatin1StringView(encoding), QLatin1StringView(withLog ? ", log" : ""))))
                    << QByteArray(encoding) << withLog;
        }
    }

    void deletedTextsOfEveryEncoding()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, withLog);
        Files files;
        const QString path = files.path(QStringLiteral("notes.db"));
        Owner owner(path);
        owner.exec("PRAGMA encoding='" + encoding + "';" +
                   (withLog ? "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" : "") +
                   "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT, stamp INTEGER);");
        QByteArray sql = "BEGIN;";
        for (int i = 0; i < 40; ++i)
            sql += "INSERT INTO notes(body, stamp) VALUES('note " + QByteArray::number(i) +
                   (i % 2 ? " déjà gelöscht, привет'" : " still here'") + ", " +
                   QByteArray::number(1000 + i) + ");";
        owner.exec(sql + "COMMIT; DELETE FROM notes WHERE id % 2 = 0;");
        QStringList gone;
        for (int i = 1; i < 40; i += 2)
            gone << QStringLiteral("note %1 déjà gelöscht, привет").arg(i);

        const QString fragments = SQLite::deletedText(path).join(u'\n');
        QStringList fields;
        for (const QStringList &piece : SQLite::deletedFragments(path).pieces)
            fields += piece;
        for (const QString &text : std::as_const(gone)) {
            QVERIFY2(fragments.contains(text), qPrintable(text));
            QVERIFY2(fields.contains(text), qPrintable(text));
        }
        QVERIFY2(matching(fields, "still here").isEmpty(), qPrintable(fields.join(u'|')));
    }

    // A text field overwritten by other bytes is kept up to where it stops reading as text,
    // and what is kept is exactly what reads as text: in UTF-16, where nearly any two bytes are
    // a character, that is where it stops reading as written (a word changing script, a
    // character never assigned, ASCII read a byte off), not only where it stops being valid.
    void textPrefixIsWhatReadsAsText_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("after"); // bytes written over the rest, little-endian
        QTest::addColumn<QString>("kept");
        const QByteArray none;
        QTest::newRow("whole") << QStringLiteral("Grüße café 会议 𝒜lpha") << none
                               << QStringLiteral("Grüße café 会议 𝒜lpha");
        QTest::newRow("a word changing script")
            << QStringLiteral("doctor meet ") << QByteArray("\x38\x0a\xd6\x00\xb2\x00", 6)
            << QStringLiteral("doctor meet \u0A38");
        QTest::newRow("a character never assigned")
            << QStringLiteral("invoice ") << QByteArray("\x78\x03\x41\x00", 4)
            << QStringLiteral("invoice ");
        QTest::newRow("a control character")
            << QStringLiteral("late") << QByteArray("\x01\x00", 2) << QStringLiteral("late");
        QTest::newRow("a lone surrogate")
            << QStringLiteral("keys") << QByteArray("\x00\xd8\x41\x00", 4)
            << QStringLiteral("keys");
        // Two such signs may stand in written text; a third in five characters may not.
        QTest::newRow("ASCII a byte off")
            << QStringLiteral("1 ") << QByteArray("\x00\x62\x00\x69\x00\x72\x00\x74\x00\x68", 10)
            << QStringLiteral("1 \u6200\u6900");
        QTest::newRow("ASCII a byte off after a long text")
            << QStringLiteral("harbour keys doctor ")
            << QByteArray("\x00\x33\x00\x46\x00\x43\x00\x46", 8)
            << QStringLiteral("harbour keys doctor \u3300\u4600");
        QTest::newRow("a mark of another script")
            << QStringLiteral("birthd") << QByteArray("\x00\x0c\xc7\x00", 4)
            << QStringLiteral("birthd");
        QTest::newRow("half a character")
            << QStringLiteral("station") << QByteArray("\x41", 1) << QStringLiteral("station");
    }

    void textPrefixIsWhatReadsAsText()
    {
        QFETCH(QString, written);
        QFETCH(QByteArray, after);
        QFETCH(QString, kept);
        using DatabasePages::TextEncoding;
        for (const TextEncoding encoding : {TextEncoding::Utf16le, TextEncoding::Utf16be}) {
            QByteArray bytes(reinterpret_cast<const char *>(written.utf16()), written.size() * 2);
            bytes += after;
            if (encoding == TextEncoding::Utf16be) {
                for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
                    std::swap(bytes[i], bytes[i + 1]);
            }
            const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
            const qsizetype prefix = DatabasePages::textPrefix(data, bytes.size(), encoding);
            QCOMPARE(prefix, kept.size() * 2);
            QCOMPARE(DatabasePages::decodeText(data, prefix, encoding).value_or(QString()), kept);
            // A character more no longer reads.
            if (prefix + 2 <= bytes.size())
                QVERIFY(!DatabasePages::decodeText(data, prefix + 2, encoding));
        }
    }

    // Records read from freed cells, whole: a freeblock's cell is split so that it ends where
    // the block ends (a reading that leaves bytes over puts every field a byte off), cells
    // freed into a page's gap are found behind the bytes never written, a loose text that is
    // only a recorded field cut short is no piece of its own, and an intact cell's row id
    // comes with its record.
    void recordsOfFreedCells_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("pieces");
        QTest::addColumn<QList<QList<qint64>>>("rowIds");

        QByteArray bytes = handMadeFile(2);
        putBtreeHeader(bytes, 2, 13, 200, 0, 200);
        putText(bytes, 512 + 200, clobberedCell(0, "+4915112345678"));
        QTest::newRow("a freeblock's number keeps its last digit")
            << bytes << QList<QStringList>{{"+4915112345678"}} << QList<QList<qint64>>{{}};

        bytes = handMadeFile(2);
        putBtreeHeader(bytes, 2, 13, 0, 0, 400);
        putText(bytes, 512 + 8, "\x01\xf0\x01\xd0"); // pointers of cells since deleted
        putText(bytes, 512 + 400 - 46, clobberedCell(0, "+4915100000001"));
        putText(bytes, 512 + 400 - 23, clobberedCell(0x1d1, "+4915100000002"));
        QTest::newRow("cells freed into the gap, behind bytes never written")
            << bytes << QList<QStringList>{{"+4915100000001"}, {"+4915100000002"}}
            << QList<QList<qint64>>{{}, {}};

        bytes = handMadeFile(3);
        put32(bytes, 32, 2); // the trunk, whose one leaf is page 3
        put32(bytes, 512 + 4, 1);
        put32(bytes, 512 + 8, 3);
        // payload 37, row id 5, a header of 3 bytes: texts of 8 and 26 bytes
        putText(bytes, 1024 + 100,
                "\x25\x05\x03\x1d\x41"
                "dead-845Deleted secret message 845");
        putText(bytes, 1024 + 300, "dead-845Deleted secr");
        putText(bytes, 1024 + 400, "another deleted text");
        QTest::newRow("a loose copy of a field cut short")
            << bytes
            << QList<QStringList>{{"dead-845", "Deleted secret message 845"},
                                  {"another deleted text"}}
            << QList<QList<qint64>>{{5}, {}};
    }

    void recordsOfFreedCells()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, pieces);
        QFETCH(QList<QList<qint64>>, rowIds);
        Files files;
        const SQLite::DeletedFragments found =
            SQLite::deletedFragments(files.write(QStringLiteral("x.db"), bytes));
        QVERIFY(found.read);
        QCOMPARE(found.pieces, pieces);
        QCOMPARE(found.rowIds, rowIds);
    }

    void writeAheadLogTextsComeLast()
    {
        Files files;
        const QString path = files.path(QStringLiteral("live.db"));
        Owner owner(path);
        owner.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                   "CREATE TABLE t(body); INSERT INTO t VALUES('checkpointed text');"
                   "DELETE FROM t;");
        owner.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        owner.exec("INSERT INTO t VALUES('only in the log'); DELETE FROM t;");
        const QStringList texts = SQLite::deletedText(path);
        // Record headers next to a text may be printable too, so texts are found by part.
        const qsizetype main = texts.indexOf(QRegularExpression(".*checkpointed text.*"));
        const qsizetype log = texts.indexOf(QRegularExpression(".*only in the log.*"));
        QVERIFY2(main >= 0 && log > main, qPrintable(texts.join(u'|')));
        QVERIFY(texts.lastIndexOf(QRegularExpression(".*checkpointed text.*")) < log);
    }

    // The log's records come as records too; with links refused, neither the database nor a
    // log beside it is read through a link.
    void logRecordsAndLinks()
    {
        Files files;
        const QString path = files.path(QStringLiteral("live.db"));
        Owner owner(path);
        owner.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                   "CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT, n INTEGER);"
                   "INSERT INTO t VALUES(NULL, 'only in the log', 7); DELETE FROM t;");
        const auto fields = [](const SQLite::DeletedFragments &found) {
            QStringList all;
            for (const QStringList &piece : found.pieces)
                all += piece;
            return all;
        };
        const SQLite::DeletedFragments direct = SQLite::deletedFragments(path);
        QVERIFY(direct.read);
        QVERIFY2(fields(direct).contains(QStringLiteral("only in the log")),
                 qPrintable(fields(direct).join(u'|')));

        const QString linked = files.path(QStringLiteral("linked.db"));
        QVERIFY(QFile::link(path, linked));
        QVERIFY(SQLite::deletedFragments(linked, SQLite::Links::Follow).read);
        QVERIFY(!SQLite::deletedFragments(linked, SQLite::Links::Refuse).read);
        // A database of its own whose log is a link: the log is not read.
        const QString copy = files.path(QStringLiteral("copy.db"));
        QVERIFY(QFile::copy(path, copy));
        QVERIFY(QFile::link(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        const SQLite::DeletedFragments refused =
            SQLite::deletedFragments(copy, SQLite::Links::Refuse);
        QVERIFY(refused.read);
        QVERIFY(!fields(refused).contains(QStringLiteral("only in the log")));
    }

    void truncatedRealDatabase()
    {
        Files files;
        const QString path = files.path(QStringLiteral("t.db"));
        {
            Owner owner(path);
            QByteArray sql = "PRAGMA page_size=1024; CREATE TABLE t(body); BEGIN;";
            for (int i = 0; i < 500; ++i)
                sql += "INSERT INTO t VALUES('message " + QByteArray::number(i) + "');";
            sql += "COMMIT; DELETE FROM t;";
            owner.exec(sql);
        }
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2 + 300));
        const QStringList texts = SQLite::deletedText(path);
        QVERIFY(!texts.isEmpty());
        QVERIFY(texts.size() < 500);
    }
};

QTEST_GUILESS_MAIN(TestDeletedText)
#include "tst_DeletedText.moc"
