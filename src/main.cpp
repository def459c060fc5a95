#include "AppModel.h"
#include "ControlKeys.h"
#include "DeveloperSwitches.h"
#include "ForeignWindowClose.h"
#include "KorvaneApp.h"
#include "LocalOnlyNetworkFactory.h"
#include "MenuBarItem.h"
#include "OwnedChildren.h"
#include "PlainToolTips.h"
#include "PrivateTemp.h"
#include "Shell.h"
#include "TerminationSignals.h"
#include "UrlRelay.h"
#include "WindowIdentity.h"
#include "WorkPool.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(KorvanePlugin)

namespace {
// How long the background work still running once the event loop has ended is waited for.
constexpr int kLeftWorkGraceMs = 5000;
} // namespace

int main(int argc, char *argv[])
{
    // The screen renderer draws with the software scene graph, chosen before any window.
    prepareDeveloperSwitches();
    // QApplication rather than QGuiApplication: the menu bar item needs QtWidgets.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    WindowIdentity::apply();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    ControlKeys::install();

    // A second start hands its link to the running app and ends.
    UrlRelay relay;
    const QUrl link = UrlRelay::linkFromArguments(QCoreApplication::arguments());
    if (relay.sendToRunning(link.isEmpty() ? QUrl(QStringLiteral("korvane://activate")) : link))
        return 0;
    relay.listen();
    // What the app's children start stays the app's to end, even once their parent is gone.
    OwnedChildren::becomeSubreaper();
    // A tool an earlier run left running (that app was killed) would go on writing into the
    // private folder: it is ended before the folder is cleared.
    OwnedChildren::endEach(OwnedChildren::leftByEarlierRuns(), 2000);
    // Only the one running copy may sweep what an earlier run left in the private folder.
    clearPrivateTempFolder();
    // A link or a mount standing in the place of the private folder on disk is left as it is,
    // and large copies then have nowhere to go: said where a start's messages are read.
    if (const QString refused = privateDiskFolderRefusal(); !refused.isEmpty())
        qWarning().noquote()
            << QStringLiteral("The private folder on disk is not used: %1.").arg(refused);
    // File and folder choosers given no folder, or one that doesn't exist, open in the working
    // directory: the home folder, as after a start from the desktop, not wherever a terminal
    // started the app.
    QDir::setCurrent(QDir::homePath());

    // Every way out goes through the one quit (AppExit), which stops the work, ends the
    // children and clears the private folder before it exits. Whatever else ends the event loop
    // (a window that failed to load) still leaves no child running alone and nothing decrypted
    // or gathered behind.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        stopAllChildren(5000);
        clearPrivateTempFolder();
    });

    KorvaneApp *korvane = KorvaneApp::instance();
    // A signal to end (a logout, `kill`, Ctrl+C) goes out through the one quit without asking:
    // every run is stopped and waited for, so no child (a phone backup above all) is left
    // running on its own and nothing decrypted is written after the clean-up.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, korvane,
                     [korvane](int) { korvane->quitForSignal(); });
    korvane->setDeveloperSwitches([korvane] { DeveloperSwitches::system(korvane->model()).run(); });
    // The engine reaches nothing but the app's own files, and outlives none of this.
    LocalOnlyNetworkFactory network;
    QQmlApplicationEngine engine;
    network.install(&engine);
    PlainToolTips::install(&engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Korvane/app/window/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *mainWindow = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());

    MenuBarItem menuBarItem(korvane->model(), &engine);
    menuBarItem.setMainWindow(mainWindow);
    // Destroyed by another client, the window still closes as its close button would.
    ForeignWindowClose foreignClose(mainWindow);

    QObject::connect(&relay, &UrlRelay::linkReceived, korvane, [&](const QUrl &url) {
        // A later start of the app brings the window forward; its link goes to the model.
        menuBarItem.showMainWindow();
        korvane->model()->handle(url);
    });
    if (!link.isEmpty())
        korvane->model()->handle(link);

    const int status = app.exec();
    // Nothing holds the process once its window is gone: work still running in the pool after
    // the quit cancelled and waited for it (a read stuck in a file call) is waited for a
    // little, then the process ends without it, everything it must leave done already (every
    // child ended, the private folder cleared).
    mainWindow->hide();
    if (!workPool()->waitForDone(kLeftWorkGraceMs)) {
        qWarning("Background work still running as the app ends: not waited for.");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
