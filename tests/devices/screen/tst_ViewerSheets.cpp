#include "FlowLayout.h"
#include "../../ui/KitFixture.h"
#include "Plist.h"
#include "PlistItem.h"
#include "QueryResult.h"
#include "ScreenQuery.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using ScreenQuery::clickItem;
using ScreenQuery::findItem;
using ScreenQuery::isShown;
using ScreenQuery::shownTexts;

namespace {

// A module file or inline QML shown offscreen, its warnings recorded.
struct Screen
{
    Screen(const QByteArray &qml, const QVariantMap &properties, QSize size)
        : component(harness.engine())
    {
        component.setData(
            "import QtQuick\nimport Korvane\n" + qml,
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
        QTest::newRow("one row") << sample(1) << QStringList{"1 rows"} << QStringList{} << 1;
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
        QVERIFY(clickItem(s.window(), s.item("csvButton")));
        QObject *dialog = ScreenQuery::findByProperty(s.root(), "objectName", "csvDialog");
        QVERIFY(dialog);
        QVERIFY(dialog->property("selectedFile")
                    .toUrl()
                    .toString()
                    .endsWith(QStringLiteral("/Call-&-FaceTime-log.csv")));
        QMetaObject::invokeMethod(dialog, "reject");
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

    void databaseSheetRecovery()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, true);
        Screen s("SQLiteViewerSheet {}", {{"path", path}}, QSize(800, 660));
        QVERIFY(s.root());
        QVERIFY(clickItem(s.window(), s.item("segment:Recover deleted")));
        QTRY_VERIFY(isShown(s.item("fragments")));
        QVERIFY(s.item("fragmentCount")->property("text").toString().endsWith(" fragments"));
        QVERIFY(std::any_of(shownTexts(s.root()).begin(), shownTexts(s.root()).end(),
                            [](const QString &t) { return t.contains("about the boat trip"); }));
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
        QTRY_VERIFY(s.shows(QStringLiteral(
            "No recoverable deleted text found (the freed space was already overwritten).")));
        QVERIFY(!isShown(s.item("copyAllButton")));
        s.png(QStringLiteral("database-sheet-nothing"));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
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
        QTRY_VERIFY(s.item("plistText")->property("text").toString().startsWith("Blob:\n"));
        QVERIFY(clickItem(s.window(), s.item("copyButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 s.item("plistText")->property("text").toString());
        s.png(QStringLiteral("plist-sheet"));
        QVERIFY(clickItem(s.window(), s.item("doneButton")));
        QCOMPARE(s.root()->property("closed").toInt(), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }
};

QTEST_MAIN(TestViewerSheets)
#include "tst_ViewerSheets.moc"
