#include "AppModel.h"
#include "AppSettings.h"
#include "DesktopActions.h"
#include "Files.h"
#include "LookAlikeRows.h"
#include "NativePath.h"
#include "ScanListModel.h"
#include "ScreenHarness.h"
#include "RevealRecorder.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using ScreenQuery::clickItem;
using ScreenQuery::findByClass;
using ScreenQuery::findByProperty;
using ScreenQuery::findShownByProperty;
using ScreenQuery::shownTexts;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

QByteArray content(char seed, qsizetype size)
{
    QByteArray bytes(size, seed);
    for (qsizetype i = 0; i < size; i += 4096)
        bytes[i] = char(i / 4096);
    return bytes;
}

Found<QQuickItem> shownButton(QQuickItem *root, const QString &text)
{
    const QList<QQuickItem *> found = ScreenQuery::findItems(root, [&text](QQuickItem *item) {
        return item->inherits("QQuickAbstractButton") && ScreenQuery::isShown(item) &&
               item->property("text").toString() == text;
    });
    return found.isEmpty() ? nullptr : found.first();
}

// Presses Remove and confirms it; true once the clean has ended.
bool removeTicked(ScreenHarness &harness, const ScanListModel *list)
{
    if (!clickItem(harness.window(),
                   findShownByProperty(harness.root(), "objectName", "cleanButton")))
        return false;
    QQuickItem *confirm = nullptr;
    const bool asked = QTest::qWaitFor(
        [&] { return (confirm = shownButton(harness.window()->contentItem(), "Remove")); }, 5000);
    return asked && clickItem(harness.window(), confirm) &&
           QTest::qWaitFor(
               [&] { return !list->isBusy() && list->status().startsWith("Reclaimed"); }, 20000);
}

} // namespace

class TestLargeAndDuplicateLists : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { AppSettings::instance()->setTextScale(0); }

    void largeFiles_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("textScale");
        QTest::newRow("1200x800") << QSize(1200, 800) << 0;
        QTest::newRow("980x640-largest-text") << QSize(980, 640) << 4;
    }
    void largeFiles()
    {
        QFETCH(QSize, size);
        QFETCH(int, textScale);
        TempHome home;
        home.writeSparse("Downloads/Sonoma installer.dmg", 900 * kMiB);
        home.writeSparse("Movies/Holiday/holiday-4k.mov", 2400 * kMiB);
        home.writeSparse("Documents/small.pdf", 2 * kMiB);
        AppSettings::instance()->setTextScale(textScale);
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             size));
        app.open(Module::LargeFiles);
        ScanListModel *list = app.largeFiles();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        harness.settle(200);
        QCOMPARE(list->itemCount(), 2);
        // Nothing is ticked for the user.
        QCOMPARE(list->selectedCount(), 0);
        const QStringList texts = shownTexts(harness.rootItem());
        for (const char *text : {"holiday-4k.mov", "Sonoma installer.dmg", "In Holiday"})
            QVERIFY2(texts.contains(text), text);
        QVERIFY(!harness.savePng(QStringLiteral("list-large-files-") + QTest::currentDataTag())
                     .isEmpty());
        QVERIFY(
            clickItem(harness.window(), findShownByProperty(harness.root(), "text", "Scan Now")));
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        QCOMPARE(list->itemCount(), 2);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void duplicates()
    {
        TempHome home;
        const QByteArray photo = content('p', 400 * 1024);
        const QString kept = home.write("Desktop/IMG_0042.jpg", photo);
        const QString copy = home.write("Downloads/Export/IMG_0042.jpg", photo);
        const QString bundled =
            home.write("Downloads/Viewer.app/Contents/Resources/IMG_0042.jpg", photo);
        home.write("Documents/other.bin", content('o', 400 * 1024));
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(1200, 800)));
        app.open(Module::Duplicates);
        ScanListModel *list = app.duplicates();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        harness.settle(200);
        QCOMPARE(list->itemCount(), 2);
        // The copy inside the app bundle is listed but left for the user to decide.
        QCOMPARE(list->selectedList(), QStringList{copy});
        const QStringList texts = shownTexts(harness.rootItem());
        QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                             [](const QString &t) { return t.startsWith("Duplicate set 1 · "); }),
                 qPrintable(texts.join(" | ")));
        QVERIFY(!harness.savePng("list-duplicates").isEmpty());

        QVERIFY(removeTicked(harness, list));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(QFile::exists(kept));
        QVERIFY(QFile::exists(bundled));
        QCOMPARE(list->itemCount(), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A name that is not text, beside a file whose name reads the same as text (U+FFFD in
    // place of the bad byte): Remove takes the ticked file by its own bytes, and the
    // look-alike stays as it was, byte for byte.
    void removesANameThatIsNotTextByItsBytes_data()
    {
        QTest::addColumn<bool>("duplicates");
        QTest::newRow("duplicates") << true;
        QTest::newRow("large files") << false;
    }
    void removesANameThatIsNotTextByItsBytes()
    {
        QFETCH(bool, duplicates);
        TempHome home;
        // A large file is sparse: big on paper, nothing to write.
        const QByteArray bytes = duplicates ? content('d', 307 * 1024) : QByteArray();
        if (duplicates)
            home.write("Desktop/dup.bin", bytes);
        const QByteArray named = home.writeNative("Downloads/dup-\xFF"
                                                  "c.bin",
                                                  bytes);
        if (!duplicates)
            QVERIFY(::truncate(named.constData(), 101 * kMiB) == 0);
        const QByteArray decoy = content('x', duplicates ? bytes.size() : kMiB);
        const QByteArray lookAlike = home.writeNative("Downloads/dup-\uFFFD"
                                                      "c.bin",
                                                      decoy);
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(1200, 800)));
        app.open(duplicates ? Module::Duplicates : Module::LargeFiles);
        ScanListModel *list = duplicates ? app.duplicates() : app.largeFiles();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        harness.settle(200);
        QCOMPARE(list->itemCount(), 1);
        const ScanItem row = list->items().first();
        QCOMPARE(row.pathBytes(), named);
        if (!duplicates)
            list->toggle(row, true);
        QCOMPARE(list->selectedCount(), 1);
        // The row shows the bad byte written out.
        QVERIFY(shownTexts(harness.rootItem()).contains(QStringLiteral("dup-\uFFFDFFc.bin")));

        QVERIFY(removeTicked(harness, list));
        QVERIFY2(!list->status().contains("failed"), qPrintable(list->log().join('\n')));
        QVERIFY(!TempHome::readNative(named));
        struct stat trashed = {};
        QCOMPARE(::lstat((QFile::encodeName(trashFolder()) + "/dup-\xFF"
                                                             "c.bin")
                             .constData(),
                         &trashed),
                 0);
        QCOMPARE(qint64(trashed.st_size), duplicates ? bytes.size() : 101 * kMiB);
        QCOMPARE(TempHome::readNative(lookAlike), decoy);
        QCOMPARE(list->itemCount(), 0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A name that is not UTF-8 and a text name spelled to read exactly as the first one is
    // shown, both ticked: each goes to the Trash by its own bytes, the log and the total say
    // so for each, and a look-alike beside them stays as it was.
    void namesThatReadAlikeAreEachRemoved_data()
    {
        QTest::addColumn<bool>("duplicates");
        QTest::addColumn<bool>("textFirst");
        QTest::newRow("duplicates") << true << false;
        QTest::newRow("duplicates, text name first") << true << true;
        QTest::newRow("large files") << false << false;
        QTest::newRow("large files, text name first") << false << true;
    }
    void namesThatReadAlikeAreEachRemoved()
    {
        QFETCH(bool, duplicates);
        QFETCH(bool, textFirst);
        TempHome home;
        const qint64 size = duplicates ? 300 * 1024 : 101 * kMiB;
        const QByteArray bytes = duplicates ? content('d', size) : QByteArray();
        if (duplicates)
            home.write("Desktop/k.bin", bytes);
        const QByteArray raw = home.writeNative("Downloads/caf\xE9.bin", bytes);
        const QByteArray text = home.writeNative("Downloads/caf\\xE9.bin", bytes);
        const QByteArray decoy = content('x', duplicates ? size : kMiB);
        const QByteArray lookAlike = home.writeNative("Downloads/caf\uFFFD.bin", decoy);
        if (!duplicates) {
            for (const QByteArray &path : {raw, text})
                QVERIFY(::truncate(path.constData(), size) == 0);
        }
        AppModel app;
        ScanListModel *list = duplicates ? app.duplicates() : app.largeFiles();
        const QFuture<void> scan = list->scan();
        QVERIFY(QTest::qWaitFor([&] { return scan.isFinished(); }, 20000));
        QVERIFY(list->hasScanned() && !list->isBusy());
        const QList<ScanItem> targets = tickLookAlikesFirst(*list, raw, text, textFirst);
        QCOMPARE(targets.size(), 2);
        // The two read differently on screen: the byte that is not text is marked.
        QVERIFY(targets.at(0).pathText() != targets.at(1).pathText());

        const QFuture<void> clean = list->clean();
        QVERIFY(QTest::qWaitFor([&] { return clean.isFinished(); }, 20000));
        QVERIFY(!list->isBusy());
        const QString log = list->log().join('\n');
        QVERIFY2(!list->status().contains("failed"), qPrintable(log));
        QVERIFY2(!log.contains("(with "), qPrintable(log));
        for (const ScanItem &target : targets)
            QCOMPARE(list->log().count("trashed " + target.pathText()), 1);
        QCOMPARE(list->reclaimedTotal(), 2 * size);
        QVERIFY(!TempHome::readNative(raw));
        QVERIFY(!TempHome::readNative(text));
        const QByteArray trash = QFile::encodeName(trashFolder()) + "/";
        struct stat trashed = {};
        QCOMPARE(::lstat((trash + "caf\xE9.bin").constData(), &trashed), 0);
        QCOMPARE(::lstat((trash + "caf\\xE9.bin").constData(), &trashed), 0);
        for (const ScanItem &row : list->items())
            QVERIFY(row.id != targets.at(0).id && row.id != targets.at(1).id);
        QCOMPARE(TempHome::readNative(lookAlike), decoy);
    }

    // A row's menu acts on the row's own file: "Show in file manager" hands over an address
    // with every byte of the name, and "Copy path" copies text that names that file where it
    // is pasted. The two rows differ only in how a byte is written: the shown path of the one
    // that is not text names no file.
    void rowMenuNamesTheFileByItsBytes_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("show in file manager") << false;
        QTest::newRow("copy path") << true;
    }
    void rowMenuNamesTheFileByItsBytes()
    {
        QFETCH(bool, copy);
        TempHome home;
        const RevealRecorder recorder(home);
        const QByteArray raw = home.writeNative("Downloads/caf\xE9.bin", "");
        const QByteArray text = home.writeNative("Downloads/caf\\xE9.bin", "");
        for (const QByteArray &path : {raw, text})
            QVERIFY(::truncate(path.constData(), 101 * kMiB) == 0);
        const QByteArray decoy = content('x', kMiB);
        const QByteArray lookAlike = home.writeNative("Downloads/caf\uFFFD.bin", decoy);
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(1200, 800)));
        app.open(Module::LargeFiles);
        ScanListModel *list = app.largeFiles();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        harness.settle(200);
        QHash<QByteArray, QQuickItem *> rows;
        for (QQuickItem *row : ScreenQuery::itemsOfType(harness.rootItem(), "ScanItemRow")) {
            if (ScreenQuery::isShown(row))
                rows.insert(row->property("item").value<ScanItem>().pathBytes(), row);
        }
        QVERIFY(rows.contains(raw) && rows.contains(text));
        QVERIFY(rows[raw]->property("path").toString() != rows[text]->property("path").toString());

        const QString entry =
            copy ? QStringLiteral("Copy path") : DesktopActions::showInFileManagerLabel();
        for (const QByteArray &target : {raw, text}) {
            recorder.clear();
            QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
            QVERIFY(clickItem(harness.window(), rows[target], Qt::RightButton));
            harness.settle();
            auto menu = findByClass(rows[target], "KitMenu");
            QVERIFY(menu);
            QTRY_VERIFY(menu->property("opened").toBool());
            QVERIFY(clickItem(harness.window(), findByProperty(menu, "text", entry)));
            if (copy)
                QCOMPARE(QGuiApplication::clipboard()->text(), NativePath::pastable(target));
            else
                QCOMPARE(recorder.revealed(), std::optional(target));
            QTRY_VERIFY(!menu->property("visible").toBool());
        }
        QCOMPARE(TempHome::readNative(lookAlike), decoy);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestLargeAndDuplicateLists)
#include "tst_LargeAndDuplicateLists.moc"
