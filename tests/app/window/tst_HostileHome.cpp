#include "AppModel.h"
#include "DeviceModel.h"
#include "DeviceModelBackupRef.h"
#include "DrawnText.h"
#include "FakeDevices.h"
#include "HomebrewPrefix.h"
#include "HostileHome.h"
#include "KnowsModel.h"
#include "LogsModel.h"
#include "MarkupBeacon.h"
#include "MessagesModel.h"
#include "Module.h"
#include "Navigation.h"
#include "Outcome.h"
#include "PageWork.h"
#include "PicturesModel.h"
#include "PrivacyModel.h"
#include "PlistShape.h"
#include "RowShared.h"
#include "ScanListModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"
#include "UninstallerModel.h"
#include "WatchRecoveryModel.h"
#include "WindowPages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>

using ScreenQuery::findItem;
using WindowPages::topPage;

namespace {

// Waits for the window to draw again, so what was just shown has been laid out, and returns
// the drawn-text faults of the whole window (its popups included).
QStringList faultsNow(ScreenHarness &harness, const QString &where)
{
    QQuickTest::qWaitForPolish(harness.window());
    if (!ScreenQuery::keepsDrawing(harness.window(), 1))
        return {where + QStringLiteral(": the window stopped drawing")};
    return DrawnText::faults(harness.window()->contentItem(), where);
}

// The sheets a page declares, each opened over it and checked, then closed.
QStringList faultsOfSheets(ScreenHarness &harness, const QString &page)
{
    QStringList faults;
    for (QObject *sheet : WindowPages::sheetsOf(topPage(harness.rootItem()))) {
        QMetaObject::invokeMethod(sheet, "open");
        if (!QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, kTryLimitMs))
            continue;
        faults << faultsNow(harness, page + QStringLiteral(" sheet ") + sheet->objectName());
        QMetaObject::invokeMethod(sheet, "close");
        if (!QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, kTryLimitMs))
            faults << page + QStringLiteral(" sheet ") + sheet->objectName() +
                          QStringLiteral(" did not close");
    }
    return faults;
}

// The drawn-text faults of the window throughout: each area that scrolls up and down is stepped
// from its top to its end (a list makes its rows as they come into sight), and put back. seen,
// when given, gets every text shown under root on the way.
QStringList faultsThroughout(ScreenHarness &harness, QQuickItem *root, const QString &where,
                             QStringList *seen = nullptr)
{
    QStringList faults = faultsNow(harness, where);
    if (seen)
        *seen << ScreenQuery::shownTexts(root);
    QList<QPointer<QQuickItem>> scrollers;
    for (QQuickItem *i : ScreenQuery::findItems(root, [](QQuickItem *i) {
             return i->inherits("QQuickFlickable") && PageWork::shown(i) &&
                    i->property("contentHeight").toReal() > i->height() + 1;
         }))
        scrollers << i;
    for (const QPointer<QQuickItem> &scroller : std::as_const(scrollers)) {
        if (!scroller)
            continue;
        const qreal top = scroller->property("originY").toReal();
        const qreal step = std::max(scroller->height() * 0.8, 40.0);
        for (qreal y = step; scroller; y += step) {
            const qreal end =
                top + scroller->property("contentHeight").toReal() - scroller->height();
            scroller->setProperty("contentY", std::min(top + y, end));
            faults << faultsNow(harness, where);
            if (seen)
                *seen << ScreenQuery::shownTexts(root);
            if (top + y >= end)
                break;
        }
        if (scroller)
            scroller->setProperty("contentY", top);
    }
    faults.removeDuplicates();
    return faults;
}

QString report(const QStringList &faults)
{
    return faults.mid(0, 12).join(u'\n') + QStringLiteral("\n(%1 in all)").arg(faults.size());
}

// A line copied from a web page: a picture of the beacon, then words.
QString copiedLine()
{
    return QStringLiteral("<img src=\"%1\">Example Domain")
        .arg(HostileHome::beaconUrl(QStringLiteral("beacon-from-the-clipboard.png")));
}

} // namespace

// Every page, tool and sheet of the window on a home where all outside text is hostile and
// the outside files are bombs (HostileHome), under the stall watchdog: no text item is given
// more than a cut's worth of text or a control character that acts, or lays its text out as
// markup, and the GUI thread is never held. The markup in the texts (and on the clipboard)
// points pictures at a listener of the test's own, which gets no request, whatever is shown.
// The home is made once for the whole program.
class TestHostileHome : public QObject
{
    Q_OBJECT

    std::unique_ptr<MarkupBeacon> m_beacon;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeDevices> m_devices;
    std::unique_ptr<HomebrewPrefix> m_brew;
    HostileHome::Layout m_layout;

    struct Window
    {
        AppModel model;
        ScreenHarness harness;
        // Loaded, and every tool's scan done (the rows of toolResults share such a window).
        bool scanned = false;
        explicit Window(const QString &toolFolder)
        {
            model.deviceModel()->setToolFolders({toolFolder});
        }
        bool load()
        {
            return harness.load(QStringLiteral("app/window/ContentView.qml"),
                                {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                                QSize(980, 640));
        }
        [[nodiscard]] QQuickItem *root() const { return harness.rootItem(); }
    };
    RowShared<Window> m_scanned;

    // The window after the Smart Scan and every scan list's own scan, made by the first row of
    // toolResults that runs and kept for the rest; null when it could not be made.
    Window *scannedWindow()
    {
        Window &window = m_scanned.get(0, [this] {
            auto made = std::make_unique<Window>(m_devices->folder());
            if (!made->load())
                return made;
            AppModel &model = made->model;
            model.startSmartScan();
            if (!Outcome::waitFor([&] { return !model.isWorkRunning(); }))
                return made;
            for (const Module module : Modules::allCases())
                if (ScanListModel *list = model.scanList(module); list && !list->hasScanned())
                    list->startScan();
            made->scanned = Outcome::waitFor([&] { return !model.isWorkRunning(); });
            return made;
        });
        return window.scanned ? &window : nullptr;
    }

private slots:
    void init() { m_scanned.drop(); }
    void cleanupTestCase() { m_scanned.drop(); }
    // Whatever a row showed, nothing reached out.
    void cleanup()
    {
        const QStringList requests = m_beacon->requests();
        QVERIFY2(requests.isEmpty(),
                 qPrintable(QStringLiteral("the window reached the listener: ") +
                            requests.join(QStringLiteral("; "))));
    }

    void initTestCase()
    {
        // First: the hostile texts point their pictures at it.
        m_beacon = std::make_unique<MarkupBeacon>();
        QVERIFY(m_beacon->isListening());
        QGuiApplication::clipboard()->setText(copiedLine());
        m_home = std::make_unique<TempHome>();
        m_devices = std::make_unique<FakeDevices>(*m_home);
        m_devices->setScenario(QStringLiteral("none"));
        QVERIFY(HostileHome::write(m_home->path(), &m_layout));
        m_brew = std::make_unique<HomebrewPrefix>(
            m_home->file(QString::fromLatin1(HostileHome::kHomebrewFolder)));
    }

    // Each page of the window and each sheet it declares, as they first show.
    void everyPageAndSheet()
    {
        Window window(m_devices->folder());
        QVERIFY(window.load());
        QStringList faults;
        for (const WindowPages::Page &page : WindowPages::all()) {
            QVERIFY2(WindowPages::show(window.model, window.root(), page), qPrintable(page.name));
            window.harness.settle(100);
            faults << faultsNow(window.harness, page.name);
            faults << faultsOfSheets(window.harness, page.name);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    // What every tool finds in the home, as each page shows it: the Smart Scan and every scan
    // list's own scan (once, for every row), then each page's own scans and previews
    // (PageWork::presses), the page read from its top to its end and every sheet the work
    // leaves open; last, the uninstaller on the app whose every Info.plist value is hostile.
    void toolResults_data()
    {
        QTest::addColumn<QString>("page");
        for (const WindowPages::Page &page : WindowPages::all())
            QTest::newRow(qPrintable(page.name)) << page.name;
        QTest::newRow("uninstaller on the hostile app") << QString();
    }
    void toolResults()
    {
        QFETCH(QString, page);
        Window *window = scannedWindow();
        QVERIFY2(window, "the window and its scans did not come");
        AppModel &model = window->model;
        QStringList faults;
        if (page.isEmpty()) {
            // Its leftovers pane names the app, its identifier and version.
            QVERIFY(WindowPages::show(
                model, window->root(),
                {QStringLiteral("uninstaller"), Nav::toolkit(), Module::Uninstaller}));
            model.uninstaller()->inspect(QUrl::fromLocalFile(m_layout.app));
            QVERIFY(Outcome::waitFor([&] {
                return model.uninstaller()->selectedAppVariant().isValid() &&
                       PageWork::atRest(model, window->root());
            }));
            faults << faultsThroughout(window->harness, window->root(),
                                       QStringLiteral("uninstaller on the hostile app"));
            QVERIFY(
                !window->harness.savePng(QStringLiteral("hostile-tool-uninstaller-app")).isEmpty());
            QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
            KORVANE_VERIFY_NO_QML_WARNINGS(window->harness);
            return;
        }
        const QList<WindowPages::Page> pages = WindowPages::all();
        const auto shown = std::find_if(pages.cbegin(), pages.cend(),
                                        [&](const WindowPages::Page &p) { return p.name == page; });
        QVERIFY(shown != pages.cend());
        QVERIFY2(WindowPages::show(model, window->root(), *shown), qPrintable(page));
        QVERIFY2(Outcome::waitFor([&] { return PageWork::atRest(model, window->root()); }),
                 qPrintable(page));
        for (const QString &press : PageWork::presses().value(page)) {
            // A press that finds nothing to press (no second backup) is no fault here: what is
            // drawn is.
            if (!QTest::qWaitFor(
                    [&] {
                        return PageWork::pressShown(window->harness, topPage(window->root()),
                                                    press);
                    },
                    5000))
                continue;
            QVERIFY2(Outcome::waitFor([&] { return PageWork::atRest(model, window->root()); }),
                     qPrintable(page + u' ' + press));
            for (QObject *popup : PageWork::openPopups(window->harness.window())) {
                faults << faultsThroughout(window->harness,
                                           popup->property("contentItem").value<QQuickItem *>(),
                                           page + QStringLiteral(" after ") + press);
                QMetaObject::invokeMethod(popup, "close");
                QTRY_VERIFY(!popup->property("visible").toBool());
            }
        }
        faults << faultsThroughout(window->harness, window->root(), page);
        QVERIFY(!window->harness.savePng(QStringLiteral("hostile-tool-") + page).isEmpty());
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
        KORVANE_VERIFY_NO_QML_WARNINGS(window->harness);
    }

    // Names, titles and a copied line that are markup, each read as written where its page
    // lists it: a text item shows those very characters (and every text item draws plain text).
    void markupAsWritten_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("large files named as markup")
            << int(Module::LargeFiles) << HostileHome::markupNames();
        QTest::newRow("a browser history's page title with a picture")
            << int(Module::Knows) << QStringList{HostileHome::markupPageTitle()};
        QTest::newRow("a copied line with a picture")
            << int(Module::Privacy) << QStringList{copiedLine()};
    }
    void markupAsWritten()
    {
        QFETCH(int, module);
        QFETCH(QStringList, written);
        Window window(m_devices->folder());
        QVERIFY(window.load());
        AppModel &model = window.model;
        const Module shown = Module(module);
        QVERIFY(WindowPages::show(model, window.root(),
                                  {Modules::toRaw(shown), Nav::toolkit(), shown}));
        if (ScanListModel *list = model.scanList(shown))
            list->startScan();
        QVERIFY(Outcome::waitFor([&] {
            return PageWork::atRest(model, window.root()) &&
                   (shown != Module::Knows || model.knows()->hasLoaded()) &&
                   (shown != Module::Privacy || model.privacy()->extrasLoaded());
        }));
        QStringList seen;
        const QStringList faults =
            faultsThroughout(window.harness, window.root(), Modules::toRaw(shown), &seen);
        QVERIFY(!window.harness.savePng(QStringLiteral("hostile-markup-") + Modules::toRaw(shown))
                     .isEmpty());
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
        for (const QString &text : std::as_const(written)) {
            QVERIFY2(std::any_of(seen.cbegin(), seen.cend(),
                                 [&](const QString &s) { return s.contains(text); }),
                     qPrintable(QStringLiteral("\"%1\" is not shown as written").arg(text)));
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(window.harness);
    }

    // The phone screen: the backups listed (the hostile one and the two whose property lists
    // are bombs), the hostile one opened, and every sheet over it.
    void phoneBackup()
    {
        Window window(m_devices->folder());
        QVERIFY(window.load());
        DeviceModel *vm = window.model.deviceModel();
        window.model.open(Module::Devices);
        QVERIFY(
            Outcome::waitFor([&] { return !vm->existingBackups().isEmpty() && !vm->isWorking(); }));
        QStringList faults = faultsNow(window.harness, QStringLiteral("backups listed"));
        const auto listed = std::find_if(
            vm->existingBackups().cbegin(), vm->existingBackups().cend(),
            [&](const DeviceModelBackupRef &backup) { return backup.folder == m_layout.backup; });
        QVERIFY(listed != vm->existingBackups().cend());
        vm->startOpenBackup(*listed);
        QVERIFY(Outcome::waitFor(
            [&] { return vm->backupPath() == m_layout.backup && !vm->isWorking(); }));
        faults << faultsNow(window.harness, QStringLiteral("backup opened"));
        faults << faultsOfSheets(window.harness, QStringLiteral("backup opened"));
        QVERIFY(!window.harness.savePng(QStringLiteral("hostile-phone")).isEmpty());
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    // "Open a backup folder…" on each backup folder, one after another in one window: the
    // hostile one, and those whose property lists are bombs.
    void openBackupFolder()
    {
        Window window(m_devices->folder());
        QVERIFY(window.load());
        DeviceModel *vm = window.model.deviceModel();
        window.model.open(Module::Devices);
        QVERIFY(
            Outcome::waitFor([&] { return !vm->existingBackups().isEmpty() && !vm->isWorking(); }));
        QStringList faults;
        for (const QString &folder :
             {m_layout.backup, m_layout.sharedNodesBackup, m_layout.hugeInfoBackup}) {
            vm->startOpenBackupFolder(folder);
            QVERIFY2(
                Outcome::waitFor([&] { return vm->backupPath() == folder && !vm->isWorking(); }),
                qPrintable(folder));
            faults << faultsNow(window.harness, QStringLiteral("backup folder opened: ") +
                                                    QFileInfo(folder).fileName());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    // The Watch screen lists the same backups and reads the hostile one's catalogue.
    void watch()
    {
        Window window(m_devices->folder());
        QVERIFY(window.load());
        WatchRecoveryModel *vm = window.model.watchRecovery();
        window.model.open(Module::RecoveryWatch);
        QVERIFY(Outcome::waitFor([&] { return !vm->backups().isEmpty() && !vm->isScanning(); }));
        QStringList faults = faultsNow(window.harness, QStringLiteral("Watch backups listed"));
        // The backup whose property lists expand to millions of nodes is listed, and says
        // they can't be read (it neither vanishes nor reads as a sound backup).
        const auto bomb = std::find_if(
            vm->backups().cbegin(), vm->backups().cend(),
            [&](const WatchBackup &backup) { return backup.path == m_layout.sharedNodesBackup; });
        QVERIFY2(bomb != vm->backups().cend(), "the backup of bomb property lists is not listed");
        const QString why = QStringLiteral(" can't be read (more than %1 values as expanded)")
                                .arg(QLocale().toString(PlistShape::kMaxNodes));
        QCOMPARE(bomb->note, "Info.plist" + why + ", Manifest.plist" + why);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return ScreenQuery::shownTexts(window.root())
                           .filter(QStringLiteral("Info.plist can't be read"))
                           .size() == 1;
            },
            kTryLimitMs));
        // Opened, it reads its catalogue like any other (the window held no longer than the
        // watchdog allows).
        vm->select(m_layout.sharedNodesBackup);
        QVERIFY(Outcome::waitFor([&] {
            return vm->selected() && vm->selected()->path == m_layout.sharedNodesBackup &&
                   !vm->isReading();
        }));
        faults << faultsNow(window.harness, QStringLiteral("Watch backup of bomb plists selected"));
        vm->select(m_layout.backup);
        QVERIFY(Outcome::waitFor([&] {
            return vm->selected() && vm->selected()->path == m_layout.backup && !vm->isReading();
        }));
        faults << faultsNow(window.harness, QStringLiteral("Watch backup selected"));
        QVERIFY(!window.harness.savePng(QStringLiteral("hostile-watch")).isEmpty());
        faults << faultsOfSheets(window.harness, QStringLiteral("Watch"));
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    // The pictures found, and the info sheet of each picture whose every metadata field is a
    // hostile megabyte.
    void pictures()
    {
        Window window(m_devices->folder());
        QVERIFY(window.load());
        PicturesModel *vm = window.model.pictures();
        window.model.open(Module::Pictures);
        QVERIFY(Outcome::waitFor([&] { return vm->hasScanned() && !vm->isBusy(); }));
        QStringList faults = faultsNow(window.harness, QStringLiteral("pictures listed"));
        const QList<QQuickItem *> views = ScreenQuery::itemsOfType(window.root(), "PicturesView");
        QCOMPARE(views.size(), 1);
        QQuickItem *page = views.constFirst();
        // The sheet of that picture: the one of the picture before may still be on its way out,
        // and goes while the test waits.
        const auto listed = [&window](const QString &picture) {
            for (QObject *sheet : ScreenQuery::findAllByProperty(
                     window.harness.window()->contentItem(), "objectName", "pictureMetadata")) {
                if (sheet->property("path").toString() == picture)
                    return sheet->property("hasSections").toBool();
            }
            return false;
        };
        for (const QString &picture : std::as_const(m_layout.metadataPictures)) {
            page->setProperty("infoPath", picture);
            QVERIFY(Outcome::waitFor([&] { return listed(picture); }));
            faults << faultsNow(window.harness, QStringLiteral("picture info"));
            QVERIFY(!window.harness.savePng(QStringLiteral("hostile-picture-info")).isEmpty());
            page->setProperty("infoPath", QString());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    // The Mac's own Messages: the conversations and each thread, attachments that are bombs
    // among them.
    void messages()
    {
        Window window(m_devices->folder());
        QVERIFY(window.load());
        MessagesModel *vm = window.model.messages();
        window.model.open(Module::Messages);
        QVERIFY(
            Outcome::waitFor([&] { return !vm->isLoading() && vm->conversations().size() == 2; }));
        QStringList faults = faultsNow(window.harness, QStringLiteral("conversations"));
        for (const auto &conversation : vm->conversations()) {
            vm->open(conversation.id);
            QVERIFY(Outcome::waitFor([&] { return !vm->isLoadingThread(); }));
            faults << faultsNow(window.harness, QStringLiteral("thread"));
            QVERIFY(!window.harness.savePng(QStringLiteral("hostile-thread")).isEmpty());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    // The app logs: files of hostile names and lines.
    void logs()
    {
        Window window(m_devices->folder());
        QVERIFY(window.load());
        LogsModel *vm = window.model.logs();
        window.model.open(Module::Logs);
        QStringList faults;
        for (const char *source : {"applogs", "crashes"}) {
            vm->selectId(QString::fromLatin1(source));
            vm->startLoad();
            QVERIFY(Outcome::waitFor([&] { return !vm->isLoading() && !vm->text().isEmpty(); }));
            faults << faultsNow(window.harness, QString::fromLatin1(source));
        }
        QVERIFY(!window.harness.savePng(QStringLiteral("hostile-logs")).isEmpty());
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }
};

QTEST_MAIN(TestHostileHome)
#include "tst_HostileHome.moc"
