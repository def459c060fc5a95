#include "AppModel.h"
#include "AppSettings.h"
#include "Appearance.h"
#include "KnowsModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SqlFixture.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QtTest>

using namespace ScreenQuery;

namespace {

void exec(const QString &path, const QByteArray &sql)
{
    QVERIFY(execSql(path, sql));
}

void fillHome(const TempHome &home)
{
    const KnowsPaths paths = KnowsPaths::forHome(home.path());
    QByteArray rows;
    for (int i = 0; i < 14; ++i)
        rows +=
            QStringLiteral("INSERT INTO LSQuarantineEvent VALUES (%1, '%2', '%3', '%4');")
                .arg(i == 3 ? 0 : 780000000 + i * 3600)
                .arg(i == 4 ? "" : "Safari")
                .arg(i % 3 == 0 ? "" : QStringLiteral("https://dl%1.example.com/file.zip").arg(i))
                .arg(i == 4 ? "" : "https://origin.example/")
                .toUtf8();
    exec(paths.downloads, "CREATE TABLE LSQuarantineEvent (LSQuarantineTimeStamp REAL, "
                          "LSQuarantineAgentName TEXT, LSQuarantineDataURLString TEXT, "
                          "LSQuarantineOriginURLString TEXT);" +
                              rows);
    exec(paths.appUsage,
         "CREATE TABLE ZOBJECT (ZSTREAMNAME TEXT, ZVALUESTRING TEXT, ZSTARTDATE REAL, "
         "ZENDDATE REAL);"
         "INSERT INTO ZOBJECT VALUES ('/app/usage', 'com.apple.Safari', 0, 9000);"
         "INSERT INTO ZOBJECT VALUES ('/app/usage', 'com.apple.Terminal', 0, 5400);"
         "INSERT INTO ZOBJECT VALUES ('/app/usage', 'com.microsoft.VSCode', 0, 1200);");
    exec(paths.safariHistory,
         "CREATE TABLE history_items (id INTEGER PRIMARY KEY, url TEXT);"
         "CREATE TABLE history_visits (id INTEGER PRIMARY KEY, history_item INTEGER, "
         "visit_time REAL);"
         "INSERT INTO history_items VALUES (1, 'https://news.example.com/today');"
         "INSERT INTO history_visits VALUES (1, 1, 790000000);");
    home.write(".zsh_history", ": 1700000000:0;export OPENAI_API_KEY=sk-live-123\n"
                               ": 1700000001:0;git status\n");
    home.installScript("networksetup", QByteArrayLiteral(R"sh(#!/bin/sh
case "$1" in
-listallhardwareports) printf 'Hardware Port: Wi-Fi\nDevice: en0\n' ;;
-listpreferredwirelessnetworks) printf 'Preferred networks on en0:\n\tHome\n\tCafé Corner\n' ;;
esac
)sh"));
}

} // namespace

class TestKnowsView : public QObject
{
    Q_OBJECT

private slots:
    void filledScreen();
    void emptyScreen();
    void smallWindowLargestText();
    void inTheRealWindow();
};

void TestKnowsView::filledScreen()
{
    TempHome home;
    fillHome(home);
    KnowsModel model;
    model.setPaths(KnowsPaths::forHome(home.path()));
    ScreenHarness harness;
    QVERIFY(harness.load("privacy/KnowsView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1100, 1700)));
    if (model.isLoading())
        QVERIFY(findItem(harness.rootItem(), "loadingCard")->isVisible());
    QTRY_VERIFY(model.hasLoaded());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QStringList texts = shownTexts(root);
    QVERIFY(texts.contains("14 recorded"));
    QVERIFY(texts.contains("+ 2 more"));
    QVERIFY(texts.contains("dl1.example.com"));
    QVERIFY(texts.contains("origin.example"));
    QVERIFY(texts.contains("4h 20m tracked"));
    QVERIFY(texts.contains("Café Corner"));
    QVERIFY(texts.contains("export OPENAI_API_KEY=••••••"));
    QVERIFY(!texts.join(u'\n').contains("sk-live-123"));
    QVERIFY(texts.contains("1 in history"));
    QVERIFY(texts.contains("news.example.com"));
    QVERIFY(!findItem(root, "loadingCard")->isVisible());
    QVERIFY(!harness.savePng("knows-filled").isEmpty());

    // Clearing the command history asks first.
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "clearShellButton")));
    QTRY_VERIFY(findVisibleItem(root, "confirmClearButton"));
    harness.settle(300);
    QVERIFY(!harness.savePng("knows-clear-shell-confirmation").isEmpty());
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "confirmClearButton")));
    QTRY_COMPARE(model.shellCount(), 0);
    QCOMPARE(QFileInfo(home.file(".zsh_history")).size(), 0);
    QTRY_VERIFY(!findVisibleItem(root, "clearShellButton"));
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestKnowsView::emptyScreen()
{
    TempHome home;
    KnowsModel model;
    model.setPaths(KnowsPaths::forHome(home.path()));
    ScreenHarness harness;
    QVERIFY(harness.load("privacy/KnowsView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1000, 800)));
    QTRY_VERIFY(model.hasLoaded());
    harness.settle();
    const QStringList texts = shownTexts(harness.window()->contentItem());
    for (const QString &expected :
         {QStringLiteral("not checked"),
          QStringLiteral("Not checked: this system keeps no download history here."),
          onThisSystem("No app-usage database was found on this Mac.",
                       "No app-usage database was found on this computer."),
          QStringLiteral("No remembered networks found (may need location permission)."),
          QStringLiteral("No shell history found."),
          onThisSystem("No browser history was found on this Mac.",
                       "No browser history was found on this computer.")})
        QVERIFY2(texts.contains(expected), qPrintable(expected));
    QVERIFY(!findVisibleItem(harness.rootItem(), "clearDownloadsButton"));
    QVERIFY(!harness.savePng("knows-empty").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestKnowsView::smallWindowLargestText()
{
    TempHome home;
    fillHome(home);
    AppSettings::instance()->setTextScale(int(Appearance::TextScale::Huge));
    KnowsModel model;
    model.setPaths(KnowsPaths::forHome(home.path()));
    ScreenHarness harness;
    QVERIFY(harness.load("privacy/KnowsView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(980, 640)));
    QTRY_VERIFY(model.hasLoaded());
    harness.settle();
    auto refresh = findVisibleItem(harness.rootItem(), "refreshButton");
    QVERIFY(refresh->mapRectToScene(refresh->boundingRect()).right() <= 980);
    QVERIFY(!harness.savePng("knows-980x640-huge-text").isEmpty());
    AppSettings::instance()->setTextScale(0);
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestKnowsView::inTheRealWindow()
{
    TempHome home;
    fillHome(home);
    AppModel app;
    app.knows()->setPaths(KnowsPaths::forHome(home.path()));
    ScreenHarness harness;
    QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                         {{QStringLiteral("model"), QVariant::fromValue(&app)}}, QSize(1200, 800)));
    app.open(Module::Knows);
    QTRY_VERIFY(app.knows()->hasLoaded());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "refreshButton")));
    QTRY_VERIFY(!app.knows()->isLoading());
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "clearDownloadsButton")));
    QTRY_VERIFY(findVisibleItem(root, "confirmClearButton"));
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "confirmClearButton")));
    QTRY_COMPARE(app.knows()->downloadCount(), 0);
    harness.settle();
    QVERIFY(shownTexts(root).contains("No download history recorded."));
    QVERIFY(!harness.savePng("knows-in-window").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

QTEST_MAIN(TestKnowsView)
#include "tst_KnowsView.moc"
