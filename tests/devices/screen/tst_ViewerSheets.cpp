#include "AppSettings.h"
#include "Appearance.h"
#include "ChooserDriver.h"
#include "ChooserPanel.h"
#include "FlowLayout.h"
#include "GhostDetail.h"
#include "HeapInUse.h"
#include "../../ui/KitFixture.h"
#include "Plist.h"
#include "PlistItem.h"
#include "PlistText.h"
#include "DeviceModel.h"
#include "DevicesScreen.h"
#include "QueryResult.h"
#include "SQLiteViewer.h"
#include "ScreenQuery.h"
#include "TempHome.h"
#include "VisibleText.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

using ScreenQuery::clickItem;
using ScreenQuery::findItem;
using ScreenQuery::isShown;
using ScreenQuery::itemsNamed;
using ScreenQuery::shownTexts;

namespace {

// A module file or inline QML shown offscreen, its warnings recorded.
struct Screen
{
    Screen(const QByteArray &qml, const QVariantMap &properties, QSize size)
        : component(harness.engine())
    {
        ScreenHarness::compile(
            component, "import QtQuick\nimport Korvane\n" + qml,
            QUrl::fromLocalFile(QStringLiteral(KORVANE_TESTS_DIR "/devices/screen/Inline.qml")));
        shown = KitFixture::show(harness, component, properties, size);
    }
    QQuickItem *root() const { return shown.item; }
    QQuickWindow *window() const { return shown.window.get(); }
    QQuickItem *item(const char *name) const { return findItem(root(), QString::fromUtf8(name)); }
    bool shows(const QString &text) const { return shownTexts(root()).contains(text); }
    QString png(const QString &name) const { return KitFixture::savePng(window(), name); }

    ScreenHarness harness;
    QQmlComponent component;
    KitFixture::Shown shown;
};

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Tables created zeta first, rows deleted from a notes table so its freed pages hold text.
QString makeDatabase(const QTemporaryDir &dir, bool withDeletedText)
{
    const QString path = dir.filePath(QStringLiteral("sms.db"));
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    exec(db, "PRAGMA secure_delete=OFF;"
             "CREATE TABLE zeta (body TEXT, data BLOB);"
             "CREATE TABLE alpha (handle TEXT, n INTEGER);"
             "INSERT INTO alpha VALUES ('+1 555 0100', 3), ('friend@example.com', NULL);"
             "INSERT INTO zeta VALUES ('kept message', x'0102');");
    if (withDeletedText) {
        for (int i = 0; i < 200; ++i) {
            const QByteArray sql = "INSERT INTO zeta VALUES ('Deleted message number " +
                                   QByteArray::number(i) + " about the boat trip', NULL)";
            exec(db, sql.constData());
        }
        exec(db, "DELETE FROM zeta WHERE body LIKE 'Deleted%'");
    }
    sqlite3_close(db);
    return path;
}

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

QueryResult sample(int rows, const QString &error = {})
{
    SQLResult result;
    if (!error.isEmpty()) {
        result.error = error;
        return QueryResult(result);
    }
    result.columns = {"When", "Direction", "Type", "Number / Contact", "Duration"};
    for (int i = 0; i < rows; ++i)
        result.rows.append({QStringLiteral("2024-05-%1 10:%2").arg(i % 28 + 1).arg(i % 60),
                            i % 3 ? "Incoming" : "Outgoing", i % 4 ? "Phone" : "FaceTime",
                            QStringLiteral("+1 555 01%1").arg(i % 100, 2, 10, QChar(u'0')),
                            QStringLiteral("%1:%2").arg(i % 9).arg(i % 60, 2, 10, QChar(u'0'))});
    return QueryResult(result);
}

} // namespace

class TestViewerSheets : public QObject
{
    Q_OBJECT

private slots:
    void flowLayoutPlacesItsChildren()
    {
        Screen s("FlowLayout {\n"
                 "  width: 100; spacing: 8\n"
                 "  Rectangle { objectName: 'one'; implicitWidth: 40; implicitHeight: 20 }\n"
                 "  Rectangle { objectName: 'hidden'; visible: false; implicitWidth: 40; "
                 "implicitHeight: 20 }\n"
                 "  Repeater { model: 2; Rectangle { objectName: 'more' + index; "
                 "implicitWidth: 40; implicitHeight: 20 } }\n"
                 "}",
                 {}, QSize(200, 100));
        QVERIFY(s.root());
        QTRY_COMPARE(s.item("more1")->position(), QPointF(0, 28));
        QCOMPARE(s.item("one")->position(), QPointF(0, 0));
        QCOMPARE(s.item("more0")->position(), QPointF(48, 0));
        QCOMPARE(s.root()->implicitHeight(), 48.0);
        QCOMPARE(s.root()->implicitWidth(), 144.0);
        // A wider layout takes them in one row; a child that shows up takes its place.
        s.root()->setWidth(200);
        QTRY_COMPARE(s.item("more1")->position(), QPointF(96, 0));
        s.item("hidden")->setVisible(true);
        QTRY_COMPARE(s.item("more1")->position(), QPointF(144, 0));
        QCOMPARE(s.root()->implicitHeight(), 20.0);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void logTableStates_data()
    {
        QTest::addColumn<QueryResult>("result");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<int>("gridRows");
        QTest::newRow("2500 rows")
            << sample(2500) << QStringList{"2500 rows", "CSV", "PDF", "vCard"}
            << QStringList{"Nothing found."} << 2000;
        QTest::newRow("one row") << sample(1) << QStringList{"1 row"} << QStringList{"1 rows"} << 1;
        QTest::newRow("error") << sample(0, "No call history in this backup.")
                               << QStringList{"No call history in this backup."}
                               << QStringList{"CSV", "PDF", "vCard", "0 rows", "Nothing found."}
                               << -1;
        QTest::newRow("nothing") << sample(0) << QStringList{"Nothing found."}
                                 << QStringList{"CSV", "PDF", "vCard", "0 rows"} << -1;
    }

    void logTableStates()
    {
        QFETCH(QueryResult, result);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QFETCH(int, gridRows);
        Screen s("LogTable {\n"
                 "  width: 900\n"
                 "  property var exported: null\n"
                 "  extraExports: [{ label: 'vCard', icon: 'person.crop.rectangle', "
                 "action: r => exported = r }]\n"
                 "}",
                 {{"title", "Call & FaceTime log"}, {"result", QVariant::fromValue(result)}},
                 QSize(900, 600));
        QVERIFY(s.root());
        for (const QString &text : shown)
            QVERIFY2(s.shows(text), qPrintable(text));
        for (const QString &text : hidden)
            QVERIFY2(!s.shows(text), qPrintable(text));
        QQuickItem *grid = s.item("tableGrid");
        QCOMPARE(isShown(grid), gridRows >= 0);
        if (gridRows >= 0) {
            QCOMPARE(findItem(s.root(), "gridRows")->property("count").toInt(), gridRows);
            QVERIFY(s.shows(QStringLiteral("Number / Contact")));
            // The extra export is given the whole result.
            QVERIFY(clickItem(s.window(), s.item("export:vCard")));
            QTRY_VERIFY(s.root()->property("exported").isValid());
            QCOMPARE(s.root()->property("exported").value<QueryResult>().rowCount(),
                     result.rowCount());
        }
        s.png(QStringLiteral("log-table-") +
              QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-'));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void logTableCsvButtonOffersTheTitlesName()
    {
        Screen s("LogTable { width: 700 }",
                 {{"title", "Call & FaceTime log"}, {"result", QVariant::fromValue(sample(3))}},
                 QSize(700, 600));
        auto dialog = ScreenQuery::findByProperty(s.root(), "objectName", "csvDialog");
        QVERIFY(dialog);
        // The proposed name a link into a folder that is gone: the table says the file wasn't
        // saved.
        QTemporaryDir dir;
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone/log.csv")),
                            dir.filePath(QStringLiteral("Call-&-FaceTime-log.csv"))));
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
        QVERIFY(clickItem(s.window(), s.item("csvButton")));
        ChooserPanel *panel = ChooserDriver::shownPanel(dialog);
        QVERIFY(panel);
        QCOMPARE(ChooserDriver::nameField(panel), QStringLiteral("Call-&-FaceTime-log.csv"));
        QVERIFY(!isShown(s.item("exportFailed")));
        QVERIFY(ChooserDriver::pressAccept(panel));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(s.item("exportFailed")), kTryLimitMs);
        QVERIFY(s.shows(QStringLiteral("Couldn't save “Call-&-FaceTime-log.csv”. Nothing was "
                                       "written; choose another place and try again.")));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void databaseSheetTables()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, true);
        const QByteArray before = hashOf(path);
        Screen s("SQLiteViewerSheet { property int closed: 0; onClose: closed++ }",
                 {{"path", path}}, QSize(800, 660));
        QVERIFY(s.root());
        QVERIFY(s.shows(QStringLiteral("Database · sms.db")));
        // The first table in name order is chosen and shown without a press.
        QTRY_VERIFY(isShown(s.item("preview")));
        QVERIFY(s.item("table:alpha")->x() < s.item("table:zeta")->x());
        QVERIFY(s.shows(QStringLiteral("friend@example.com")));
        QVERIFY(s.shows(QStringLiteral("2 rows")));
        s.png(QStringLiteral("database-sheet-tables"));

        QVERIFY(clickItem(s.window(), s.item("table:zeta")));
        QTRY_VERIFY(s.shows(QStringLiteral("kept message")));
        QVERIFY(s.shows(QStringLiteral("‹blob›")));
        QVERIFY(!s.shows(QStringLiteral("friend@example.com")));

        QVERIFY(clickItem(s.window(), s.item("doneButton")));
        QCOMPARE(s.root()->property("closed").toInt(), 1);
        QCOMPARE(hashOf(path), before);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    // A cell of 5 MB: each cell's text item is given a few hundred characters, the window
    // goes on drawing, and "Copy cell" in the cell's menu copies the whole value.
    void databaseSheetHugeCell()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.db"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        QVERIFY(exec(db, "CREATE TABLE note (title TEXT, body TEXT);"
                         "INSERT INTO note VALUES ('long one', "
                         "replace(printf('%.*c', 850000, 'x'), 'x', 'words '));"));
        sqlite3_close(db);
        const QString body = QStringLiteral("words ").repeated(850000);
        Screen s("SQLiteViewerSheet {}", {{"path", path}}, QSize(800, 660));
        QVERIFY(s.root());
        QTRY_VERIFY(itemsNamed(s.root(), "gridCell").size() == 2);
        QVERIFY(s.shows(QStringLiteral("long one")));
        for (const QString &text : shownTexts(s.root()))
            QVERIFY(text.size() <= kShownCodePoints + 1);
        QVERIFY(ScreenQuery::keepsDrawing(s.window()));
        s.png(QStringLiteral("database-sheet-huge-cell"));

        QVERIFY(clickItem(s.window(), itemsNamed(s.root(), "gridCell").at(1), Qt::RightButton));
        QQuickItem *overlay = s.window()->contentItem();
        QTRY_VERIFY(ScreenQuery::findVisibleItem(overlay, "copyCell"));
        QVERIFY(clickItem(s.window(), ScreenQuery::findVisibleItem(overlay, "copyCell")));
        QTRY_COMPARE(QGuiApplication::clipboard()->text().size(), body.size());
        QCOMPARE(QGuiApplication::clipboard()->text(), body);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    // A long cell's table is let go of as soon as the view that showed it closes, also by the
    // copies QML keeps of it until its garbage collector runs (held stands for them): nothing
    // but the test holds the cell's text any more.
    void longCellIsLetGoWhenItsViewCloses_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("the database sheet closes") << "sheet";
        QTest::newRow("the sheet shows another table") << "table";
        QTest::newRow("the phone screen asks for another data view") << "view";
        QTest::newRow("the backup is closed") << "backup";
        QTest::newRow("the phone screen goes") << "screen";
    }

    void longCellIsLetGoWhenItsViewCloses()
    {
        QFETCH(QString, closing);
        TempHome home;
        QueryResult held;
        QString cell;
        if (closing == u"sheet" || closing == u"table") {
            const QString path = home.file(QStringLiteral("notes.db"));
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            QVERIFY(exec(db,
                         "CREATE TABLE note (title TEXT, body TEXT);"
                         "CREATE TABLE other (n INTEGER);"
                         "INSERT INTO note VALUES ('long one', printf('%.*c', 2000000, 'x'));"));
            sqlite3_close(db);
            auto viewer = std::make_unique<SQLiteViewer>();
            viewer->setPath(path);
            viewer->loadTables();
            QTRY_VERIFY_WITH_TIMEOUT(viewer->hasResult(), kTryLimitMs);
            QCOMPARE(viewer->selected(), QStringLiteral("note"));
            held = viewer->result();
            cell = held.cell(0, 1);
            if (closing == u"sheet")
                viewer.reset();
            else
                viewer->select(QStringLiteral("other"));
        } else {
            DeviceModel model;
            auto screen = std::make_unique<DevicesScreen>();
            screen->setVm(&model);
            connect(screen.get(), &DevicesScreen::dataViewLoaded, this,
                    [&](const QString &, const QueryResult &result) { held = result; });
            screen->loadDataView(QStringLiteral("messages"));
            SQLResult messages;
            messages.columns = {QStringLiteral("Text")};
            messages.rows = {{QString(2'000'000, u'x')}};
            emit model.queryAnswered(QStringLiteral("messages"), messages);
            messages = {};
            cell = held.cell(0, 0);
            if (closing == u"view")
                screen->loadDataView(QStringLiteral("calls"));
            else if (closing == u"backup")
                model.closeBackup();
            else
                screen.reset();
        }
        QCOMPARE(cell.size(), 2'000'000);
        QCOMPARE(held.rowCount(), 0);
        QVERIFY(cell.isDetached());
    }

    // The same seen from the heap, with one QML engine for all, as in the app: views of a
    // cell of 20 million characters, one after another, don't each keep its 40 MB.
    void databaseSheetViewsDontAddUp()
    {
        if (!heapInUse())
            QSKIP("not checked: the C library doesn't say how big its heap is");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.db"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        QVERIFY(exec(db, "CREATE TABLE note (title TEXT, body TEXT);"
                         "INSERT INTO note VALUES ('long one', printf('%.*c', 20000000, 'x'));"));
        sqlite3_close(db);
        ScreenHarness harness;
        QQmlComponent component(harness.engine());
        ScreenHarness::compile(
            component, "import QtQuick\nimport Korvane\nSQLiteViewerSheet {}",
            QUrl::fromLocalFile(QStringLiteral(KORVANE_TESTS_DIR "/devices/screen/Inline.qml")));
        qint64 before = 0;
        for (int view = 0; view < 3; ++view) {
            {
                const KitFixture::Shown shown =
                    KitFixture::show(harness, component, {{"path", path}}, QSize(800, 660));
                QVERIFY(shown.item);
                QTRY_VERIFY_WITH_TIMEOUT(itemsNamed(shown.item, "gridCell").size() == 2, kTryLimitMs);
                QVERIFY(ScreenQuery::keepsDrawing(shown.window.get()));
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The first view also leaves what is made once (the sheet's compiled code).
            if (view == 0)
                before = *heapInUse();
        }
        const qint64 grown = *heapInUse() - before;
        qInfo() << "heap after two more views of the cell:" << grown / 1000000 << "MB more";
        QVERIFY2(grown < 40'000'000, qPrintable(QString::number(grown)));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void databaseSheetRecovery()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, true);
        Screen s("SQLiteViewerSheet {}", {{"path", path}}, QSize(800, 660));
        QVERIFY(s.root());
        QVERIFY(clickItem(s.window(), s.item("segment:Recover deleted")));
        QTRY_VERIFY(isShown(s.item("fragments")));
        QVERIFY(s.item("fragmentCount")->property("text").toString().endsWith(" fragments"));
        QTRY_VERIFY(shownTexts(s.root()).join(u'\n').contains("about the boat trip"));
        QVERIFY(s.shows(QStringLiteral(
            "Text pulled from this database's freed pages and WAL: content that was deleted but "
            "not yet overwritten. Fragments are listed in the order they were found: the "
            "database file first, then its WAL.")));
        // The list takes the sheet's height (up to its own limit), not half of it, and the note
        // sits right under the title row: no blank band above it.
        QVERIFY(s.item("fragments")->height() > 400);
        QQuickItem *title = s.item("sheetTitle");
        const qreal titleBottom = title->mapToItem(s.root(), QPointF(0, title->height())).y();
        QQuickItem *note = s.item("recoveryNote");
        QVERIFY(note->mapToItem(s.root(), QPointF(0, 0)).y() - titleBottom < 24);
        s.png(QStringLiteral("database-sheet-recovered"));
        QVERIFY(clickItem(s.window(), s.item("copyAllButton")));
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.contains(u'\n'));
        QVERIFY(!copied.endsWith(u'\n'));

        // Back and forth: the same fragments, no new scan.
        QVERIFY(clickItem(s.window(), s.item("segment:Tables")));
        QTRY_VERIFY(isShown(s.item("preview")));
        QVERIFY(clickItem(s.window(), s.item("segment:Recover deleted")));
        QVERIFY(!isShown(s.item("scanning")));
        QVERIFY(isShown(s.item("fragments")));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void databaseSheetOnNothingReadable()
    {
        QTemporaryDir dir;
        Screen s("SQLiteViewerSheet {}", {{"path", dir.filePath(QStringLiteral("gone.db"))}},
                 QSize(800, 660));
        QVERIFY(s.shows(QStringLiteral("No tables found.")));
        QVERIFY(clickItem(s.window(), s.item("segment:Recover deleted")));
        // Nothing was read: no word of what its freed space held.
        QTRY_VERIFY(s.shows(QStringLiteral(
            "No recoverable deleted text found (the file can't be read as a database).")));
        QVERIFY(!isShown(s.item("copyAllButton")));
        s.png(QStringLiteral("database-sheet-nothing"));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    // A database that never freed a page: its one-row table says "1 row", and an empty
    // recovery says there was no freed space, not that it was overwritten.
    void databaseSheetWithoutFreedSpace()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, false);
        Screen s("SQLiteViewerSheet {}", {{"path", path}}, QSize(800, 660));
        QTRY_VERIFY(s.shows(QStringLiteral("2 rows")));
        QVERIFY(clickItem(s.window(), s.item("table:zeta")));
        QTRY_VERIFY(s.shows(QStringLiteral("kept message")));
        QVERIFY(s.shows(QStringLiteral("1 row")));
        QVERIFY(!s.shows(QStringLiteral("1 rows")));
        QVERIFY(clickItem(s.window(), s.item("segment:Recover deleted")));
        QTRY_VERIFY(isShown(s.item("nothingRecovered")));
        QCOMPARE(s.item("nothingRecovered")->property("text").toString(),
                 QStringLiteral("No recoverable deleted text found (the database has no freed "
                                "space)."));
        s.png(QStringLiteral("database-sheet-no-freed-space"));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    // What an empty recovery says, from the header's free-page count and the log beside it.
    void databaseFreedSpace_data()
    {
        using Space = SQLiteViewer::FreedSpace;
        QTest::addColumn<QString>("file");
        QTest::addColumn<Space>("space");
        QTest::addColumn<QString>("text");
        const QString none =
            QStringLiteral("No recoverable deleted text found (the database has no freed space).");
        const QString overwritten = QStringLiteral(
            "No recoverable deleted text found (the freed space was already overwritten).");
        const QString unread = QStringLiteral(
            "No recoverable deleted text found (the file can't be read as a database).");
        QTest::newRow("no page ever freed") << "fresh" << Space::None << none;
        QTest::newRow("freed pages, zeroed") << "zeroed" << Space::Some << overwritten;
        QTest::newRow("a log beside it") << "logged" << Space::Some << overwritten;
        QTest::newRow("an empty log beside it") << "empty log" << Space::None << none;
        QTest::newRow("no database") << "text" << Space::Unread << unread;
        QTest::newRow("a header cut short") << "cut" << Space::Unread << unread;
        QTest::newRow("missing") << "missing" << Space::Unread << unread;
        QTest::newRow("a named pipe") << "fifo" << Space::Unread << unread;
    }

    void databaseFreedSpace()
    {
        QFETCH(QString, file);
        QFETCH(SQLiteViewer::FreedSpace, space);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sms.db"));
        const auto write = [](const QString &at, const QByteArray &bytes) {
            QFile out(at);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        };
        if (file == u"fresh" || file.contains(u"log")) {
            makeDatabase(dir, false);
            if (file.contains(u"log"))
                QVERIFY(write(path + QStringLiteral("-wal"),
                              file == u"logged" ? QByteArray(32, '\x37') : QByteArray()));
        } else if (file == u"zeroed") {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            QVERIFY(exec(db, "PRAGMA secure_delete=ON; CREATE TABLE t (body TEXT);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 300) INSERT INTO t SELECT printf('%.200c', 'x') FROM n;"
                             "DELETE FROM t;"));
            sqlite3_close(db);
        } else if (file == u"text") {
            QVERIFY(write(path, QByteArray(4096, 'a')));
        } else if (file == u"cut") {
            QVERIFY(write(path, QByteArray("SQLite format 3\0", 16) + QByteArray(20, '\0')));
        } else if (file == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        QCOMPARE(SQLiteViewer::freedSpace(path), space);
        QCOMPARE(SQLiteViewer::nothingRecoveredText(space), text);
    }

    void plistSheet()
    {
        PlistItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("com.apple.springboard.plist");
        item.data = Plist::toBinary(QVariantMap{{"Name", "Alex"},
                                                {"Count", qint64(3)},
                                                {"Tags", QVariantList{"a", "b"}},
                                                {"Blob", QByteArray(4, '\x01')},
                                                {"Empty", QVariantMap()}});
        Screen s("PlistViewerSheet { property int closed: 0; onClose: closed++ }",
                 {{"item", QVariant::fromValue(item)}}, QSize(640, 640));
        QVERIFY(s.root());
        QVERIFY(s.shows(item.name));
        QTRY_VERIFY(s.shows(QStringLiteral("Blob:")));
        QVERIFY(s.shows(QStringLiteral("  ‹4 bytes›")));
        QVERIFY(clickItem(s.window(), s.item("copyButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), ::plistText(item.data));
        s.png(QStringLiteral("plist-sheet"));
        QVERIFY(clickItem(s.window(), s.item("doneButton")));
        QCOMPARE(s.root()->property("closed").toInt(), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }
    // A text file that is no plist, with one line of megabytes among short ones: listed line
    // by line, each row given only what it can show, the window drawing on; "Copy" takes the
    // text whole.
    void plistSheetLongLine()
    {
        PlistItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("notes.txt");
        item.data = "first line\n" + QByteArray(3'000'000, 'z') + "\nlast line";
        Screen s("PlistViewerSheet {}", {{"item", QVariant::fromValue(item)}}, QSize(640, 640));
        QVERIFY(s.root());
        QTRY_COMPARE(s.item("plistLines")->property("count").toInt(), 3);
        QTRY_VERIFY(s.shows(QStringLiteral("last line")));
        for (const QString &text : shownTexts(s.root()))
            QVERIFY(text.size() <= kShownCodePoints + 1);
        QVERIFY(ScreenQuery::keepsDrawing(s.window()));
        QVERIFY(clickItem(s.window(), s.item("copyButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(item.data));
        s.png(QStringLiteral("plist-sheet-long-line"));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    // The fragments sheet: the header counts every fragment whatever the filter, the list
    // shows at most 3000 and says so, the stripes restart with the filter, and "Save…" writes
    // every fragment, one per line, under the proposed name; a failed save says so.
    void ghostSheet()
    {
        GhostDetail detail;
        detail.id = QUuid::createUuid();
        detail.title = QStringLiteral("Photos database");
        for (int i = 0; i < 3200; ++i)
            detail.lines << (i == 5 ? QStringLiteral("Birthday PARTY invite")
                                    : QStringLiteral("IMG_%1.HEIC trip to the lake").arg(i));
        Screen s("GhostDetailSheet { property int closed: 0; onClose: closed++ }",
                 {{"detail", QVariant::fromValue(detail)}}, QSize(740, 620));
        QVERIFY(s.root());
        QVERIFY(s.shows("Recovered: Photos database"));
        const QString count = QStringLiteral(
            "3200 deleted-record fragments carved from free space. This text was deleted on "
            "the phone but never physically erased.");
        QVERIFY(s.shows(count));
        QQuickItem *list = s.item("fragmentList");
        QCOMPARE(list->property("count").toInt(), 3000);
        QVERIFY(isShown(s.item("fragmentsCapped")));
        QVERIFY(s.shows("Showing the first 3000 of 3200 fragments. “Save…” writes all of them."));
        s.png(QStringLiteral("ghost-sheet"));

        s.item("fragmentFilter")->setProperty("text", QStringLiteral("party"));
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QVERIFY(!isShown(s.item("fragmentsCapped")));
        QVERIFY(s.shows(count));
        QVERIFY(s.shows("Birthday PARTY invite"));
        // The first shown row is clear whatever its place in the record.
        QTRY_VERIFY(findItem(list, "fragmentRow"));
        QCOMPARE(findItem(list, "fragmentRow")->property("color").value<QColor>().alpha(), 0);
        s.png(QStringLiteral("ghost-sheet-filtered"));

        // Saved with the filter on: every fragment, proposed under the title's name.
        QTemporaryDir dir;
        QObject *dialog =
            ScreenQuery::findByProperty(s.root(), "objectName", "fragmentsSaveDialog");
        QVERIFY(dialog);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
        QVERIFY(clickItem(s.window(), s.item("saveFragments")));
        ChooserPanel *panel = ChooserDriver::shownPanel(dialog);
        QVERIFY(panel);
        QCOMPARE(ChooserDriver::nameField(panel), QStringLiteral("recovered-photos-database.txt"));
        QVERIFY(ChooserDriver::pressAccept(panel));
        const QString saved = dir.filePath(QStringLiteral("recovered-photos-database.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(saved), kTryLimitMs);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), detail.lines.join(u'\n').toUtf8());
        QVERIFY(!isShown(s.item("saveError")));

        // The chosen name a link into a folder that is gone: nothing written, and the sheet
        // says so. (A folder of that name the panel goes into rather than take it.)
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("blocked"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone/fragments.txt")),
                            dir.filePath(QStringLiteral("blocked/recovered-photos-database.txt"))));
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.filePath("blocked")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_VERIFY(s.item("saveFragments")->isEnabled()); // the first save has ended
        QVERIFY(clickItem(s.window(), s.item("saveFragments")));
        panel = ChooserDriver::shownPanel(dialog);
        QVERIFY(panel);
        QVERIFY(ChooserDriver::pressAccept(panel));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(s.item("saveError")), kTryLimitMs);
        QVERIFY(shownTexts(s.root()).join(u'|').contains(
            QStringLiteral("Couldn't save “recovered-photos-database.txt”: ")));
        s.png(QStringLiteral("ghost-sheet-save-failed"));

        QVERIFY(clickItem(s.window(), s.item("doneButton")));
        QCOMPARE(s.root()->property("closed").toInt(), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void locationMapCard_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pins");
        QTest::addColumn<bool>("note");
        QTest::newRow("450 photos") << 450 << "Photo locations · 450 mapped" << 400 << true;
        QTest::newRow("exactly 400") << 400 << "Photo locations · 400 mapped" << 400 << false;
        QTest::newRow("one photo") << 1 << "Photo locations · 1 mapped" << 1 << false;
        QTest::newRow("no coordinates") << 0 << "Photo locations · 0 mapped" << 0 << false;
    }

    void locationMapCard()
    {
        QFETCH(int, rows);
        QFETCH(QString, title);
        QFETCH(int, pins);
        QFETCH(bool, note);
        SQLResult result;
        result.columns = {"When", "Latitude", "Longitude", "Photo"};
        // Around the San Francisco bay, spread over a few kilometres; one row without a place.
        for (int i = 0; i < rows; ++i)
            result.rows.append({"2024-06-01 12:00:00",
                                QString::number(37.70 + (i % 23) * 0.011 + (i % 7) * 0.002, 'f', 6),
                                QString::number(-122.45 + (i % 29) * 0.009, 'f', 6),
                                QStringLiteral("IMG_%1.HEIC").arg(1000 + i)});
        result.rows.append({"2024-06-01 12:00:00", "", "", "IMG_0001.HEIC"});
        Screen s("LocationMapCard { width: 860 }",
                 {{"result", QVariant::fromValue(QueryResult(result))}}, QSize(860, 520));
        QVERIFY(s.root());
        QVERIFY(s.shows(title));
        QCOMPARE(
            ScreenQuery::findItems(
                s.root(), [](QQuickItem *item) { return item->objectName().startsWith("pin:"); })
                .size(),
            pins);
        QCOMPARE(isShown(s.item("locationMap")), pins > 0);
        QCOMPARE(s.shows(QStringLiteral("No coordinates to map.")), pins == 0);
        if (pins > 0) {
            const QString caption = s.item("mapCaption")->property("text").toString();
            QVERIFY(caption.startsWith(
                "A pin for each photo's GPS location. Tap a pin to open the photo."));
            QCOMPARE(caption.endsWith(" Showing the 400 most recent."), note);
            // The map starts on the region of all the pins.
            QQuickItem *surface = s.item("mapSurface");
            QTRY_VERIFY(surface->property("zoom").toDouble() > 5);
            for (int i = 0; i < std::min(rows, 450); i += 37) {
                const QStringList &row = result.rows[i];
                QPointF at;
                QMetaObject::invokeMethod(surface, "pointFor", Q_RETURN_ARG(QPointF, at),
                                          Q_ARG(double, row[1].toDouble()),
                                          Q_ARG(double, row[2].toDouble()));
                QVERIFY2(QRectF(0, 0, surface->width(), surface->height()).contains(at),
                         qPrintable(row.join(u' ')));
            }
        }
        s.png(QStringLiteral("location-map-") +
              QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-'));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    // Places all over the world: the first view shows every pin, and zooming out reaches the
    // whole world.
    void locationMapShowsEveryPlace()
    {
        const QList<QStringList> places = {
            {"40.7128", "-74.0060", "New York"},  {"51.5074", "-0.1278", "London"},
            {"-33.8688", "151.2093", "Sydney"},   {"35.6762", "139.6503", "Tokyo"},
            {"-33.9249", "18.4241", "Cape Town"}, {"-22.9068", "-43.1729", "Rio"},
            {"64.1466", "-21.9426", "Reykjavik"}};
        SQLResult result{{"When", "Latitude", "Longitude", "Photo"}, {}, {}};
        for (const QStringList &place : places)
            result.rows.append({"2024-06-01", place[0], place[1], place[2] + ".HEIC"});
        Screen s("LocationMapCard { width: 860 }",
                 {{"result", QVariant::fromValue(QueryResult(result))}}, QSize(860, 520));
        QVERIFY(s.root());
        QVERIFY(s.shows(QStringLiteral("Photo locations · 7 mapped")));
        QQuickItem *surface = s.item("mapSurface");
        QTRY_VERIFY(surface->height() > 0);
        const QRectF view(0, 0, surface->width(), surface->height());
        for (const QStringList &place : places) {
            QPointF at;
            QMetaObject::invokeMethod(surface, "pointFor", Q_RETURN_ARG(QPointF, at),
                                      Q_ARG(double, place[0].toDouble()),
                                      Q_ARG(double, place[1].toDouble()));
            QVERIFY2(view.contains(at), qPrintable(place[2]));
        }
        s.png(QStringLiteral("location-map-world"));

        for (int i = 0; i < 8; ++i)
            QVERIFY(clickItem(s.window(), s.item("mapZoomOut")));
        QTRY_COMPARE(surface->property("zoom").toDouble(),
                     surface->property("minimumZoom").toDouble());
        const double world = surface->property("worldSize").toDouble();
        QVERIFY(world <= view.height() + 1e-6 && world <= view.width() + 1e-6);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void locationMapCardOpensTappedPhotos()
    {
        SQLResult result{{"When", "Latitude", "Longitude", "Photo"},
                         {{"2024-06-01", "48.8584", "2.2945", "IMG_0042.HEIC"},
                          {"2024-06-02", "48.8606", "2.3376", "IMG_0043.HEIC"}},
                         {}};
        Screen s("LocationMapCard { width: 700; property var asked: []; "
                 "onPhotoRequested: name => asked = asked.concat([name]) }",
                 {{"result", QVariant::fromValue(QueryResult(result))}}, QSize(700, 520));
        QVERIFY(s.root());
        QQuickItem *pin = s.item("pin:0");
        QVERIFY(pin);
        QVERIFY(clickItem(s.window(), pin));
        QTRY_COMPARE(s.root()->property("asked").toStringList(), QStringList{"IMG_0042.HEIC"});
        QVERIFY(s.root()->property("loadingPin").toBool());
        QVERIFY(isShown(s.item("pinSpinner")));
        QMetaObject::invokeMethod(s.root(), "showPhoto", Q_ARG(QVariant, "IMG_0042.HEIC"),
                                  Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, false));
        QVERIFY(!s.root()->property("loadingPin").toBool());
        auto sheet = ScreenQuery::findByProperty(s.root(), "objectName", "previewSheet");
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("visible").toBool());
        auto *content = sheet->property("contentItem").value<QQuickItem *>();
        QTRY_VERIFY(shownTexts(content).contains(
            QStringLiteral("IMG_0042.HEIC (original not found in backup, may be in iCloud)")));
        s.png(QStringLiteral("location-map-missing-photo"));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void photoSources_data()
    {
        QTest::addColumn<QVariantMap>("flags");
        QTest::addColumn<QStringList>("enabled"); // keys of the enabled buttons
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("titles");
        const QStringList all{"photos",   "hidden",   "deleted", "screenshots",
                              "messages", "whatsapp", "deep"};
        QTest::newRow("ready without WhatsApp")
            << QVariantMap{}
            << QStringList{"photos", "hidden", "deleted", "screenshots", "messages", "deep"}
            << QStringList{"whatsapp"} << QStringList{"View photos", "Deep scan everything"};
        QTest::newRow("a photo load runs")
            << QVariantMap{{"isLoadingPhotos", true}, {"hasWhatsApp", true}} << QStringList{}
            << QStringList{} << QStringList{"Loading…", "Scanning…"};
        QTest::newRow("a media search runs")
            << QVariantMap{{"isLoadingMedia", true}}
            << QStringList{"photos", "hidden", "deleted", "screenshots", "messages"}
            << QStringList{"whatsapp"} << QStringList{"View photos", "Scanning…"};
        QTest::newRow("locked") << QVariantMap{{"currentEncrypted", true},
                                               {"hasWhatsApp", true},
                                               {"decryptedPath", QVariant::fromValue(nullptr)}}
                                << QStringList{"whatsapp"} << QStringList{}
                                << QStringList{"WhatsApp media"};
        QTest::newRow("decrypted into a folder") << QVariantMap{{"currentEncrypted", true},
                                                                {"decryptedPath", "/tmp/x"},
                                                                {"hasWhatsApp", true}}
                                                 << all << QStringList{} << QStringList{};
        QTest::newRow("decrypted in the app")
            << QVariantMap{{"currentEncrypted", true}, {"nativeManifestDB", "/tmp/m.db"}}
            << all.mid(0, 5) + QStringList{"deep"} << QStringList{"whatsapp"} << QStringList{};
    }

    void photoSources()
    {
        QFETCH(QVariantMap, flags);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, titles);
        Screen s("FlowLayout { width: 760; spacing: 8; PhotoSources { objectName: 'sources' } }",
                 {}, QSize(760, 160));
        auto sources = ScreenQuery::findByProperty(s.root(), "objectName", "sources");
        QVERIFY(sources);
        for (auto it = flags.begin(); it != flags.end(); ++it)
            QVERIFY(sources->setProperty(it.key().toUtf8().constData(), it.value()));
        s.harness.settle();
        for (const QString key :
             {"photos", "hidden", "deleted", "screenshots", "messages", "whatsapp", "deep"}) {
            auto button = findItem(s.root(), "source:" + key);
            QVERIFY(button);
            QCOMPARE(isShown(button), !hidden.contains(key));
            if (!hidden.contains(key))
                QVERIFY2(button->isEnabled() == enabled.contains(key), qPrintable(key));
        }
        for (const QString &title : titles)
            QVERIFY2(s.shows(title), qPrintable(title));
        s.png(QStringLiteral("photo-sources-") +
              QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-'));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void photoSourcesStartTheirLoads()
    {
        Screen s("FlowLayout { width: 760; spacing: 8; PhotoSources { objectName: 'sources'; "
                 "hasWhatsApp: true } }",
                 {}, QSize(760, 160));
        auto sources = ScreenQuery::findByProperty(s.root(), "objectName", "sources");
        QSignalSpy photos(sources, SIGNAL(loadPhotos(QString, QString, QString, bool, QString)));
        QSignalSpy library(sources, SIGNAL(loadLibraryPhotos(QString, QString)));
        QSignalSpy deep(sources, SIGNAL(deepScanAllApps()));
        for (const char *key :
             {"photos", "screenshots", "messages", "whatsapp", "hidden", "deleted", "deep"})
            QVERIFY(clickItem(s.window(), findItem(s.root(), QStringLiteral("source:") + key)));
        QCOMPARE(photos.size(), 4);
        QCOMPARE(photos[0],
                 (QVariantList{"CameraRollDomain", "media/dcim/", "", true, "photos & videos"}));
        QCOMPARE(photos[1],
                 (QVariantList{"CameraRollDomain", "media/dcim/", "png", false, "screenshots"}));
        QCOMPARE(photos[2], (QVariantList{"MediaDomain", "sms/attachments", "", true,
                                          "message photos & videos"}));
        QCOMPARE(photos[3], (QVariantList{"AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "",
                                          "", false, "WhatsApp photos"}));
        QCOMPARE(library.size(), 2);
        QCOMPARE(library[0], (QVariantList{"ZHIDDEN = 1", "Hidden photos"}));
        QCOMPARE(library[1], (QVariantList{"ZTRASHEDSTATE = 1", "Recently deleted photos"}));
        QCOMPARE(deep.size(), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    // At the largest text scale the sheets' buttons stay inside their fixed size.
    void largestTextScale()
    {
        AppSettings::instance()->setTextScale(int(Appearance::TextScale::Huge));
        QTemporaryDir dir;
        Screen db("SQLiteViewerSheet {}", {{"path", makeDatabase(dir, false)}}, QSize(800, 660));
        QTRY_VERIFY(isShown(db.item("preview")));
        for (const char *name : {"doneButton", "modePicker", "csvButton", "pdfButton"}) {
            QQuickItem *item = db.item(name);
            QVERIFY2(isShown(item), name);
            const QRectF box = item->mapRectToItem(db.root(), item->boundingRect());
            QVERIFY2(box.right() <= 800 && box.left() >= 0, name);
        }
        db.png(QStringLiteral("database-sheet-largest-text"));

        PlistItem item;
        item.name = QStringLiteral("com.apple.mobile.installation.plist");
        item.data = Plist::toXml(QVariantMap{{"Apps", QVariantList{"one", "two"}}});
        Screen plist("PlistViewerSheet {}", {{"item", QVariant::fromValue(item)}}, QSize(640, 640));
        const QRectF done =
            plist.item("doneButton")
                ->mapRectToItem(plist.root(), plist.item("doneButton")->boundingRect());
        QVERIFY(done.right() <= 640);
        plist.png(QStringLiteral("plist-sheet-largest-text"));
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(db.harness);
        KORVANE_VERIFY_NO_QML_WARNINGS(plist.harness);
    }
};

QTEST_MAIN(TestViewerSheets)
#include "tst_ViewerSheets.moc"
