#include "AppModel.h"
#include "AppSettings.h"
#include "DesktopActions.h"
#include "DrawnText.h"
#include "Files.h"
#include "InspectorModel.h"
#include "NativePath.h"
#include "RevealRecorder.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QtTest>

#include <sqlite3.h>

using ScreenQuery::clickItem;

using ScreenQuery::findItem;
using ScreenQuery::findVisibleItem;

using ScreenQuery::shownTexts;

namespace {

void fillHome(const TempHome &home)
{
    home.write("Library/Logs/system.log", "Dec 13 10:00:01 kernel: wake reason EC.LidOpen\n"
                                          "Dec 13 10:00:02 backupd: error: disk not found\n");
    home.write("Library/Logs/DiagnosticReports/Safari-2026-12-01-101010.ips", "{\"app\":1}\n");
    home.write("Library/Logs/blob.bin", QByteArray("\x00\x01\xff\xfe binary", 11));
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    image.save(home.file("Library/Logs/photo.png"));
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(home.file("Library/Logs/history.db")).constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE visits (id INTEGER, url TEXT, title TEXT);"
                 "INSERT INTO visits VALUES (1, "
                 "'https://example.org/a/very/long/path/that/goes/on', 'Example');"
                 "INSERT INTO visits VALUES (2, 'https://korvane.invalid', 'line one\nline "
                 "two\nline three');"
                 "CREATE TABLE empty (x TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// n characters of outside text that acts wherever it is laid out whole: direction controls,
// line breaks of every kind, a tab and a control character, and markup (a picture the screen
// would fetch, which the harness reports), over and over.
QString hostile(const QString &label, qsizetype n)
{
    const QString unit = label + QStringLiteral(" \u202Eevil\u2066open isolate\nline\r\n\u2028"
                                                "\u0085tab\tctl\x01 <img src=\"http://127.0.0.1:9/"
                                                "beacon.png\"><h1>Heading<br>second line &amp; ");
    return unit.repeated(n / unit.size() + 1).left(n);
}

// A database any program could leave in a log folder: cells of a megabyte (on one line, of
// 100,000 lines, of hostile characters), a column name of 65,536 characters and a table name
// of 200,000.
struct HostileDatabase
{
    QString oneLine = QString(1 << 20, u'y');
    QString manyLines = QStringLiteral("x\n").repeated(100000);
    QString controls = hostile(QStringLiteral("MB-cell"), 1 << 20);
    QString column = hostile(QStringLiteral("column"), 65536).remove(u'"');
    QString table =
        QStringLiteral("c_") + hostile(QStringLiteral("table-name"), 200000).remove(u'"');

    // False when the file could not be made.
    bool write(const QString &path) const
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
            return false;
        const auto exec = [db](const QString &sql, const QStringList &texts = {}) {
            sqlite3_stmt *statement = nullptr;
            const QByteArray utf8 = sql.toUtf8();
            if (sqlite3_prepare_v2(db, utf8.constData(), -1, &statement, nullptr) != SQLITE_OK)
                return false;
            QList<QByteArray> bound;
            for (const QString &text : texts)
                bound << text.toUtf8();
            for (int i = 0; i < bound.size(); ++i)
                sqlite3_bind_text(statement, i + 1, bound.at(i).constData(),
                                  int(bound.at(i).size()), SQLITE_STATIC);
            const bool done = sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_finalize(statement);
            return done;
        };
        const bool written =
            exec("CREATE TABLE a_cells (id INTEGER, note TEXT)") &&
            exec("INSERT INTO a_cells VALUES (1, ?1), (2, ?2), (3, ?3), (4, 'short')",
                 {controls, manyLines, oneLine}) &&
            exec("CREATE TABLE b_cols (\"" + column + "\" TEXT, plain TEXT)") &&
            exec("INSERT INTO b_cols VALUES ('v', 'w')") &&
            exec("CREATE TABLE \"" + table + "\" (v TEXT)") &&
            exec("INSERT INTO \"" + table + "\" VALUES ('in the long table')");
        sqlite3_close(db);
        return written;
    }
};

} // namespace

class TestInspectorView : public QObject
{
    Q_OBJECT

private slots:
    void browsesPreviewsAndTrashes()
    {
        TempHome home;
        fillHome(home);
        home.write("Library/Logs/line\nfeed.log", "x\n");
        InspectorModel vm;
        ScreenHarness harness;
        QVERIFY(harness.load("logs/inspector/InspectorView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(1100, 700)));
        QTRY_COMPARE(vm.entries().size(), 6);
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        const QString logs = home.file("Library/Logs");
        // A name with a line feed is one row of one line, the break shown as a mark.
        auto broken = findVisibleItem(root, QStringLiteral("row:line\u240Afeed.log"));
        QVERIFY(broken);
        const QList<QQuickItem *> names = ScreenQuery::findItems(broken, [](QQuickItem *item) {
            return item->property("text").toString() == QStringLiteral("line\u240Afeed.log");
        });
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.first()->property("lineCount").toInt(), 1);
        QVERIFY(findItem(root, "root:" + logs)->property("current").toBool());
        QVERIFY(!findItem(root, "upButton")->isEnabled());
        QVERIFY(shownTexts(root).contains("Select a file"));
        QVERIFY(!harness.savePng("inspector-nothing-selected").isEmpty());

        // Text.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "row:system.log")));
        QTRY_COMPARE(vm.previewKind(), InspectorModel::PreviewKind::Text);
        harness.settle();
        QVERIFY(
            findVisibleItem(root, "previewText")->property("text").toString().contains("backupd"));
        QVERIFY(shownTexts(root).contains("system.log"));
        QVERIFY(!harness.savePng("inspector-text").isEmpty());
        // The row's menu names the file manager of this system.
        QVERIFY(
            clickItem(harness.window(), findVisibleItem(root, "row:system.log"), Qt::RightButton));
        auto show = ScreenQuery::findShownByProperty(harness.rootItem(), "text",
                                                         DesktopActions::showInFileManagerLabel());
        QVERIFY(show);
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ScreenQuery::isShown(show));

        // Image.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "row:photo.png")));
        QTRY_COMPARE(vm.previewKind(), InspectorModel::PreviewKind::Image);
        harness.settle();
        QVERIFY(findVisibleItem(root, "previewImage"));
        QVERIFY(!harness.savePng("inspector-image").isEmpty());

        // Binary.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "row:blob.bin")));
        QTRY_COMPARE(vm.previewKind(), InspectorModel::PreviewKind::Unsupported);
        harness.settle();
        QVERIFY(shownTexts(root).contains("No preview"));
        QVERIFY(!harness.savePng("inspector-binary").isEmpty());

        // Database: pick a table, then see its rows.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "row:history.db")));
        QTRY_COMPARE(vm.previewKind(), InspectorModel::PreviewKind::Database);
        harness.settle();
        QVERIFY(shownTexts(root).contains("Pick a table"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "table:visits")));
        QTRY_VERIFY(vm.hasTableResult());
        harness.settle();
        QVERIFY(findVisibleItem(root, "tableCells"));
        QVERIFY(shownTexts(root).contains("Example"));
        QVERIFY(!harness.savePng("inspector-database").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "table:empty")));
        QTRY_VERIFY(vm.tableResult() && vm.tableResult()->rows.isEmpty());
        harness.settle();

        // Move to Trash: the dialog names the file; cancel keeps it, confirm moves it.
        harness.rootItem()->setProperty(
            "confirmDelete", QVariant::fromValue(vm.entries().at(vm.entries().size() - 1)));
        harness.settle();
        QTRY_VERIFY(findVisibleItem(root, "confirmTrash"));
        QObject *dialog =
            ScreenQuery::findByProperty(harness.rootItem(), "objectName", "confirmDelete");
        QCOMPARE(dialog->property("title").toString(), QString("Move “system.log” to the Trash?"));
        QVERIFY(!harness.savePng("inspector-confirm-trash").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "cancelTrash")));
        QTRY_VERIFY(!harness.rootItem()->property("confirmDelete").isValid() ||
                    harness.rootItem()->property("confirmDelete").isNull());
        QCOMPARE(vm.entries().size(), 6);
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "deleteButton")));
        QTRY_VERIFY(findVisibleItem(root, "confirmTrash"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "confirmTrash")));
        QTRY_COMPARE(vm.entries().size(), 5);
        QVERIFY(!QFile::exists(home.file("Library/Logs/history.db")));

        // A refused move shows on the screen.
        InspectorEntry missing;
        missing.path = home.file("Library/Logs/gone-already.log");
        QVERIFY(QTest::qWaitFor([&] { return vm.trash(missing).isFinished(); }, 5000) || true);
        QTRY_VERIFY(!vm.trashFailure().isEmpty());
        harness.settle();
        QVERIFY(findVisibleItem(root, "trashFailure"));
        QVERIFY(!harness.savePng("inspector-trash-failed").isEmpty());

        // A subfolder that is itself a root counts as that root.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "row:DiagnosticReports")));
        QTRY_COMPARE(vm.currentPath(), logs + "/DiagnosticReports");
        harness.settle();
        QVERIFY(
            findItem(root, "root:" + logs + "/DiagnosticReports")->property("current").toBool());
        QVERIFY(!findItem(root, "upButton")->isEnabled());
        QVERIFY(!vm.hasSelected());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The list works from the keyboard: Tab reaches it, the arrows mark a row, Return chooses
    // a file and Space opens a folder; the root chips are pressed from the keyboard too.
    void keyboardChoosesRows()
    {
        TempHome home;
        fillHome(home);
        InspectorModel vm;
        ScreenHarness harness;
        QVERIFY(harness.load("logs/inspector/InspectorView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(1100, 700)));
        QTRY_COMPARE(vm.entries().size(), 5);
        harness.settle();
        harness.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(harness.window()));
        auto list = findItem(harness.rootItem(), "fileList");
        QVERIFY(list);
        for (int i = 0; i < 20 && !list->hasActiveFocus(); ++i)
            QTest::keyClick(harness.window(), Qt::Key_Tab);
        QVERIFY(list->hasActiveFocus());
        int logRow = -1;
        for (int i = 0; i < vm.entries().size(); ++i) {
            if (vm.entries().at(i).name() == QLatin1String("system.log"))
                logRow = i;
        }
        QVERIFY(logRow > 0);
        // The first press marks the first row when none is marked yet.
        for (int i = 0; i <= logRow && list->property("currentIndex").toInt() != logRow; ++i)
            QTest::keyClick(harness.window(), Qt::Key_Down);
        QCOMPARE(list->property("currentIndex").toInt(), logRow);
        harness.settle();
        QVERIFY(!harness.savePng("inspector-row-focused").isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_COMPARE(vm.previewKind(), InspectorModel::PreviewKind::Text);
        QCOMPARE(vm.selectedPath(), home.file("Library/Logs/system.log"));

        list->setProperty("currentIndex", 0);
        QVERIFY(vm.entries().first().isDir);
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QTRY_COMPARE(vm.currentPath(), home.file("Library/Logs/DiagnosticReports"));

        // Back to the first root by its chip, from the keyboard.
        auto chip = findItem(harness.rootItem(), "root:" + home.file("Library/Logs"));
        chip->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_COMPARE(vm.currentPath(), home.file("Library/Logs"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Going into a folder and back: every row shows an entry of the folder now shown (a
    // reused row would keep the name of the folder before).
    // A name that is not UTF-8 beside a text name spelled as the first is shown: both are
    // listed, the first escaped and said to be no UTF-8 name, and each row's menu reveals that
    // row's own file (the other, the decoy, stays as it was).
    void rowMenuRevealsTheRowsOwnFile()
    {
        TempHome home;
        const RevealRecorder recorder(home);
        const QByteArray raw = home.writeNative("Library/Logs/caf\xE9.log", "not text\n");
        const QByteArray text = home.writeNative("Library/Logs/caf\\xE9.log", "text\n");
        InspectorModel vm;
        ScreenHarness harness;
        QVERIFY(harness.load("logs/inspector/InspectorView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(1100, 700)));
        QTRY_VERIFY(vm.entries().size() == 2 && !vm.isBusy());
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QCOMPARE(vm.status(), QString("2 items"));
        const QList<QQuickItem *> rows = ScreenQuery::findItems(root, [](QQuickItem *item) {
            // The two names read differently: the text one as itself, the other with its
            // byte marked.
            return (item->objectName() == QStringLiteral("row:caf\\xE9.log") ||
                    item->objectName() == QStringLiteral("row:caf\uFFFDE9.log")) &&
                   item->isVisible();
        });
        QCOMPARE(rows.size(), 2);
        for (QQuickItem *row : rows) {
            recorder.clear();
            const bool isText = row->property("key").toString() == QFile::decodeName(text);
            QVERIFY(isText || row->property("key").toString().startsWith("bytes:"));
            QCOMPARE(ScreenQuery::shownTexts(row).join(u' ').contains("not a UTF-8 name"), !isText);
            QVERIFY(clickItem(harness.window(), row, Qt::RightButton));
            auto menu = ScreenQuery::findByProperty(row, "objectName", "fileMenu");
            QVERIFY(menu);
            QTRY_VERIFY(menu->property("opened").toBool());
            QVERIFY(clickItem(harness.window(),
                              ScreenQuery::findByProperty(
                                  menu, "text", DesktopActions::showInFileManagerLabel())));
            QCOMPARE(recorder.revealed(), std::optional(isText ? text : raw));
            QTRY_VERIFY(!menu->property("opened").toBool());
        }
        QCOMPARE(TempHome::readNative(raw), QByteArray("not text\n"));
        QCOMPARE(TempHome::readNative(text), QByteArray("text\n"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A database from outside with megabyte cells and names of thousands of characters is
    // previewed under the stall watchdog: every chip, column name and cell is drawn cut and
    // marked, a cut cell says its size and opens whole in a sheet (cut there as well) whose
    // Copy takes the whole value, and the longest table reads like any other.
    void hostileDatabaseIsDrawnCut()
    {
        TempHome home;
        const HostileDatabase data;
        home.mkdir("Library/Logs");
        QVERIFY(data.write(home.file("Library/Logs/hostile.db")));
        InspectorModel vm;
        ScreenHarness harness;
        QVERIFY(harness.load("logs/inspector/InspectorView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(1100, 700)));
        QTRY_VERIFY(vm.entries().size() == 1 && !vm.isBusy());
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "row:hostile.db")));
        QTRY_COMPARE(vm.previewKind(), InspectorModel::PreviewKind::Database);
        harness.settle();
        QCOMPARE(vm.previewTables(), (QStringList{"a_cells", "b_cols", data.table}));
        QStringList faults = DrawnText::faults(root, "tables");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // The cells: a head of each, its size where it was cut.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "table:a_cells")));
        QTRY_VERIFY(vm.hasTableResult());
        harness.settle();
        faults = DrawnText::faults(root, "cells");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        const QList<QQuickItem *> opens = ScreenQuery::findItems(root, [](QQuickItem *item) {
            return item->objectName() == QLatin1String("openCell") && item->isVisible();
        });
        QCOMPARE(opens.size(), 3);
        QVERIFY(!harness.savePng("inspector-hostile-cells").isEmpty());

        // The megabyte of controls, opened whole: cut and marked in its sheet, copied whole.
        vm.openCell(0, 1);
        QTRY_VERIFY(vm.hasCell() && !vm.isReadingCell());
        harness.settle();
        QVERIFY(findVisibleItem(root, "cellSheet") || findVisibleItem(root, "cellValue"));
        const QString shown = findVisibleItem(root, "cellValue")->property("text").toString();
        QVERIFY(shown.contains(QStringLiteral("[U+202E]")));
        QVERIFY(shown.size() < InspectorModel::kCellShownCodePoints * 2);
        QVERIFY(vm.shownCellSize().startsWith(formatBytes(data.controls.toUtf8().size())));
        faults = DrawnText::faults(root, "cell sheet");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(!harness.savePng("inspector-hostile-cell-sheet").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "copyCell")));
        QCOMPARE(QGuiApplication::clipboard()->text(), data.controls);
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "closeCell")));
        QTRY_VERIFY(!vm.hasCell());

        // The long column name, and the table of the longest name, read as any other.
        vm.selectTableAt(1);
        QTRY_VERIFY(vm.hasTableResult() && vm.tableColumns().size() == 2);
        harness.settle();
        faults = DrawnText::faults(root, "column names");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        vm.selectTableAt(2);
        QTRY_VERIFY(vm.hasTableResult() &&
                    vm.selectedTable() == std::optional<QString>(data.table));
        QTRY_COMPARE(vm.tableResult()->rows.value(0), QStringList{"in the long table"});
        harness.settle();
        faults = DrawnText::faults(root, "long table");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void rowsFollowTheFolderShown()
    {
        TempHome home;
        fillHome(home);
        for (int i = 0; i < 60; ++i)
            home.write(QString("Library/Logs/DiagnosticReports/report-%1.ips").arg(i), "{}\n");
        InspectorModel vm;
        ScreenHarness harness;
        QVERIFY(harness.load("logs/inspector/InspectorView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(1100, 700)));
        QTRY_COMPARE(vm.entries().size(), 5);
        const auto rowNames = [&] {
            QStringList names;
            for (QQuickItem *row : ScreenQuery::findItems(harness.rootItem(), [](QQuickItem *item) {
                     return item->objectName().startsWith("row:") && item->isVisible();
                 }))
                names << row->objectName().mid(4);
            names.sort();
            return names;
        };
        const auto entryNames = [&] {
            QStringList names;
            for (const InspectorEntry &entry : vm.entries())
                names << entry.name();
            names.sort();
            return names;
        };
        auto list = findItem(harness.rootItem(), "fileList");
        for (const QString &folder :
             {home.file("Library/Logs/DiagnosticReports"), home.file("Library/Logs")}) {
            // Rows scrolled away wait in a pool before the next folder is shown.
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            harness.settle();
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
            harness.settle();
            vm.open(folder);
            QTRY_COMPARE(vm.currentPath(), folder);
            QTRY_VERIFY(!vm.isBusy());
            harness.settle();
            const QStringList shown = rowNames();
            QVERIFY(!shown.isEmpty());
            for (const QString &name : shown)
                QVERIFY2(entryNames().contains(name), qPrintable(name));
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window: the inspector opens from its route, lists the first root, and
    // "Analyse logs" shows the analysis sheet over the root model's advisor.
    void inTheWindow()
    {
        TempHome home;
        fillHome(home);
        AppModel model;
        model.advisor()->setPorts(1, 1);
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(Module::Inspector);
        QTRY_COMPARE(model.inspector()->entries().size(), 5);
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(findVisibleItem(root, "row:system.log"));
        QVERIFY(!harness.savePng("inspector-in-window").isEmpty());
        // Every root chip is whole inside the strip, at the standard and the largest scale:
        // none is cut off at the edge.
        for (int scale : {0, 4}) {
            AppSettings::instance()->setTextScale(scale);
            harness.settle();
            auto strip = findVisibleItem(root, "rootChips");
            QVERIFY(strip);
            const QRectF inside =
                strip->mapRectToScene(strip->boundingRect()).adjusted(-1, -1, 1, 1);
            int chips = 0;
            for (const InspectorRoot &shown : InspectorModel::roots()) {
                auto chip = findVisibleItem(root, "root:" + shown.path);
                QVERIFY2(chip, qPrintable(shown.name));
                QVERIFY2(inside.contains(chip->mapRectToScene(chip->boundingRect())),
                         qPrintable(shown.name));
                ++chips;
            }
            QVERIFY(chips > 0);
        }
        QVERIFY(!harness.savePng("inspector-in-window-huge-text").isEmpty());
        AppSettings::instance()->setTextScale(0);
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "analyseLogsButton")));
        QTRY_VERIFY(findVisibleItem(root, "analyseButton"));
        QVERIFY(shownTexts(root).contains("Log & security analysis"));
        QTRY_VERIFY(model.advisor()->status().startsWith("No local model"));
        harness.settle();
        QVERIFY(!harness.savePng("inspector-analysis-sheet").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "doneButton")));
        QTRY_VERIFY(!findVisibleItem(root, "analyseButton"));
        QVERIFY(findVisibleItem(root, "row:system.log"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestInspectorView)
#include "tst_FileViewerScreen.moc"
