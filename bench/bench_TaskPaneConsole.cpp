#include "RatioReporter.h"
#include "TaskPane.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(KorvanePlugin)

// 20,000 lines of a chatty helper script appended through a task pane whose console is on
// screen, laid out and drawn after every line. An added line must cost the same however long
// the log already is: the time per line over the first and the last thousand lines are printed,
// and their ratio should stay near 1.
namespace {

constexpr int kLines = 20000;
constexpr int kWindow = 1000;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    TaskPane pane(QStringLiteral("Archive"), QStringLiteral("Moves old models away"), {}, {},
                  QStringLiteral("Archive"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Korvane/ui/ConsoleView.qml")));
    auto *console = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("lineModel"), QVariant::fromValue<QObject *>(pane.logLines())}}));
    if (!console) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(900, 420);
    console->setParentItem(window.contentItem());
    console->setSize(QSizeF(900, 420));
    window.show();

    std::printf("load average before: %s\n", loadAverage().c_str());
    QElapsedTimer timer;
    double firstMs = 0;
    double lastMs = 0;
    for (int i = 0; i < kLines; ++i) {
        if (i == 0 || i == kLines - kWindow)
            timer.start();
        pane.append(QStringLiteral("copying model-%1.gguf: %2 bytes").arg(i).arg(i * 4096));
        QCoreApplication::processEvents();
        (void)window.grabWindow(); // lays out and draws what the line changed
        if (i == kWindow - 1)
            firstMs = double(timer.nsecsElapsed()) / 1e6;
        if (i == kLines - 1)
            lastMs = double(timer.nsecsElapsed()) / 1e6;
    }
    std::printf("console lines: %d, each drawn, on one thread\n", kLines);
    std::printf("first %d lines: %.3f ms per line\n", kWindow, firstMs / kWindow);
    std::printf("last %d lines:  %.3f ms per line\n", kWindow, lastMs / kWindow);
    std::printf("ratio last/first: %.2f (1 means appending stays constant-time)\n",
                firstMs > 0 ? lastMs / firstMs : 0.0);
    std::printf("load average after: %s\n", loadAverage().c_str());
    delete console;
    return 0;
}
