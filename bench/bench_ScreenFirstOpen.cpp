#include "AppModel.h"
#include "KorvaneApp.h"
#include "Module.h"
#include "ModuleRoutes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

Q_IMPORT_QML_PLUGIN(KorvanePlugin)

// Opens every tool's screen in the real window, the way a user does (its category first,
// then the tool), and prints how long each open held the GUI thread: from the call until the
// screen is on the stack and its first frame is drawn. The first pass is the first open of
// each screen in a fresh home (nothing compiled or cached yet); the second pass opens each
// again. Figures only, never a verdict.
//   [KORVANE_BENCH_SPANS=1] bench_ScreenFirstOpen [--home DIR] [--only TOOL,...] [--grab]
//   (a kept home keeps the QML disk cache between runs; --only opens just the named tools,
//   by their raw names as printed, e.g. for a profiler run over one screen)
namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Cost
{
    double gui = 0;     // CPU time of the GUI thread
    double process = 0; // CPU time of every thread
    double wall = 0;
};

bool waitFor(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString expectedShow(Module module)
{
    const QString screen = ModuleRoutes::screenName(module);
    return ModuleRoutes::screenUrl(screen).isEmpty() ? QStringLiteral("placeholder") : screen;
}

QString topShows(QQuickItem *stack)
{
    auto *top = stack->property("currentItem").value<QQuickItem *>();
    return top ? top->property("shows").toString() : QString();
}

// With KORVANE_BENCH_SPANS set, each open also prints its start and end on the monotonic
// clock, to pick it out of a profile (perf record -k CLOCK_MONOTONIC, perf report --time).
const bool printSpans = qEnvironmentVariableIsSet("KORVANE_BENCH_SPANS");

double monotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// How a frame is drawn: by the window's own render loop, as on screen (the default), or by
// grabbing the window (--grab), which also copies the whole picture into a new image; in a
// virtual machine that copy's first touch of fresh memory alone can cost tens of ms.
bool grabFrames = false;

bool drawFrame(QQuickWindow *window)
{
    if (grabFrames)
        return !window->grabWindow().isNull();
    bool swapped = false;
    const QMetaObject::Connection done =
        QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window->update();
    const bool drawn = waitFor([&swapped] { return swapped; }, 10000);
    QObject::disconnect(done);
    return drawn;
}

// What a category's landing page took, from the call to its first frame: its first landing,
// and its worst, with the screen that was taken down in that call (the landing page replaces
// the previous tool, so that tool's tear-down is paid there).
struct Landing
{
    double first = -1;
    double worst = 0;
    double total = 0;
    int count = 0;
    QString worstAfter;
};
QMap<QString, Landing> landings;
QString shownBefore = QStringLiteral("dashboard");

std::optional<Cost> open(AppModel *model, QQuickWindow *window, QQuickItem *stack, Module module)
{
    // The category's landing page first, drawn, so its own build is not counted.
    const double landingStart = monotonicSeconds();
    const double landing0 = threadCpuMs();
    model->select(Nav::forCategory(Modules::category(module)));
    if (!waitFor([&] { return topShows(stack) == QLatin1String("CategoryLandingView"); }) ||
        !drawFrame(window))
        return std::nullopt;
    if (printSpans)
        std::printf("span category-of-%s %.6f %.6f\n", qPrintable(Modules::toRaw(module)),
                    landingStart, monotonicSeconds());
    const double landingCost = threadCpuMs() - landing0;
    Landing &landing = landings[Categories::toRaw(Modules::category(module))];
    if (landing.first < 0)
        landing.first = landingCost;
    landing.total += landingCost;
    ++landing.count;
    if (landingCost > landing.worst) {
        landing.worst = landingCost;
        landing.worstAfter = shownBefore;
    }
    settle(100);

    const QString expected = expectedShow(module);
    QElapsedTimer wall;
    wall.start();
    const double monotonicStart = monotonicSeconds();
    const double gui0 = threadCpuMs();
    const double process0 = processCpuMs();
    model->open(module);
    // Until the screen is on the stack and its first frame (layout included) is drawn.
    if (!waitFor([&] { return topShows(stack) == expected; }) || !drawFrame(window))
        return std::nullopt;
    Cost cost{threadCpuMs() - gui0, processCpuMs() - process0, double(wall.nsecsElapsed()) / 1e6};
    shownBefore = expected;
    if (printSpans) {
        std::printf("span %s %.6f %.6f\n", qPrintable(Modules::toRaw(module)), monotonicStart,
                    monotonicSeconds());
    }
    settle(100);
    return cost;
}

} // namespace

int main(int argc, char **argv)
{
    QString home;
    QStringList only;
    for (int i = 1; i < argc; ++i)
        grabFrames = grabFrames || qstrcmp(argv[i], "--grab") == 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--home") == 0)
            home = QDir(QString::fromLocal8Bit(argv[i + 1])).absolutePath();
        else if (qstrcmp(argv[i], "--only") == 0)
            only = QString::fromLocal8Bit(argv[i + 1]).split(u',', Qt::SkipEmptyParts);
    }
    QTemporaryDir freshHome;
    if (home.isEmpty())
        home = freshHome.path();
    QDir().mkpath(home);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QElapsedTimer startup;
    startup.start();
    const double startGui = threadCpuMs();
    KorvaneApp *korvane = KorvaneApp::instance();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Korvane/app/window/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    window->resize(1200, 800);
    if (!drawFrame(window))
        return 1;
    std::printf("window up: GUI thread %.0f ms CPU, %.0f ms wall\n", threadCpuMs() - startGui,
                double(startup.nsecsElapsed()) / 1e6);
    korvane->finishOnboarding();
    settle(300);
    AppModel *model = korvane->model();
    auto *stack = window->findChild<QQuickItem *>(QStringLiteral("stack"));
    if (!stack)
        return 1;

    // What a frame costs by itself here: every figure below ends with one.
    double frameAlone = 1e9;
    for (int i = 0; i < 5; ++i) {
        const double frame0 = threadCpuMs();
        drawFrame(window);
        frameAlone = std::min(frameAlone, threadCpuMs() - frame0);
    }

    QList<Module> modules;
    for (const Module module : Modules::allCases())
        if (!ModuleRoutes::screenName(module).isEmpty() &&
            (only.isEmpty() || only.contains(Modules::toRaw(module))))
            modules.append(module);

    std::printf("%-14s %-20s %28s   %s\n", "tool", "screen", "first open: GUI / all / wall",
                "second: GUI ms");
    double worst = 0;
    QString worstName;
    QList<Cost> first;
    for (const Module module : modules) {
        const auto cost = open(model, window, stack, module);
        if (!cost) {
            std::printf("%s: the screen never showed\n", qPrintable(Modules::toRaw(module)));
            return 1;
        }
        first.append(*cost);
    }
    for (qsizetype i = 0; i < modules.size(); ++i) {
        const Module module = modules.at(i);
        const auto again = open(model, window, stack, module);
        const Cost &cost = first.at(i);
        std::printf("%-14s %-20s %8.0f / %5.0f / %5.0f ms   %6.0f\n",
                    qPrintable(Modules::toRaw(module)), qPrintable(expectedShow(module)), cost.gui,
                    cost.process, cost.wall, again ? again->gui : -1.0);
        if (cost.gui > worst) {
            worst = cost.gui;
            worstName = expectedShow(module);
        }
    }
    std::printf("screens opened: %lld\n", qlonglong(modules.size()));
    std::printf("%-14s %12s %12s %12s   %s\n", "category page", "first: GUI", "mean: GUI",
                "worst: GUI", "worst after taking down");
    double worstCategoryPage = 0;
    QString worstCategory;
    double allLandings = 0;
    int landingCount = 0;
    for (auto it = landings.cbegin(); it != landings.cend(); ++it) {
        std::printf("%-14s %9.0f ms %9.0f ms %9.0f ms   %s\n", qPrintable(it.key()), it->first,
                    it->total / it->count, it->worst, qPrintable(it->worstAfter));
        allLandings += it->total;
        landingCount += it->count;
        if (it->worst > worstCategoryPage) {
            worstCategoryPage = it->worst;
            worstCategory = it.key();
        }
    }
    std::printf(
        "worst category page: %.0f ms of GUI-thread CPU (%s); mean of %d landings %.1f ms\n",
        worstCategoryPage, qPrintable(worstCategory), landingCount,
        landingCount > 0 ? allLandings / landingCount : 0.0);
    std::printf("worst first open: %.0f ms of GUI-thread CPU (%s); goal under 100 ms\n", worst,
                qPrintable(worstName));
    std::printf("(frames %s; one frame of the unchanged window: %.0f ms)\n",
                grabFrames ? "grabbed" : "drawn by the window", frameAlone);
    return 0;
}
