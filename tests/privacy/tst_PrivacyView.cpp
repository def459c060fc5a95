#include "AppModel.h"
#include "AppSettings.h"
#include "Appearance.h"
#include "NativePath.h"
#include "PrivacyFiles.h"
#include "PrivacyModel.h"
#include "RecordingPlayer.h"
#include "RevealRecorder.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SqlFixture.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtEndian>
#include <QQuickItem>
#include <QtTest>

#include <sys/stat.h>

using namespace ScreenQuery;

namespace {

void exec(const QString &path, const QByteArray &sql)
{
    QVERIFY(execSql(path, sql));
}

Found<QQuickItem> buttonTitled(QQuickItem *root, const QString &text)
{
    const QList<QQuickItem *> found = findItems(root, [&](QQuickItem *item) {
        return item->inherits("QQuickAbstractButton") && item->isVisible() &&
               item->property("text").toString() == text;
    });
    return found.value(0);
}

// A home with something in every section of the screen.
void fillHome(const TempHome &home)
{
    home.write("Library/Caches/com.apple.ap.adprivacyd/a", QByteArray(3000, 'a'));
    home.write("Library/Caches/com.apple.routined/cache", QByteArray(9000, 'r'));
    home.write("Library/Application Support/Knowledge/knowledgeC.db", "db");
    const QString memos = "Library/Application Support/com.apple.voicememos/Recordings/";
    for (int i = 1; i <= 7; ++i)
        home.write(memos + QStringLiteral("Memo %1.m4a").arg(i), QByteArray(1000 * i, 'm'));
    for (int i = 1; i <= 3; ++i)
        home.write(QStringLiteral("Library/Logs/DiagnosticReports/App%1-2026-01-0%1.ips").arg(i),
                   "Crashed Thread: 0\nException Type: EXC_BAD_ACCESS\n");
    exec(home.file("Library/Application Support/com.apple.TCC/TCC.db"),
         "CREATE TABLE access (service TEXT, client TEXT, auth_value INTEGER);"
         "INSERT INTO access VALUES ('kTCCServiceCamera', 'us.zoom.xos', 2);"
         "INSERT INTO access VALUES ('kTCCServiceCamera', '/usr/local/bin/ffmpeg', 2);"
         "INSERT INTO access VALUES ('kTCCServiceMicrophone', 'com.denied', 0);");
}

// Scrolls the page so that an item inside it is on screen.
void scrollTo(QQuickItem *page, QQuickItem *item)
{
    auto *content = page->property("contentItem").value<QQuickItem *>();
    const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
    const qreal most = page->property("contentHeight").toReal() - page->height();
    page->setProperty("contentY", std::clamp(y - 100, 0.0, std::max(0.0, most)));
}

} // namespace

class TestPrivacyView : public QObject
{
    Q_OBJECT

private slots:
    void filledScreen();
    void emptyScreen();
    void smallWindowLargestText();
    void inTheRealWindow();
    void recordingsWhoseNamesReadAlike();
    void reportsWhoseNamesReadAlike();
};

void TestPrivacyView::filledScreen()
{
    TempHome home;
    fillHome(home);
    QGuiApplication::clipboard()->setText(QStringLiteral("a copied line"));
    PrivacyModel model;
    model.setRoots({home.path(), home.file("system")});
    ScreenHarness harness;
    QVERIFY(harness.load("privacy/PrivacyView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1100, 800)));
    QTRY_VERIFY(model.extrasLoaded());
    QTRY_VERIFY(model.inventory()->hasScanned());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    const QStringList texts = shownTexts(root);
    QVERIFY(texts.contains("2 active grants across 2 permissions."));
    QVERIFY(texts.contains("ffmpeg"));
    QVERIFY(texts.contains("us.zoom.xos"));
    QVERIFY(!texts.contains("com.denied"));
    QVERIFY(texts.contains("Text"));
    QVERIFY(texts.contains("a copied line"));
    QVERIFY(texts.contains(onThisSystem("Recordings on this Mac", "Recordings on this computer")));
    QCOMPARE(itemsNamed(root, "recordingRow").size(), 6);
    QVERIFY(texts.contains("Data & diagnostic logs"));
    QVERIFY(texts.contains("Advertising"));
    QCOMPARE(model.inventory()->selectedCount(), 2); // advertising and the user's crash reports
    const QString ticked =
        "2 ticked · " + Appearance().formatBytes(model.inventory()->selectedBytes());
    QVERIFY2(texts.contains(ticked), qPrintable(texts.filter("ticked").join(" | ")));
    QVERIFY(!harness.savePng("privacy-filled").isEmpty());

    auto page = findItem(root, "privacyPage");
    scrollTo(page, buttonTitled(root, "Show all 7"));
    harness.settle();
    QVERIFY(clickItem(harness.window(), buttonTitled(root, "Show all 7")));
    QTRY_COMPARE(itemsNamed(root, "recordingRow").size(), 7);
    QVERIFY(!buttonTitled(root, "Show all 7"));

    // The report sheet reads the file it was opened for.
    scrollTo(page, findVisibleItem(root, "viewReportButton"));
    harness.settle();
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "viewReportButton")));
    QTRY_VERIFY(findVisibleItem(root, "reportText") && findVisibleItem(root, "reportText")
                                                           ->property("text")
                                                           .toString()
                                                           .contains("EXC_BAD_ACCESS"));
    harness.settle(300);
    QVERIFY(!harness.savePng("privacy-report-sheet").isEmpty());
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "doneButton")));
    QTRY_VERIFY(!findVisibleItem(root, "reportText"));

    // Clearing the clipboard empties it and disables its button.
    page->setProperty("contentY", 0);
    harness.settle();
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "clearClipboardButton")));
    QTRY_COMPARE(model.clipboard().kind, QStringLiteral("Empty"));
    QVERIFY(!findVisibleItem(root, "clearClipboardButton")->isEnabled());

    // Removing the ticked row asks first; Escape cancels and keeps the ticks.
    const int tickedCount = model.inventory()->selectedCount();
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "removeTickedButton")));
    QTRY_VERIFY(findVisibleItem(root, "confirmRemoveButton"));
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    QTRY_VERIFY(!findVisibleItem(root, "confirmRemoveButton"));
    QCOMPARE(model.inventory()->selectedCount(), tickedCount);
    QVERIFY(QFileInfo::exists(home.file("Library/Caches/com.apple.ap.adprivacyd")));
    // Asked again and confirmed, it trashes the row.
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "removeTickedButton")));
    QTRY_VERIFY(findVisibleItem(root, "confirmRemoveButton"));
    harness.settle(300);
    QVERIFY(!harness.savePng("privacy-remove-confirmation").isEmpty());
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "confirmRemoveButton")));
    QTRY_VERIFY(model.inventory()->status().startsWith("Reclaimed"));
    QVERIFY(!QFileInfo::exists(home.file("Library/Caches/com.apple.ap.adprivacyd")));
    // The crash reports went with their folder: their rows go too.
    QVERIFY(!QFileInfo::exists(home.file("Library/Logs/DiagnosticReports")));
    QTRY_COMPARE(model.dataLogCount(), 0);
    harness.settle();
    QVERIFY(itemsNamed(root, "dataLogRow").isEmpty());

    // A revoke that fails shows the start of its message, and the tool's words after it.
    home.installScript("tccutil", "#!/bin/sh\necho 'tccutil: Failed to reset Camera approval "
                                  "status for us.zoom.xos because the system said no'; exit 1\n");
    page->setProperty("contentY", 0);
    QFuture<void> revoke = model.revoke({"kTCCServiceCamera", "us.zoom.xos", true});
    QTRY_VERIFY(revoke.isFinished());
    harness.settle();
    auto status = findItem(root, "permissionStatus");
    QVERIFY(status->property("text").toString().startsWith("Could not revoke it automatically."));
    QVERIFY(!status->property("truncated").toBool());
    QVERIFY(!harness.savePng("privacy-revoke-failed").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestPrivacyView::emptyScreen()
{
    TempHome home;
    QGuiApplication::clipboard()->clear();
    PrivacyModel model;
    model.setRoots({home.path(), home.file("system")});
    ScreenHarness harness;
    QVERIFY(harness.load("privacy/PrivacyView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1000, 700)));
    QTRY_VERIFY(model.extrasLoaded());
    QTRY_VERIFY(model.inventory()->hasScanned());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    const QStringList texts = shownTexts(root);
    QVERIFY(texts.contains("No permission grants found."));
    QVERIFY(texts.contains("Nothing is on the clipboard right now."));
    QVERIFY(!texts.contains(onThisSystem("Recordings on this Mac", "Recordings on this computer")));
    QVERIFY(!findVisibleItem(root, "saveReportButton")->isEnabled());
    QVERIFY(!findVisibleItem(root, "removeTickedButton")->isEnabled());
    QVERIFY(!harness.savePng("privacy-empty").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestPrivacyView::smallWindowLargestText()
{
    TempHome home;
    fillHome(home);
    AppSettings::instance()->setTextScale(int(Appearance::TextScale::Huge));
    PrivacyModel model;
    model.setRoots({home.path(), home.file("system")});
    ScreenHarness harness;
    // What the smallest window leaves the page beside the sidebar at this text size.
    const int width = 680;
    QVERIFY(harness.load("privacy/PrivacyView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(width, 640)));
    QTRY_VERIFY(model.extrasLoaded());
    QTRY_VERIFY(model.inventory()->hasScanned());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    // The main actions stay on screen.
    for (const char *name : {"scanButton", "saveReportButton", "removeTickedButton"}) {
        auto button = findVisibleItem(root, name);
        QVERIFY2(button, name);
        const QRectF box = button->mapRectToScene(button->boundingRect());
        QVERIFY2(box.right() <= width && box.left() >= 0, name);
    }
    // The grants count is read whole, from its start: wrapped where it lacks room, never cut.
    auto status = findVisibleItem(root, "permissionStatus");
    QVERIFY(status);
    QVERIFY(!status->property("truncated").toBool());
    QVERIFY(status->height() >= status->property("contentHeight").toReal());
    QVERIFY(!harness.savePng("privacy-smallest-window-huge-text").isEmpty());
    AppSettings::instance()->setTextScale(0);
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestPrivacyView::inTheRealWindow()
{
    TempHome home;
    fillHome(home);
    AppModel app;
    ScreenHarness harness;
    QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                         {{QStringLiteral("model"), QVariant::fromValue(&app)}}, QSize(1200, 800)));
    app.open(Module::Privacy);
    QTRY_VERIFY(app.privacy()->extrasLoaded());
    QTRY_VERIFY(app.privacy()->inventory()->hasScanned());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "scanButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!app.privacy()->inventory()->isBusy(), kTryLimitMs);
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "refreshClipboardButton")));
    harness.settle();
    QVERIFY(shownTexts(root).contains("Privacy"));
    QVERIFY(shownTexts(root).contains("App permissions"));
    QVERIFY(!harness.savePng("privacy-in-window").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

// Two recordings whose paths read alike, one name not UTF-8 and one a text name spelling its
// byte as an escape ("caf\xE9"): they read differently, playing one marks only that row as playing
// and pressing the other plays the other, and each row's folder button hands the file manager its
// own file's address.
void TestPrivacyView::recordingsWhoseNamesReadAlike()
{
    TempHome home;
    const RevealRecorder recorder(home);
    // A quarter second of silence, 8 kHz mono 8-bit.
    QByteArray wav = "RIFF....WAVEfmt ";
    const auto le32 = [](quint32 v) {
        QByteArray bytes(4, Qt::Uninitialized);
        qToLittleEndian(v, bytes.data());
        return bytes;
    };
    wav += le32(16) + QByteArray("\x01\x00\x01\x00", 4) + le32(8000) + le32(8000) +
           QByteArray("\x01\x00\x08\x00", 4) + "data" + le32(2000) + QByteArray(2000, char(0x80));
    wav.replace(4, 4, le32(quint32(wav.size() - 8)));
    const QByteArray memos = "Library/Application Support/com.apple.voicememos/Recordings/";
    const QByteArray raw = home.writeNative(memos + "caf\xE9.wav", wav);
    const QByteArray text = home.writeNative(memos + "caf\\xE9.wav", wav);
    PrivacyModel model;
    model.setRoots({home.path(), home.file("system")});
    // What the player was handed to sound, as the file each source opens.
    QList<std::optional<ino_t>> sounded;
    ScreenHarness harness;
    QVERIFY(harness.load("privacy/PrivacyView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1100, 800)));
    QTRY_VERIFY(model.extrasLoaded());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    auto *player = qobject_cast<RecordingPlayer *>(findByClass(root, "RecordingPlayer"));
    QVERIFY(player);
    player->setSoundForTesting([&sounded](const QUrl &source) {
        struct stat info = {};
        if (!source.isEmpty())
            sounded << (::stat(QFile::encodeName(source.toLocalFile()).constData(), &info) == 0
                            ? std::optional(info.st_ino)
                            : std::nullopt);
        return true;
    });
    // It reaches this row's own objects: undone with the row, however the row ends.
    const auto undoHook = qScopeGuard([&] { player->setSoundForTesting({}); });
    const auto inodeOf = [](const QByteArray &path) {
        struct stat info = {};
        return ::stat(path.constData(), &info) == 0 ? std::optional(info.st_ino) : std::nullopt;
    };
    QHash<QByteArray, QQuickItem *> rows;
    for (QQuickItem *row : itemsNamed(root, "recordingRow"))
        rows.insert(row->property("modelData").value<Recording>().nativePath, row);
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows.contains(raw) && rows.contains(text));
    // They read differently: the byte that is not text is marked.
    QVERIFY(rows[raw]->property("modelData").value<Recording>().path !=
            rows[text]->property("modelData").value<Recording>().path);

    const auto press = [&](const QByteArray &file, const char *button) {
        auto item = findItem(rows[file], button);
        QTRY_VERIFY((scrollIntoView(item), centreInWindow(item)));
        QVERIFY(clickItem(harness.window(), item));
    };
    for (const QByteArray &file : {raw, text}) {
        press(file, "playButton");
        QVERIFY(rows[file]->property("playing").toBool());
        QVERIFY(!rows[file == raw ? text : raw]->property("playing").toBool());
        QCOMPARE(sounded.last(), inodeOf(file));
    }
    // Pressed again, the playing one stops.
    press(text, "playButton");
    QVERIFY(!rows[raw]->property("playing").toBool() && !rows[text]->property("playing").toBool());
    QCOMPARE(player->playingKey(), QString());

    // Where nothing can sound it, the row stays idle and the card says why.
    player->setSoundForTesting([](const QUrl &) { return false; });
    press(raw, "playButton");
    QVERIFY(!rows[raw]->property("playing").toBool());
    QVERIFY(findVisibleItem(root, "playerNotice"));
    QCOMPARE(findVisibleItem(root, "playerNotice")->property("text").toString(),
             QString("This system has no sound output to play recordings on."));
    QVERIFY(!harness.savePng("privacy-recordings-no-sound").isEmpty());

    for (const QByteArray &file : {raw, text}) {
        recorder.clear();
        press(file, "revealRecordingButton");
        QCOMPARE(recorder.revealed(), std::optional(file));
    }
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

// Two diagnostic reports whose paths read alike, one name not UTF-8 and one a text name
// spelling its byte as an escape: they read differently, and the report sheet's Reveal names the
// report it shows by its bytes, not the file its shown path spells.
void TestPrivacyView::reportsWhoseNamesReadAlike()
{
    TempHome home;
    const RevealRecorder recorder(home);
    const QByteArray reports = "Library/Logs/DiagnosticReports/";
    const QByteArray raw = home.writeNative(reports + "caf\xE9.ips", "the first report\n");
    const QByteArray text = home.writeNative(reports + "caf\\xE9.ips", "the second report\n");
    const QByteArray lookAlike = home.writeNative(reports + "caf\uFFFD.ips", "a decoy\n");
    PrivacyModel model;
    model.setRoots({home.path(), home.file("system")});
    ScreenHarness harness;
    QVERIFY(harness.load("privacy/PrivacyView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1100, 800)));
    QTRY_VERIFY(model.extrasLoaded());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QHash<QByteArray, QQuickItem *> rows;
    for (QQuickItem *row : itemsNamed(root, "dataLogRow"))
        rows.insert(row->property("modelData").value<DataLog>().nativePath, row);
    QVERIFY(rows.contains(raw) && rows.contains(text));
    QVERIFY(rows[raw]->property("modelData").value<DataLog>().path !=
            rows[text]->property("modelData").value<DataLog>().path);

    for (const QByteArray &file : {raw, text}) {
        auto view = findItem(rows[file], "viewReportButton");
        QTRY_VERIFY((scrollIntoView(view), centreInWindow(view)));
        QVERIFY(clickItem(harness.window(), view));
        auto sheet = findByClass(root, "DataLogSheet");
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        recorder.clear();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "revealButton")));
        QCOMPARE(recorder.revealed(), std::optional(file));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "doneButton")));
        QTRY_VERIFY(!sheet->property("visible").toBool());
    }
    QCOMPARE(TempHome::readNative(lookAlike), QByteArray("a decoy\n"));
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

QTEST_MAIN(TestPrivacyView)
#include "tst_PrivacyView.moc"
