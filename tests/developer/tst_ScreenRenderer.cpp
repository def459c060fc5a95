#include "ScreenRenderer.h"
#include "ShotCatalogue.h"

#include "AppModel.h"
#include "AppSettings.h"
#include "ScreenHarness.h"
#include "TempHome.h"

#include <QQmlComponent>
#include "SettingsStore.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Status = PostureControl::Status;

namespace {

// The renderer draws in a run of its own that ends when it is done (the developer's command,
// with no window anyone waits on meanwhile): its tests look at what it draws and writes, not
// at how long the GUI thread is busy with it.
struct RendererRun
{
    ScreenHarness harness;
    const StallWatchdog::Exempt batchRun;
};

// Mean brightness of an image, 0 to 255.
double meanLightness(const QImage &image)
{
    const QImage small = image.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x)
            sum += QColor(small.pixel(x, y)).lightness();
    }
    return sum / (small.width() * small.height());
}

// Whether an image shows anything: more than a sliver of it differs from its first pixel.
bool showsSomething(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            differing += line[x] != first ? 1 : 0;
    }
    return differing * 4 > qint64(image.width()) * image.height() / 100;
}

QMap<QString, QVariant> allSettings()
{
    SettingsStore::flush();
    QSettings settings;
    QMap<QString, QVariant> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// What the catalogue handed over for one shot, with the state it had at that moment.
struct RecordedShot
{
    QString name;
    QSizeF size;
    ShotScreen screen;
    bool scanning = false;
    qsizetype steps = 0;
    int memoryPressure = 0;
    PostureLevel selected = PostureLevel::Baseline;
    QStringList acknowledged;
    bool confirmedExtreme = true;
    QStringList onControls;
};

} // namespace

class TestScreenRenderer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<AppModel> m_app;

    // A screen with the backdrop showing around it: the security-level explanation sheet.
    ShotScreen explainerScreen()
    {
        PostureControl control;
        control.id = QStringLiteral("lockdown");
        control.title = QStringLiteral("Lockdown Mode");
        return {QStringLiteral("security/PostureExplainerSheet.qml"),
                {{"vm", QVariant::fromValue(m_app->posture())},
                 {"control", QVariant::fromValue(control)}}};
    }

    QList<RecordedShot> recordCatalogue()
    {
        QList<RecordedShot> shots;
        ShotCatalogue::renderShots(
            m_app.get(), [&](const ShotScreen &screen, const QString &name, QSizeF size) {
                RecordedShot shot;
                shot.name = name;
                shot.size = size;
                shot.screen = screen;
                shot.scanning = m_app->overview()->isScanning();
                shot.steps = m_app->overview()->steps().size();
                shot.memoryPressure = m_app->stats()->snapshot().memoryPressure;
                shot.selected = m_app->posture()->selected();
                shot.acknowledged = m_app->posture()->acknowledged();
                shot.confirmedExtreme = m_app->posture()->confirmedExtreme();
                for (const PostureControl &control : m_app->posture()->controlList()) {
                    if (control.status == Status::On)
                        shot.onControls.append(control.id);
                }
                shots.append(shot);
            });
        return shots;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TempHome>();
        m_app = std::make_unique<AppModel>();
    }
    void cleanupTestCase()
    {
        m_app.reset();
        m_home.reset();
    }

    void oneShotIsTwoFilesLightThenDark()
    {
        QTemporaryDir folder;
        RendererRun run;
        ScreenHarness &harness = run.harness;
        ScreenRenderer renderer(folder.path(), harness.engine());
        renderer.renderShot(explainerScreen(), QStringLiteral("explain"), QSizeF(330, 250));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);

        const QString light = folder.filePath(QStringLiteral("vx_explain_light.png"));
        const QString dark = folder.filePath(QStringLiteral("vx_explain_dark.png"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"vx_explain_dark.png", "vx_explain_light.png"}));
        const QImage lightImage(light);
        const QImage darkImage(dark);
        // Twice the shot's size in pixels.
        QCOMPARE(lightImage.size(), QSize(660, 500));
        QCOMPARE(darkImage.size(), QSize(660, 500));
        // The light file holds the light scheme, the dark one the dark, written in that order.
        QVERIFY2(meanLightness(lightImage) > meanLightness(darkImage) + 40,
                 qPrintable(QStringLiteral("%1 vs %2")
                                .arg(meanLightness(lightImage))
                                .arg(meanLightness(darkImage))));
        QVERIFY(QFileInfo(light).lastModified() <= QFileInfo(dark).lastModified());
        // Afterwards the engine's screens have the app's own look again.
        QQmlComponent look(harness.engine());
        ScreenHarness::compile(look,
                               "import QtQuick\nimport Korvane\nQtObject { property bool still: "
                               "Theme.renderMode; property bool dark: Theme.dark }",
                               QUrl());
        const std::unique_ptr<QObject> probe(look.create());
        QVERIFY(probe);
        QCOMPARE(probe->property("still").toBool(), false);
        QCOMPARE(probe->property("dark").toBool(), true);
        // The files are ours alone.
        QCOMPARE(QFileInfo(light).permissions() & (QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void againReplacesFilesWithoutFollowingLinks()
    {
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep me");
        }
        const QString light = folder.filePath(QStringLiteral("vx_explain_light.png"));
        QVERIFY(QFile::link(victim, light));
        const QString dark = folder.filePath(QStringLiteral("vx_explain_dark.png"));
        {
            QFile file(dark);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        }

        RendererRun run;
        ScreenHarness &harness = run.harness;
        ScreenRenderer renderer(folder.path(), harness.engine());
        renderer.renderShot(explainerScreen(), QStringLiteral("explain"), QSizeF(200, 150));

        QVERIFY(!QFileInfo(light).isSymLink());
        QCOMPARE(QImage(light).size(), QSize(400, 300));
        QCOMPARE(QImage(dark).size(), QSize(400, 300));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
        // Nothing half-written is left beside them.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void oneVariantFailingLeavesTheOther()
    {
        QTemporaryDir folder;
        // A folder where the light file should go: that write fails, the dark one still lands.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("vx_explain_light.png")));
        RendererRun run;
        ScreenHarness &harness = run.harness;
        ScreenRenderer renderer(folder.path(), harness.engine());
        renderer.renderShot(explainerScreen(), QStringLiteral("explain"), QSizeF(200, 150));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("vx_explain_light.png"))).isDir());
        QCOMPARE(QImage(folder.filePath(QStringLiteral("vx_explain_dark.png"))).size(),
                 QSize(400, 300));

        // No folder at all: nothing is written and the call still returns.
        ScreenRenderer nowhere(folder.filePath(QStringLiteral("missing")), harness.engine());
        nowhere.renderShot(explainerScreen(), QStringLiteral("explain"), QSizeF(200, 150));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("missing"))));
    }

    void accentAndTextScaleSettingsDoNotChangeTheImages()
    {
        RendererRun run;
        ScreenHarness &harness = run.harness;
        ScreenRenderer renderer(QString(), harness.engine());
        const RenderVariant dark = ScreenRenderer::variants().at(1);
        const ShotScreen screen = categoryShotContent(Category::Guardian, m_app.get());
        const QImage plain = renderer.renderImage(screen, QSizeF(580, 280), dark);
        AppSettings::instance()->setAccent(QStringLiteral("rose"));
        AppSettings::instance()->setTextScale(4);
        const QImage styled = renderer.renderImage(screen, QSizeF(580, 280), dark);
        AppSettings::instance()->setAccent(QStringLiteral("signal"));
        AppSettings::instance()->setTextScale(0);
        QVERIFY(!plain.isNull());
        QVERIFY(plain == styled);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void categoryShotsHaveTheSameDarkGroundInBothSchemes()
    {
        RendererRun run;
        ScreenHarness &harness = run.harness;
        ScreenRenderer renderer(QString(), harness.engine());
        QList<QColor> corners;
        for (const RenderVariant &variant : ScreenRenderer::variants()) {
            const QImage image = renderer.renderImage(
                categoryShotContent(Category::Reclaim, m_app.get()), QSizeF(580, 280), variant);
            corners.append(image.pixelColor(image.width() - 2, image.height() - 2));
        }
        // The shot base colour covers the backdrop, under the category's faint wash.
        QCOMPARE(corners.at(0), corners.at(1));
        QVERIFY2(corners.at(0).lightness() < 80, qPrintable(corners.at(0).name()));
    }

    void markPostureControls_data()
    {
        QTest::addColumn<PostureLevel>("upTo");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("safer: baseline to safer")
            << PostureLevel::Safer << QStringList{"filevault", "firewall", "autologin", "ads",
                                                  "analytics", "stealth",  "ssh",       "sharing"};
        QTest::newRow("extreme: every control")
            << PostureLevel::Extreme
            << QStringList{"filevault", "firewall",   "autologin", "ads",
                           "analytics", "stealth",    "ssh",       "sharing",
                           "lockdown",  "outboundfw", "icloudoff"};
    }
    void markPostureControls()
    {
        QFETCH(PostureLevel, upTo);
        QFETCH(QStringList, changed);
        PostureModel *posture = m_app->posture();
        QList<PostureControl> before = ShotCatalogue::sampleControls();
        for (PostureControl &control : before)
            control.status = Status::Unknown;
        posture->setControlList(before);
        QSignalSpy spy(posture, &PostureModel::controlsChanged);
        ::markPostureControls(upTo, Status::Unavailable, m_app.get());
        QCOMPARE(spy.count(), changed.size()); // one change per control
        for (qsizetype i = 0; i < before.size(); ++i) {
            PostureControl expected = before.at(i);
            if (changed.contains(expected.id))
                expected.status = Status::Unavailable;
            QCOMPARE(posture->controlList().at(i), expected);
        }
    }
    void markingNoControlsChangesNothing()
    {
        m_app->posture()->setControlList({});
        QSignalSpy spy(m_app->posture(), &PostureModel::controlsChanged);
        ::markPostureControls(PostureLevel::Extreme, Status::On, m_app.get());
        QCOMPARE(spy.count(), 0);
    }

    void sampleHistories()
    {
        QList<double> expected;
        for (int round = 0; round < 5; ++round)
            expected << 0.25 << 0.26 << 0.27 << 0.28 << 0.29 << 0.30;
        const QList<double> memory = ShotCatalogue::sampleMemHistory();
        QCOMPARE(memory.size(), 30);
        for (int i = 0; i < 30; ++i)
            QVERIFY(qFuzzyCompare(memory.at(i), expected.at(i)));
        const QList<double> cpu = ShotCatalogue::sampleCpuHistory();
        QCOMPARE(cpu.size(), 30);
        for (double value : cpu)
            QVERIFY2(value >= 0.05 && value <= 0.3, qPrintable(QString::number(value)));
        QVERIFY(cpu != ShotCatalogue::sampleCpuHistory());
    }

    void catalogueShotsInOrderWithTheirState()
    {
        const QVariantList devCachesBefore = m_app->devCaches()->itemsVariant();
        const auto settingsBefore = allSettings();
        const QList<RecordedShot> shots = recordCatalogue();

        QStringList names;
        for (const RecordedShot &shot : shots)
            names.append(shot.name);
        QCOMPARE(names,
                 (QStringList{"home",         "scanning",         "brew",         "running",
                              "widget",       "protection",       "seclevel",     "preflight",
                              "extreme-gate", "ring-safer",       "ring-extreme", "ring-baseline",
                              "wizard-intro", "explain-lockdown", "gated",        "cleanup",
                              "projcaches",   "storage",          "cat_smart",    "cat_reclaim",
                              "cat_guard",    "cat_boost",        "cat_recover",  "cat_vault",
                              "toolkit",      "guided",           "onboard0",     "onboard1",
                              "onboard2"}));
        for (qsizetype i = 0; i < shots.size(); ++i)
            QCOMPARE(shots.at(i).size, ShotCatalogue::shots().at(i).size);
        const auto shot = [&](const QString &name) {
            return *std::find_if(shots.cbegin(), shots.cend(),
                                 [&](const RecordedShot &s) { return s.name == name; });
        };

        // Only "scanning" sees the Smart Scan running, with its five steps.
        for (const RecordedShot &s : shots) {
            QCOMPARE(s.scanning, s.name == QLatin1String("scanning"));
            QCOMPARE(s.steps, s.name == QLatin1String("scanning") ? 5 : 0);
        }
        // The dashboard shots see normal memory pressure, the widget and everything later 2.
        QCOMPARE(shot("home").memoryPressure, 1);
        QCOMPARE(shot("scanning").memoryPressure, 1);
        QCOMPARE(shot("widget").memoryPressure, 2);
        QCOMPARE(shot("onboard2").memoryPressure, 2);

        QCOMPARE(shot("extreme-gate").selected, PostureLevel::Extreme);
        QVERIFY(!shot("extreme-gate").confirmedExtreme);
        QCOMPARE(shot("ring-safer").onControls,
                 (QStringList{"filevault", "firewall", "autologin", "ads", "analytics", "stealth",
                              "ssh", "sharing"}));
        QCOMPARE(shot("ring-extreme").onControls.size(), 11);
        QCOMPARE(shot("ring-baseline").onControls,
                 (QStringList{"filevault", "firewall", "autologin", "sharing"}));
        QCOMPARE(shot("ring-baseline").selected, PostureLevel::Safer);
        QCOMPARE(shot("wizard-intro").selected, PostureLevel::Safest);
        QCOMPARE(shot("wizard-intro").acknowledged, (QStringList{"lockdown", "outboundfw"}));
        QCOMPARE(shot("gated").selected, PostureLevel::Safest);
        QVERIFY(shot("gated").acknowledged.isEmpty());

        // The explanation is of the catalogue's "lockdown", explainer attached, without the
        // root model; every other screen that reads the root model is given it.
        const ShotScreen explain = shot("explain-lockdown").screen;
        const auto lockdown = explain.properties.value("control").value<PostureControl>();
        QCOMPARE(lockdown.id, QStringLiteral("lockdown"));
        QVERIFY(lockdown.explainer && lockdown.requiresUnderstanding);
        QVERIFY(!explain.properties.contains("model"));
        QCOMPARE(shot("widget").screen.properties.value("model").value<AppModel *>(), m_app.get());
        // Category and workbench shots lie on the shot base colour, the others on the backdrop.
        for (const RecordedShot &s : shots)
            QCOMPARE(s.screen.onShotBase, s.name.startsWith(QLatin1String("cat_")) ||
                                              s.name == QLatin1String("toolkit"));

        // The project caches list is marked scanned but keeps the items it had.
        QVERIFY(m_app->devCaches()->hasScanned());
        QCOMPARE(m_app->devCaches()->itemsVariant(), devCachesBefore);
        QCOMPARE(m_app->system()->selected(),
                 (QSet<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        // Nothing is written back, in particular not the accepted explanations.
        QCOMPARE(allSettings(), settingsBefore);
    }

    void catalogueWithoutLockdownSkipsItsExplanation()
    {
        // A control list without "lockdown" when the explanation's turn comes: the run
        // goes straight on with "gated".
        QStringList names;
        ShotCatalogue::renderShots(
            m_app.get(), [&](const ShotScreen &, const QString &name, QSizeF) {
                names.append(name);
                if (name == QLatin1String("wizard-intro")) {
                    QList<PostureControl> controls = m_app->posture()->controlList();
                    controls.removeIf(
                        [](const PostureControl &c) { return c.id == QLatin1String("lockdown"); });
                    m_app->posture()->setControlList(controls);
                }
            });
        QVERIFY(!names.contains(QStringLiteral("explain-lockdown")));
        QCOMPARE(names.at(names.indexOf(QStringLiteral("wizard-intro")) + 1),
                 QStringLiteral("gated"));
        QCOMPARE(names.size(), 28);
    }

    void wholeCatalogueRenders()
    {
        // Written where the screen tests put their images, to be looked at.
        const QString folder = ScreenHarness::screensDir() + QStringLiteral("/catalogue");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const auto settingsBefore = allSettings();
        {
            RendererRun run;
            ScreenHarness &harness = run.harness;
            ScreenRenderer renderer(folder, harness.engine());
            ShotCatalogue::renderShots(
                m_app.get(), [&renderer](const ShotScreen &screen, const QString &name,
                                         QSizeF size) { renderer.renderShot(screen, name, size); });
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
        QStringList expected;
        for (const ShotCatalogue::Shot &shot : ShotCatalogue::shots()) {
            for (const RenderVariant &variant : ScreenRenderer::variants()) {
                const QString name = QStringLiteral("vx_%1_%2.png").arg(shot.name, variant.suffix);
                expected.append(name);
                const QString path = folder + u'/' + name;
                QVERIFY2(QFileInfo(path).size() > 0, qPrintable(name));
                const QImage image(path);
                QCOMPARE(image.size(), (shot.size * 2).toSize());
                QVERIFY2(showsSomething(image), qPrintable(name + QStringLiteral(" is blank")));
            }
        }
        QCOMPARE(expected.size(), 58);
        QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        written.sort();
        expected.sort();
        QCOMPARE(written, expected);
        QCOMPARE(allSettings(), settingsBefore);
    }
};

QTEST_MAIN(TestScreenRenderer)
#include "tst_ScreenRenderer.moc"
