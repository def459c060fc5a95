#include "ChooserPanel.h"
#include "FolderListing.h"
#include "RatioReporter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

// A folder of 60,000 files opened in the app's own chooser and, as the reference, in Qt's
// widget file dialog, on one GUI thread each time: the longest the event loop went
// unanswered while the folder was listed, the GUI thread's processor time for it, and how
// long Cancel took, at worst, to close a dialog still listing. Printed with the ratios own / Qt's.
namespace {

constexpr int kFiles = 60000;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Run
{
    qint64 longestStallMs = 0;
    double guiSeconds = 0;
    qint64 cancelMs = 0;
};

// Runs the event loop until done() and a second more (Qt's dialog sorts late), or a minute,
// timing its heartbeat every 5 ms. The loop sleeps between events: the processor time counted
// is the dialogs' own.
Run watch(const std::function<bool()> &done)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 finishAt = -1;
    QEventLoop loop;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        run.longestStallMs = std::max(run.longestStallMs, now - last);
        last = now;
        if (finishAt < 0 && (done() || now > 60000))
            finishAt = now + 1000;
        if (finishAt >= 0 && now >= finishAt)
            loop.quit();
    });
    const double before = threadSeconds();
    beat.start();
    loop.exec();
    run.guiSeconds = threadSeconds() - before;
    return run;
}

// Escape pressed, as the window system delivers a key, `after` ms after the dialog opened,
// while it lists the folder: how long until the dialog closed.
qint64 cancelLatency(QDialog *dialog, int after)
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> pressedAt{-1};
    QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    // Made here: a key event made on another thread would make the keyboard's device there.
    auto *escape = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(after));
        pressedAt = clock.elapsed();
        QCoreApplication::postEvent(target, escape);
    });
    qint64 closedAt = -1;
    QObject::connect(dialog, &QDialog::finished, [&] { closedAt = clock.elapsed(); });
    while (closedAt < 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    user.join();
    return closedAt < 0 || pressedAt < 0 ? -1 : closedAt - pressedAt;
}

// The longest Cancel took over presses at several moments of the listing.
qint64 worstCancel(const std::function<std::unique_ptr<QDialog>()> &make)
{
    qint64 worst = 0;
    for (int after : {300, 700, 1100, 1500}) {
        const std::unique_ptr<QDialog> dialog = make();
        dialog->open();
        worst = std::max(worst, cancelLatency(dialog.get(), after));
    }
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path() + QStringLiteral("/big"));
    QDir().mkpath(QFile::decodeName(folder));
    for (int i = 0; i < kFiles; ++i)
        QFile(QFile::decodeName(folder + "/file-" + QByteArray::number(i) + ".log"))
            .open(QIODevice::WriteOnly);
    std::printf("load average before: %s\n", loadAverage().c_str());

    // The listing alone, on this thread: what any dialog must at least do.
    QElapsedTimer plain;
    plain.start();
    const qsizetype listed = FolderListing::list(folder, {}).entries.size();
    const qint64 listingMs = plain.elapsed();

    ChooserPanel::Settings settings;
    settings.mode = ChooserPanel::Mode::File;
    settings.folder = folder;
    Run own;
    {
        ChooserPanel panel(settings);
        panel.resize(624, 412);
        panel.open();
        own = watch([&] { return !panel.isListing(); });
        if (panel.rows()->model()->rowCount() != kFiles)
            std::printf("the app's dialog showed %d rows\n", panel.rows()->model()->rowCount());
        panel.reject();
    }
    own.cancelMs = worstCancel([&] { return std::make_unique<ChooserPanel>(settings); });

    Run qt;
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDirectory(QFile::decodeName(folder));
        dialog.open();
        auto *rows = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
        qt = watch([&] { return rows && rows->model()->rowCount(rows->rootIndex()) >= kFiles; });
        dialog.reject();
    }
    qt.cancelMs = worstCancel([&] {
        auto dialog = std::make_unique<QFileDialog>();
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setDirectory(QFile::decodeName(folder));
        return dialog;
    });

    std::printf("folder of %d files; listed alone in %lld ms (%lld entries)\n", kFiles, listingMs,
                qlonglong(listed));
    std::printf(
        "app's dialog: longest GUI stall %lld ms, GUI time %.0f ms, slowest Cancel %lld ms\n",
        own.longestStallMs, own.guiSeconds * 1000, own.cancelMs);
    std::printf(
        "Qt's dialog:  longest GUI stall %lld ms, GUI time %.0f ms, slowest Cancel %lld ms\n",
        qt.longestStallMs, qt.guiSeconds * 1000, qt.cancelMs);
    std::printf("ratio of the longest stall, app's / Qt's: %.2f\n",
                qt.longestStallMs > 0 ? double(own.longestStallMs) / double(qt.longestStallMs)
                                      : 0.0);
    std::printf("ratio of the GUI time, app's / Qt's: %.2f\n",
                qt.guiSeconds > 0 ? own.guiSeconds / qt.guiSeconds : 0.0);
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
