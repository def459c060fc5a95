#include "AppModel.h"
#include "BrewModel.h"
#include "Homebrew.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "HomebrewPrefix.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QtTest>

using namespace ScreenQuery;

namespace {

const QByteArray kBrew = R"sh(#!/bin/sh
here=$(dirname "$0")
case "$1" in
list) if [ "$2" = --formula ]; then printf 'wget 1.21\njq 1.7\n'; else printf 'firefox 126.0\n'; fi ;;
outdated) printf '{"formulae":[{"name":"wget","installed_versions":["1.21"],"current_version":"1.24"}],"casks":[]}' ;;
--version) echo "Homebrew 4.4.0" ;;
search) [ "$2" = --formula ] && printf '==> Formulae\nripgrep\nwget\n' ;;
uninstall) echo "Uninstalling $*" ;;
esac
)sh";

using Prefix = HomebrewPrefix;

QString installBrew(const TempHome &home)
{
    const QString brew = home.write("prefix/bin/brew", kBrew);
    QFile::setPermissions(brew, QFile::permissions(brew) | QFileDevice::ExeOwner);
    return home.file("prefix");
}

} // namespace

class TestBrewView : public QObject
{
    Q_OBJECT

private slots:
    void withHomebrew();
    void withoutHomebrew();
    void browsers();
    void inTheRealWindow();
};

void TestBrewView::withHomebrew()
{
    TempHome home;
    Prefix prefix(installBrew(home));
    BrewModel model;
    ScreenHarness harness;
    QVERIFY(harness.load("updates/BrewView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1100, 800)));
    QTRY_VERIFY(model.hasLoaded() && !model.isBusy());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QStringList texts = shownTexts(root);
    QVERIFY(texts.contains("3 installed, 1 can be updated."));
    QVERIFY(texts.contains("Apps"));
    QVERIFY(texts.contains("Command line tools"));
    QVERIFY(texts.contains("1.21  →  1.24"));
    // Package names are shown whole when there is room, not cut by a rounded width.
    for (QQuickItem *item :
         findItems(root, [](QQuickItem *i) { return i->inherits("QQuickText"); })) {
        const QString text = item->property("text").toString();
        if (text == "jq" || text == "wget" || text == "firefox")
            QVERIFY2(!item->property("truncated").toBool(), qPrintable(text));
    }
    QVERIFY(findVisibleItem(root, "updateAllButton"));
    QVERIFY(!harness.savePng("brew-installed").isEmpty());

    model.setQuery("rip");
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "findButton")));
    QTRY_COMPARE(model.results().size(), 1);
    harness.settle();
    QVERIFY(shownTexts(root).contains("Available to install"));
    // A result has no version line: its name still starts at the left and "Install" keeps
    // to the right edge rather than floating in the middle of the card.
    {
        auto install = findVisibleItem(root, "installButton");
        QVERIFY(install);
        QQuickItem *card = install;
        while (card && card->objectName() != "packageCard")
            card = card->parentItem();
        QVERIFY(card);
        const auto box = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        const QList<QQuickItem *> names = findItems(card, [](QQuickItem *i) {
            return i->inherits("QQuickText") && i->property("text").toString() == "ripgrep";
        });
        QCOMPARE(names.size(), 1);
        QVERIFY2(box(card).right() - box(install).right() < 40,
                 qPrintable(QString::number(box(card).right() - box(install).right())));
        QVERIFY2(box(names.first()).left() - box(card).left() < 80,
                 qPrintable(QString::number(box(names.first()).left() - box(card).left())));
    }
    QVERIFY(!harness.savePng("brew-search").isEmpty());

    // Removing asks first; "Keep it" runs nothing.
    model.clearSearch();
    harness.settle();
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "removeButton")));
    QTRY_VERIFY(findVisibleItem(root, "confirmButton"));
    harness.settle(300);
    QVERIFY(!harness.savePng("brew-remove-confirmation").isEmpty());
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "confirmButton")));
    QTRY_VERIFY(model.log().size() >= 2);
    QTRY_VERIFY(model.working().isEmpty() && !model.isBusy());
    QVERIFY(model.log().first().contains("uninstall"));
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestBrewView::withoutHomebrew()
{
    TempHome home;
    Prefix prefix(home.file("none"));
    if (BrewModel::brewInstalled())
        QSKIP("a real Homebrew is installed on this machine");
    QString launched;
    BrewModel::setTerminalLauncherForTesting([&launched](const QString &command) {
        launched = command;
        return true;
    });
    // It reaches this row's own objects: undone with the row, however the row ends.
    const auto undoHook = qScopeGuard([&] { BrewModel::setTerminalLauncherForTesting({}); });
    BrewModel model;
    ScreenHarness harness;
    QVERIFY(harness.load("updates/BrewView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(980, 640)));
    QTRY_VERIFY(model.hasLoaded());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QVERIFY(findVisibleItem(root, "installCard"));
    QVERIFY(shownTexts(root).contains("Homebrew is not installed"));
    QVERIFY(!harness.savePng("brew-missing").isEmpty());
    // The installer starts only after the question.
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "installHomebrewButton")));
    QTRY_VERIFY(findVisibleItem(root, "confirmButton"));
    QVERIFY(launched.isEmpty());
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "confirmButton")));
    QCOMPARE(launched, BrewModel::installerTerminalCommand());
    harness.settle(300);
    QVERIFY(shownTexts(root).contains(BrewModel::installerOpeningText()));
    BrewModel::setTerminalLauncherForTesting({});
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestBrewView::browsers()
{
    TempHome home;
    Prefix prefix(installBrew(home));
    home.mkdir("Applications/Brave Browser.app");
    BrewModel model;
    model.setApplicationsFolder(home.file("Applications"));
    ScreenHarness harness;
    QVERIFY(harness.load("updates/BrowsersView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(1000, 800)));
    QTRY_VERIFY(model.hasLoaded() && !model.isBusy());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QCOMPARE(itemsNamed(root, "browserRow").size(), 5);
    QCOMPARE(itemsNamed(root, "installBrowserButton").size(), 5);
    QVERIFY(shownTexts(root).contains("Installed"));
    // An install is offered only where Homebrew's casks run; elsewhere the page says where to
    // get a browser instead.
    int offered = 0;
    for (QQuickItem *button : itemsNamed(root, "installBrowserButton"))
        offered += button->isVisible();
    QCOMPARE(offered, Homebrew::casksRunHere() ? 4 : 0);
    QCOMPARE(shownTexts(root).join(u' ').contains(u"--cask"), Homebrew::casksRunHere());
    QVERIFY(!harness.savePng("browsers").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestBrewView::inTheRealWindow()
{
    TempHome home;
    Prefix prefix(installBrew(home));
    AppModel app;
    ScreenHarness harness;
    QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                         {{QStringLiteral("model"), QVariant::fromValue(&app)}}, QSize(1200, 800)));
    app.open(Module::Homebrew);
    QTRY_VERIFY(app.brew()->hasLoaded() && !app.brew()->isBusy());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "refreshButton")));
    QTRY_VERIFY(!app.brew()->isBusy());
    QVERIFY(shownTexts(root).contains("Apps & Packages"));
    QVERIFY(!harness.savePng("brew-in-window").isEmpty());

    app.open(Module::Browsers);
    harness.settle();
    QTRY_VERIFY(!app.brew()->isBusy());
    QVERIFY(shownTexts(root).contains("Browsers"));
    QVERIFY(!harness.savePng("browsers-in-window").isEmpty());
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

QTEST_MAIN(TestBrewView)
#include "tst_BrewView.moc"
