#include "AppModel.h"
#include "AppSettings.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findShownByProperty;

namespace {

// A home folder where every dashboard list finds something, and where the lists' fixed
// places meet: tool caches and AI caches under ~/Library/Caches, which the deep clean walks
// as well, and Docker's container, whose caches the deep clean would list inside it.
struct Fixture
{
    TempHome home;

    Fixture()
    {
        home.installFakeTool("du");
        for (const char *folder :
             {"Library/Caches/com.example.big", "Library/Caches/Homebrew", "Library/Caches/Yarn",
              "Library/Caches/pip", "Library/Caches/CocoaPods", "Library/Caches/go-build",
              "Library/Caches/ms-playwright", "Library/Caches/Cypress", "Library/Caches/electron",
              "Library/Caches/com.apple.dt.Xcode", "Library/Caches/torch",
              "Library/Caches/com.anthropic.claudefordesktop",
              "Library/Caches/com.anthropic.claudefordesktop.ShipIt",
              "Library/Containers/com.docker.docker/Data/Library/Caches",
              "Library/Containers/com.example.sandboxed/Data/Library/Caches",
              "Library/Developer/Xcode/DerivedData", ".cache/pip", ".cache/uv", ".npm/_cacache"})
            home.write(QString::fromLatin1(folder) + "/.kb", "60000");
        home.write("Library/Containers/com.docker.docker/Data/.kb", "90000");
        home.write("Library/Logs/app.log", "log");

        // The helper script lists two project folders.
        home.installSorvick(
            QStringLiteral(
                R"(print '{"tier":"cache","label":"dist","path":"%1/dist","kb":2048,"cmd":""}'
print '{"tier":"env","label":"node_modules","path":"%1/node_modules","kb":4096,"cmd":""}'
print '{"tier":"file","label":"run.log","path":"%1/run.log","kb":1,"cmd":"rm -f run.log"}'
)")
                .arg(home.file("Documents/GitHub/app"))
                .toUtf8());
    }
};

bool scanned(ScanListModel *list)
{
    QFuture<void> future = list->scan();
    return QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs);
}

bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

class TestDeveloperCachesLists : public QObject
{
    Q_OBJECT

private slots:
    // Every folder belongs to one list: a folder shown by two (or inside another's) would be
    // counted twice in the dashboard's totals and cleaned twice by Smart Clean.
    void dashboardListsShareNoFolder()
    {
        Fixture f;
        AppModel app;
        QHash<QString, QString> owner;
        QStringList clashes;
        const QList<ScanListModel *> lists = app.overview()->lists();
        QVERIFY(lists.contains(app.devCaches()) && lists.contains(app.devTools()));
        for (ScanListModel *list : lists) {
            QVERIFY2(scanned(list), qPrintable(list->title()));
            QSet<QString> own;
            for (const ScanItem &item : list->items()) {
                if (!item.path || own.contains(*item.path))
                    continue;
                own.insert(*item.path);
                for (auto it = owner.cbegin(); it != owner.cend(); ++it) {
                    if (isInside(*item.path, it.key()) || isInside(it.key(), *item.path))
                        clashes << list->title() + ": " + *item.path + " / " + it.value() + ": " +
                                       it.key();
                }
            }
            for (const QString &path : own)
                owner.insert(path, list->title());
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
        // The places above really were found, by their one list each.
        QCOMPARE(owner.value(f.home.file("Library/Caches/pip")), QStringLiteral("Tool caches"));
        QCOMPARE(owner.value(f.home.file("Library/Containers/com.docker.docker/Data")),
                 QStringLiteral("Tool caches"));
        QCOMPARE(owner.value(f.home.file("Library/Caches/com.example.big")),
                 QStringLiteral("Deep clean"));
        QCOMPARE(owner.value(f.home.file("Documents/GitHub/app/dist")),
                 QStringLiteral("Project caches"));
    }

    void bothListsInTheWindow_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("ticked");
        QTest::addColumn<int>("textScale");
        QTest::addColumn<QSize>("size");
        // The outside command of run.log waits for the user's tick.
        QTest::newRow("project-caches")
            << Module::DevCaches << "node_modules" << 3 << 2 << 0 << QSize(1200, 800);
        QTest::newRow("project-caches-small-large-text")
            << Module::DevCaches << "Keep node_modules & venvs" << 3 << 2 << 4 << QSize(980, 640);
        QTest::newRow("tool-caches")
            << Module::DevTools << "Homebrew download cache" << 14 << 12 << 0 << QSize(1200, 800);
        QTest::newRow("tool-caches-small-large-text")
            << Module::DevTools << "Xcode DerivedData" << 14 << 12 << 4 << QSize(980, 640);
    }
    void bothListsInTheWindow()
    {
        QFETCH(Module, module);
        QFETCH(QString, shownTitle);
        QFETCH(int, rows);
        QFETCH(int, ticked);
        QFETCH(int, textScale);
        QFETCH(QSize, size);
        Fixture f;
        AppSettings::instance()->setTextScale(textScale);
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&app)}}, size));
        app.open(module);
        ScanListModel *list = app.scanList(module);
        // The screen scans by itself the first time it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), kTryLimitMs);
        harness.settle();
        QCOMPARE(list->itemCount(), rows);
        QCOMPARE(list->selectedCount(), ticked);
        QVERIFY(findShownByProperty(harness.root(), "text", shownTitle));
        QVERIFY(!harness.savePng(QStringLiteral("list-") + QTest::currentDataTag()).isEmpty());

        QVERIFY(
            clickItem(harness.window(), findShownByProperty(harness.root(), "text", "Scan Now")));
        QTRY_VERIFY_WITH_TIMEOUT(!list->isBusy(), kTryLimitMs);
        harness.settle();
        QCOMPARE(list->itemCount(), rows);
        QCOMPARE(app.path(), QList<Module>{module});
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void projectCachesSayWhenTheScriptIsMissing()
    {
        TempHome home;
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::DevCaches);
        ScanListModel *list = app.devCaches();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), kTryLimitMs);
        harness.settle();
        QCOMPARE(list->itemCount(), 0);
        QVERIFY(findShownByProperty(harness.root(), "text", "Not available"));
        QVERIFY(findShownByProperty(harness.root(), "text", list->unavailable()));
        QVERIFY(list->unavailable().contains(home.file("Documents/GitHub/sorvick/sorvick")));
        QVERIFY(!findShownByProperty(harness.root(), "text", "Nothing here"));
        QVERIFY(!harness.savePng(QStringLiteral("list-project-caches-no-script")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestDeveloperCachesLists)
#include "tst_DeveloperCachesLists.moc"
