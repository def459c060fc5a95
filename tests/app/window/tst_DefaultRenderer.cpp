#include "AppModel.h"
#include "Appearance.h"
#include "Navigation.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SystemSnapshot.h"
#include "TempHome.h"

#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>

using ScreenQuery::findItem;

namespace {

// Set in the copy of this test that runs under the default renderer.
constexpr char kChildVariable[] = "KORVANE_DEFAULT_RENDERER_RUN";

// Whether the pixel at a point of the ring's stroke has the arc's colour.
bool arcAt(const QImage &image, QPointF point, const QColor &arc)
{
    const QColor seen = image.pixelColor(point.toPoint());
    return std::abs(seen.red() - arc.red()) < 48 && std::abs(seen.green() - arc.green()) < 48 &&
           std::abs(seen.blue() - arc.blue()) < 48;
}

// The eight points of a full ring's stroke (every 45 degrees from twelve o'clock) that do not
// show its arc colour; empty when the ring is drawn whole.
QStringList gapsOf(const QImage &image, QQuickItem *ring, qreal lineWidth, const QColor &arc,
                   qreal devicePixels)
{
    QStringList gaps;
    const QRectF box = ring->mapRectToScene(ring->boundingRect());
    const QPointF centre = box.center();
    const qreal radius = (box.width() - lineWidth) / 2;
    for (int step = 0; step < 8; ++step) {
        const double angle = step * M_PI / 4;
        const QPointF point(centre.x() + radius * std::sin(angle),
                            centre.y() - radius * std::cos(angle));
        if (!arcAt(image, point * devicePixels, arc))
            gaps << QString::number(step * 45) + QStringLiteral("°: ") +
                        image.pixelColor((point * devicePixels).toPoint()).name();
    }
    return gaps;
}

} // namespace

class TestDefaultRenderer : public QObject
{
    Q_OBJECT

private slots:
    // The health rings at a score of 100 under the default (OpenGL) renderer, which the other
    // screen tests never use: both close into a full circle. This test starts a copy of
    // itself on a virtual X display, with Mesa's software OpenGL, and that copy draws them.
    void fullRingsUnderTheDefaultRenderer()
    {
        if (qEnvironmentVariableIsSet(kChildVariable)) {
            drawRings();
            return;
        }
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_INSTRUMENTED 1
#endif
#endif
#ifdef KORVANE_INSTRUMENTED
        // An instrumented build drawing through Mesa's software rasteriser takes well over ten
        // minutes for this one window, and the X keyboard library it loads trips the strict
        // string checks; the ordinary build checks the rings.
        QSKIP("not checked: an instrumented build draws under the default renderer too slowly");
#endif
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("not checked: Xvfb is not installed, so there is no display for OpenGL");
        QProcess server;
        server.setProgram(xvfb);
        // Xvfb picks a free display and writes its number to the descriptor given.
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1400x1000x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        server.start();
        QVERIFY(server.waitForStarted());
        // As long as the server takes to say it, or until it ends without a word.
        QByteArray display;
        while (!display.contains('\n') && server.waitForReadyRead(-1))
            display += server.readAllStandardOutput();
        QVERIFY2(display.contains('\n'), "Xvfb ended without naming its display");

        QStringList arguments;
        // In a program of several test files, the first argument names this one.
        if (!QFileInfo(QCoreApplication::applicationFilePath())
                 .fileName()
                 .contains(QStringLiteral("tst_DefaultRenderer")))
            arguments << QStringLiteral("tst_DefaultRenderer");
        arguments << QStringLiteral("fullRingsUnderTheDefaultRenderer");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(display.trimmed()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForStarted());
        const bool ended = child.waitForFinished(-1);
        const QByteArray output = child.readAll();
        server.terminate();
        server.waitForFinished(5000);
        QVERIFY2(ended, "the run under the default renderer did not end");
        if (output.contains("not checked:"))
            QSKIP(output.mid(output.indexOf("not checked:")).split('\n').first().constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
    }

private:
    void drawRings()
    {
        TempHome home;
        AppModel model;
        SystemSnapshot full;
        full.healthScore = 100;
        full.memTotal = 8LL << 30;
        model.stats()->setSampler([] { return QtFuture::makeReadyFuture(SystemSnapshot()); });
        model.select(Nav::dashboard());
        {
            // The system's GL driver is loaded, and its shaders compiled, for the first window
            // that draws through it: the platform's start, not the screen's, so it is done
            // before the screen is watched.
            QQuickWindow driverStart;
            driverStart.resize(64, 64);
            driverStart.show();
            QVERIFY(QTest::qWaitForWindowExposed(&driverStart));
            QVERIFY(!driverStart.grabWindow().isNull());
        }
        ScreenHarness harness;
        // The frames here are drawn by the system's software rasteriser on the render thread,
        // which the GUI thread waits for at each frame it hands over: this machine's stand-in
        // for a graphics card, not the screen's work (that is watched in every test under the
        // software renderer).
        const StallWatchdog::Exempt softwareFrames;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        // As the app starts: drawn first with nothing measured (no arc), then the first
        // sample comes in.
        harness.settle(300);
        model.stats()->setSampler([full] { return QtFuture::makeReadyFuture(full); });
        model.stats()->setSnapshot(full);
        harness.settle(300);
        const QSGRendererInterface::GraphicsApi api =
            harness.window()->rendererInterface()->graphicsApi();
        if (api != QSGRendererInterface::OpenGL)
            QSKIP("not checked: the default renderer here is not OpenGL");
        auto sidebarRing = findItem(harness.rootItem(), "healthRing");
        QQuickItem *dashboardRing = nullptr;
        for (QQuickItem *gauge : ScreenQuery::itemsNamed(harness.rootItem(), "ringGauge"))
            if (gauge->parentItem() &&
                QByteArray(gauge->parentItem()->metaObject()->className()).startsWith("HealthRing"))
                dashboardRing = gauge->parentItem();
        QVERIFY(sidebarRing && dashboardRing);
        const QImage image = harness.grab();
        QVERIFY(!image.isNull());
        image.save(ScreenHarness::screensDir() + QStringLiteral("/default-renderer-rings.png"));
        const qreal dpr = image.width() / qreal(harness.window()->width());

        const QStringList sidebarGaps =
            gapsOf(image, sidebarRing, 5, Appearance().scoreColor(100), dpr);
        QVERIFY2(sidebarGaps.isEmpty(), qPrintable(QStringLiteral("sidebar ring: ") +
                                                   sidebarGaps.join(QStringLiteral(", "))));
        const QStringList dashboardGaps = gapsOf(image, dashboardRing, 8, QColor("#30d158"), dpr);
        QVERIFY2(dashboardGaps.isEmpty(), qPrintable(QStringLiteral("dashboard ring: ") +
                                                     dashboardGaps.join(QStringLiteral(", "))));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestDefaultRenderer)
#include "tst_DefaultRenderer.moc"
