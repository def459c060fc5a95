#include "ShotCatalogue.h"

#include "AppModel.h"
#include "PostureExplainers.h"

#include <QRandomGenerator>
#include <QSet>

#include <random>

namespace {

// The shot list's screens; each shot names one of these with the properties it is given.
const QString kOverview = QStringLiteral("dashboard/OverviewView.qml");
const QString kBrew = QStringLiteral("updates/BrewView.qml");
const QString kRunning = QStringLiteral("apps/RunningAppsView.qml");
const QString kWidget = QStringLiteral("dashboard/WidgetView.qml");
const QString kProtection = QStringLiteral("security/ProtectionView.qml");
const QString kSecurityLevel = QStringLiteral("security/SecurityLevelView.qml");
const QString kPreflight = QStringLiteral("security/PosturePreflightSheet.qml");
const QString kWizard = QStringLiteral("security/PostureWizardView.qml");
const QString kExplainer = QStringLiteral("security/PostureExplainerSheet.qml");
const QString kScanList = QStringLiteral("scan/ScanListView.qml");
const QString kStorage = QStringLiteral("storage/StorageView.qml");
const QString kCategory = QStringLiteral("app/categories/CategoryLandingView.qml");
const QString kToolkit = QStringLiteral("app/toolkit/ToolkitView.qml");
const QString kGuided = QStringLiteral("malware/GuidedMalwareScan.qml");
const QString kOnboarding = QStringLiteral("app/onboarding/OnboardingView.qml");

QVariant objectValue(QObject *object)
{
    return QVariant::fromValue(object);
}

ProtectionCheck sampleCheck(const QString &id, const QString &title, bool advanced,
                            const QString &detail, ProtectionCheck::State state,
                            std::optional<QString> settingsURL)
{
    ProtectionCheck check;
    check.id = id;
    check.title = title;
    check.advanced = advanced;
    check.detail = detail;
    check.state = state;
    check.settingsURL = std::move(settingsURL);
    return check;
}

HomebrewPackage samplePackage(const QString &name, HomebrewPackage::Kind kind,
                              const QString &installed, std::optional<QString> latest = {})
{
    HomebrewPackage package;
    package.name = name;
    package.kind = kind;
    package.installedVersion = installed;
    package.latestVersion = std::move(latest);
    return package;
}

// One change of the security-level model's controls: the control at index gets edit.
void changeControl(PostureModel *posture, qsizetype index,
                   const std::function<void(PostureControl &)> &edit)
{
    QList<PostureControl> controls = posture->controlList();
    if (index >= controls.size())
        return;
    edit(controls[index]);
    posture->setControlList(controls);
}

} // namespace

namespace ShotCatalogue {

const QList<Shot> &shots()
{
    static const QList<Shot> list{
        {QStringLiteral("home"), {1040, 1040}},
        {QStringLiteral("scanning"), {1100, 460}},
        {QStringLiteral("brew"), {1040, 1000}},
        {QStringLiteral("running"), {1040, 1100}},
        {QStringLiteral("widget"), {340, 680}},
        {QStringLiteral("protection"), {1040, 1400}},
        {QStringLiteral("seclevel"), {1040, 1560}},
        {QStringLiteral("preflight"), {720, 700}},
        {QStringLiteral("extreme-gate"), {720, 700}},
        {QStringLiteral("ring-safer"), {1040, 1560}},
        {QStringLiteral("ring-extreme"), {1040, 1560}},
        {QStringLiteral("ring-baseline"), {1040, 1560}},
        {QStringLiteral("wizard-intro"), {720, 580}},
        {QStringLiteral("explain-lockdown"), {660, 940}},
        {QStringLiteral("gated"), {720, 760}},
        {QStringLiteral("cleanup"), {1040, 860}},
        {QStringLiteral("projcaches"), {1040, 520}},
        {QStringLiteral("storage"), {1040, 980}},
        {QStringLiteral("cat_smart"), {1160, 560}},
        {QStringLiteral("cat_reclaim"), {1160, 560}},
        {QStringLiteral("cat_guard"), {1160, 560}},
        {QStringLiteral("cat_boost"), {1160, 560}},
        {QStringLiteral("cat_recover"), {1160, 560}},
        {QStringLiteral("cat_vault"), {1160, 560}},
        {QStringLiteral("toolkit"), {1160, 980}},
        {QStringLiteral("guided"), {860, 640}},
        {QStringLiteral("onboard0"), {900, 700}},
        {QStringLiteral("onboard1"), {900, 700}},
        {QStringLiteral("onboard2"), {900, 700}},
    };
    return list;
}

SystemSnapshot sampleSnapshot()
{
    SystemSnapshot snapshot;
    snapshot.cpuUsage = 0.08;
    snapshot.loadAvg = 2.6;
    snapshot.cores = 12;
    snapshot.memTotal = 103'000'000'000;
    snapshot.memUsed = 27'000'000'000;
    snapshot.swapUsed = 0;
    snapshot.diskTotal = 1'000'000'000'000;
    snapshot.diskFree = 330'000'000'000;
    snapshot.battery = -1;
    snapshot.charging = false;
    snapshot.uptime = 27'000;
    snapshot.processes = 883;
    snapshot.memoryPressure = 1;
    snapshot.healthScore = 92;
    return snapshot;
}

QList<double> sampleCpuHistory()
{
    // The closed range: the upper end is one step past 0.3 for the half-open draw.
    std::uniform_real_distribution<double> draw(0.05, std::nextafter(0.3, 1.0));
    QList<double> values;
    for (int i = 0; i < 30; ++i)
        values.append(draw(*QRandomGenerator::global()));
    return values;
}

QList<double> sampleMemHistory()
{
    QList<double> values;
    for (int i = 0; i < 30; ++i)
        values.append(0.25 + (i % 6) * 0.01);
    return values;
}

QList<ProtectionCheck> sampleChecks()
{
    using State = ProtectionCheck::State;
    return {
        sampleCheck(QStringLiteral("fv"), QStringLiteral("FileVault disk encryption"), false,
                    QStringLiteral("On — your disk is encrypted."), State::Good, std::nullopt),
        sampleCheck(QStringLiteral("fw"), QStringLiteral("Application firewall"), false,
                    QStringLiteral("On — blocking all non-essential incoming connections."),
                    State::Good, std::nullopt),
        sampleCheck(QStringLiteral("ssh"), QStringLiteral("Remote Login (SSH)"), false,
                    QStringLiteral("On — your Mac accepts remote SSH connections. Turn it off if "
                                   "you don't use it."),
                    State::Warn, QStringLiteral("x")),
        sampleCheck(QStringLiteral("stealth"), QStringLiteral("Stealth mode"), true,
                    QStringLiteral("Off — turn it on so your Mac ignores unsolicited network "
                                   "probes."),
                    State::Warn, QStringLiteral("x")),
        sampleCheck(QStringLiteral("autoupdate"), QStringLiteral("Automatic updates"), true,
                    QStringLiteral("On — security fixes install themselves."), State::Good,
                    std::nullopt),
    };
}

QList<ProtectionSwitch> sampleSwitches()
{
    const auto make = [](const QString &id, const QString &title, const QString &detail, bool isOn,
                         bool needsAdmin) {
        ProtectionSwitch control;
        control.id = id;
        control.title = title;
        control.detail = detail;
        control.isOn = isOn;
        control.busy = false;
        control.needsAdmin = needsAdmin;
        return control;
    };
    return {
        make(QStringLiteral("firewall"), QStringLiteral("Firewall"),
             QStringLiteral("Blocks unexpected incoming connections."), true, true),
        make(QStringLiteral("stealth"), QStringLiteral("Stealth mode"),
             QStringLiteral("Your Mac ignores pings and port scans — invisible on networks."),
             false, true),
        make(QStringLiteral("blockall"), QStringLiteral("Block all incoming"),
             QStringLiteral("Strictest firewall: only essential Apple services accept "
                            "connections."),
             false, true),
        make(QStringLiteral("ssh"), QStringLiteral("Block Remote Login (SSH)"),
             QStringLiteral("Stops anyone signing into this Mac over SSH."), true, true),
        make(QStringLiteral("guest"), QStringLiteral("Disable Guest account"),
             QStringLiteral("Nobody can sign in without an account."), true, true),
        make(QStringLiteral("screenlock"), QStringLiteral("Require password immediately"),
             QStringLiteral("A password is needed the moment the screen sleeps."), false, false),
    };
}

QList<OverviewScanStep> sampleSteps()
{
    const auto make = [](const QString &id, const QString &title, const QString &symbol,
                         Overview::StepState state) {
        OverviewScanStep step;
        step.id = id;
        step.title = title;
        step.symbol = symbol;
        step.state = state;
        return step;
    };
    using Overview::StepState;
    return {
        make(QStringLiteral("cleanup"), QStringLiteral("Cleanup: caches, junk & leftovers"),
             QStringLiteral("sparkles"), StepState::Done),
        make(QStringLiteral("updates"), QStringLiteral("App, Homebrew & macOS updates"),
             QStringLiteral("arrow.triangle.2.circlepath"), StepState::Done),
        make(QStringLiteral("security"), QStringLiteral("Security & protections"),
             QStringLiteral("checkmark.shield.fill"), StepState::Running),
        make(QStringLiteral("malware"), QStringLiteral("Malware & login items"),
             QStringLiteral("ladybug.fill"), StepState::Running),
        make(QStringLiteral("health"), QStringLiteral("Disk, memory & health"),
             QStringLiteral("heart.text.square"), StepState::Running),
    };
}

QList<RunningApp> sampleApps()
{
    const auto make = [](qint32 pid, const QString &name, const QString &bundleID, double cpu,
                         qint64 memory, bool responding) {
        RunningApp app;
        app.pid = pid;
        app.name = name;
        app.bundleID = bundleID;
        app.cpu = cpu;
        app.memory = memory;
        app.responding = responding;
        return app;
    };
    return {
        make(1912, QStringLiteral("Waterfox"), QStringLiteral("org.waterfox"), 0.2, 1'020'000'000,
             true),
        make(4410, QStringLiteral("Photoshop"), QStringLiteral("com.adobe.ps"), 99.1, 3'400'000'000,
             false),
        make(1302, QStringLiteral("Podcasts"), QStringLiteral("com.apple.podcasts"), 4.2,
             399'300'000, true),
        make(674, QStringLiteral("Finder"), QStringLiteral("com.apple.finder"), 0.0, 93'800'000,
             true),
    };
}

QList<HomebrewPackage> sampleInstalled()
{
    using Kind = HomebrewPackage::Kind;
    return {
        samplePackage(QStringLiteral("iterm2"), Kind::Cask, QStringLiteral("3.5.11")),
        samplePackage(QStringLiteral("visual-studio-code"), Kind::Cask, QStringLiteral("1.96.2")),
        samplePackage(QStringLiteral("rectangle"), Kind::Cask, QStringLiteral("0.84")),
        samplePackage(QStringLiteral("ffmpeg"), Kind::Formula, QStringLiteral("7.1")),
        samplePackage(QStringLiteral("ripgrep"), Kind::Formula, QStringLiteral("14.1.0")),
        samplePackage(QStringLiteral("wget"), Kind::Formula, QStringLiteral("1.24.5")),
    };
}

QList<HomebrewPackage> sampleOutdated()
{
    using Kind = HomebrewPackage::Kind;
    return {
        samplePackage(QStringLiteral("visual-studio-code"), Kind::Cask, QStringLiteral("1.96.2"),
                      QStringLiteral("1.97.0")),
        samplePackage(QStringLiteral("ffmpeg"), Kind::Formula, QStringLiteral("7.1"),
                      QStringLiteral("7.1.1")),
    };
}

QList<PostureControl> sampleControls()
{
    using Kind = PostureControl::Kind;
    using Status = PostureControl::Status;
    struct Row
    {
        const char *id;
        const char *title;
        PostureLevel level;
        Kind kind;
        bool needsAdmin;
        bool reversible;
        bool optIn;
        Status status;
        const char *why;
        const char *cost;
    };
    static const Row rows[] = {
        {"filevault", "FileVault disk encryption", PostureLevel::Safe, Kind::Guided, false, true,
         false, Status::On,
         "Without it, anyone who takes your Mac can read every file by pulling the drive.",
         nullptr},
        {"firewall", "Firewall on", PostureLevel::Safe, Kind::Auto, true, true, false, Status::On,
         "Blocks connections coming in from other machines on the network.", nullptr},
        {"autologin", "Automatic login off", PostureLevel::Safe, Kind::Auto, true, false, false,
         Status::On, "Your Mac should ask who you are instead of booting straight to your desktop.",
         nullptr},
        {"ads", "Personalised ads off", PostureLevel::Safe, Kind::Auto, false, true, false,
         Status::Off, "Stops Apple profiling you to target ads in the App Store, News and Stocks.",
         nullptr},
        {"analytics", "Analytics sharing off", PostureLevel::Safe, Kind::Guided, false, true, false,
         Status::Off,
         "Turns off the five Analytics & Improvements switches, including Mac analytics and "
         "Siri recordings.",
         nullptr},
        {"stealth", "Stealth mode", PostureLevel::Safer, Kind::Auto, true, true, false, Status::Off,
         "Your Mac stops answering pings and port scans, so it does not announce itself on "
         "public Wi-Fi.",
         nullptr},
        {"ssh", "Remote Login (SSH) off", PostureLevel::Safer, Kind::Auto, true, true, false,
         Status::Off, "Stops anyone signing into this Mac over the network with a terminal.",
         "You will not be able to ssh into this Mac from another machine."},
        {"sharing", "File and screen sharing off", PostureLevel::Safer, Kind::Auto, true, true,
         false, Status::On,
         "Sharing is usually switched on once for a reason and then left on for years.",
         "Other machines will not see this Mac's shared folders or screen."},
        {"lockdown", "Lockdown Mode", PostureLevel::Safest, Kind::Guided, false, true, false,
         Status::Off,
         "Apple's own extreme protection. Cuts the attack surface of Messages, FaceTime and web "
         "browsing.",
         "Some websites break, message attachments are blocked, and FaceTime calls from people "
         "you have never called are rejected."},
        {"outboundfw", "Outbound application firewall", PostureLevel::Safest, Kind::Advisory, false,
         true, false, Status::Off,
         "macOS only filters connections coming in. An outbound firewall tells you when an app "
         "tries to phone home.",
         "You will be asked to approve connections for a while after installing it."},
        {"icloudoff", "Sign out of iCloud entirely", PostureLevel::Extreme, Kind::Guided, false,
         true, true, Status::Off,
         "For threat models where Apple itself is the adversary. Almost nobody needs this.",
         "Find My and remote wipe stop working, so a stolen Mac becomes a bigger problem than a "
         "watched one."},
    };
    QList<PostureControl> controls;
    for (const Row &row : rows) {
        PostureControl control;
        control.id = QString::fromUtf8(row.id);
        control.title = QString::fromUtf8(row.title);
        control.why = QString::fromUtf8(row.why);
        if (row.cost)
            control.cost = QString::fromUtf8(row.cost);
        control.level = row.level;
        control.kind = row.kind;
        control.needsAdmin = row.needsAdmin;
        // Guided controls are done at a link; the sample advisory one carries one too.
        if (row.kind != Kind::Auto)
            control.link = QStringLiteral("x");
        control.reversible = row.reversible;
        control.optIn = row.optIn;
        control.status = row.status;
        controls.append(control);
    }
    return controls;
}

QList<ScanItem> sampleFindings()
{
    const auto make = [](const QString &id, const QString &title, const QString &subtitle,
                         qint64 bytes, const QString &group, ScanItem::Risk risk) {
        ScanItem item;
        item.id = id;
        item.title = title;
        item.subtitle = subtitle;
        item.path = QStringLiteral("/x");
        item.bytes = bytes;
        item.group = group;
        item.action = ScanItem::Action::Trash;
        item.risk = risk;
        return item;
    };
    using Risk = ScanItem::Risk;
    return {
        make(QStringLiteral("1"), QStringLiteral("User cache — Google Chrome"),
             QStringLiteral("~/Library/Caches/Google/Chrome"), 1'240'000'000,
             QStringLiteral("Application caches"), Risk::Safe),
        make(QStringLiteral("2"), QStringLiteral("Xcode DerivedData"),
             QStringLiteral("~/Library/Developer/Xcode/DerivedData"), 8'600'000'000,
             QStringLiteral("Developer caches"), Risk::Safe),
        make(QStringLiteral("3"), QStringLiteral("System logs"), QStringLiteral("/private/var/log"),
             320'000'000, QStringLiteral("Logs & diagnostics"), Risk::Safe),
        make(QStringLiteral("4"), QStringLiteral("Old iOS backup — iPhone"),
             QStringLiteral("~/Library/Application Support/MobileSync"), 24'000'000'000,
             QStringLiteral("Device backups"), Risk::Caution),
    };
}

QList<StorageCrumb> sampleBreadcrumb()
{
    return {
        {QStringLiteral("Home"), QStringLiteral("/Users/x")},
        {QStringLiteral("Documents"), QStringLiteral("/Users/x/Documents")},
    };
}

QList<StorageSlice> sampleEntries()
{
    const auto make = [](const QString &name, qint64 bytes, const QString &path,
                         const QString &colorName, bool isDir) {
        StorageSlice slice;
        slice.name = name;
        slice.bytes = bytes;
        slice.path = path;
        slice.colorName = colorName;
        slice.isDir = isDir;
        return slice;
    };
    return {
        make(QStringLiteral("GitHub"), 298'000'000'000, QStringLiteral("/a"),
             QStringLiteral("blue"), true),
        make(QStringLiteral("ISOs"), 8'100'000'000, QStringLiteral("/b"), QStringLiteral("purple"),
             true),
        make(QStringLiteral("big-video.mov"), 2'400'000'000, QStringLiteral("/c"),
             QStringLiteral("pink"), false),
        make(QStringLiteral("Archives"), 900'000'000, QStringLiteral("/d"),
             QStringLiteral("orange"), true),
        make(QStringLiteral("report.pdf"), 120'000'000, QStringLiteral("/e"),
             QStringLiteral("green"), false),
    };
}

void renderShots(AppModel *model, const ShotSink &sink)
{
    if (!model || !sink)
        return;
    const auto shot = [&sink](const QString &name, const ShotScreen &screen) {
        for (const Shot &entry : shots()) {
            if (entry.name == name) {
                sink(screen, name, entry.size);
                return;
            }
        }
    };
    SystemStatsModel *stats = model->stats();
    ProtectionModel *protection = model->protection();
    OverviewModel *overview = model->overview();
    BrewModel *brew = model->brew();
    ProcessModel *processes = model->processes();
    PostureModel *posture = model->posture();
    ScanListModel *system = model->system();
    ScanListModel *devCaches = model->devCaches();
    StorageModel *storage = model->storage();
    const QVariant app = objectValue(model);

    stats->setSnapshot(sampleSnapshot());
    stats->setCpuHistory(sampleCpuHistory());
    stats->setMemHistory(sampleMemHistory());

    const QList<ProtectionCheck> checks = sampleChecks();
    protection->setCheckList(checks.mid(0, 3));
    protection->setCheckList(checks.mid(0, 4));
    protection->setCheckList(checks);
    protection->setSwitchList(sampleSwitches());
    protection->setHasChecked(true);
    protection->setScore(88);

    const ShotScreen overviewScreen{
        kOverview, {{"model", app}, {"vm", objectValue(overview)}, {"renderMode", true}}, false};
    shot(QStringLiteral("home"), overviewScreen);
    overview->setIsScanning(true);
    overview->setSteps(sampleSteps());
    shot(QStringLiteral("scanning"), overviewScreen);
    overview->setIsScanning(false);
    overview->setSteps({});

    SystemSnapshot pressured = stats->snapshot();
    pressured.memoryPressure = 2;
    stats->setSnapshot(pressured);

    brew->setInstalled(sampleInstalled());
    brew->setOutdated(sampleOutdated());
    brew->setHasLoaded(true);
    brew->setStatus(QStringLiteral("6 installed, 2 can be updated."));
    brew->setBrewVersion(QStringLiteral("7.0.4"));
    shot(QStringLiteral("brew"),
         {kBrew, {{"model", app}, {"vm", objectValue(brew)}, {"renderMode", true}}, false});

    processes->setApps(sampleApps());
    processes->setHasScanned(true);
    processes->setStatus(QStringLiteral("1 app is not responding."));
    shot(QStringLiteral("running"),
         {kRunning, {{"model", app}, {"vm", objectValue(processes)}, {"renderMode", true}}, false});

    shot(QStringLiteral("widget"), {kWidget, {{"model", app}}, false});
    shot(QStringLiteral("protection"),
         {kProtection,
          {{"vm", objectValue(protection)}, {"renderMode", true}, {"pagePadding", 20}},
          false});

    posture->setControlList(sampleControls());
    const QHash<QString, PostureExplainer> &explainers = postureExplainers();
    const QSet<QString> &understanding = postureUnderstandingIDs();
    for (qsizetype i = 0; i < posture->controlList().size(); ++i) {
        changeControl(posture, i, [&](PostureControl &control) {
            const auto found = explainers.constFind(control.id);
            control.explainer =
                found != explainers.cend() ? std::optional<PostureExplainer>(*found) : std::nullopt;
        });
        changeControl(posture, i, [&](PostureControl &control) {
            control.requiresUnderstanding = understanding.contains(control.id);
        });
    }
    posture->setHasScanned(true);
    posture->setSelected(PostureLevel::Safer);

    const ShotScreen levelScreen{
        kSecurityLevel,
        {{"model", app}, {"vm", objectValue(posture)}, {"renderMode", true}},
        false};
    const ShotScreen preflightScreen{kPreflight, {{"vm", objectValue(posture)}}, false};
    shot(QStringLiteral("seclevel"), levelScreen);
    shot(QStringLiteral("preflight"), preflightScreen);

    posture->setSelected(PostureLevel::Extreme);
    posture->setConfirmedExtreme(false);
    shot(QStringLiteral("extreme-gate"), preflightScreen);

    markPostureControls(PostureLevel::Safer, PostureControl::Status::On, model);
    posture->setSelected(PostureLevel::Safer);
    shot(QStringLiteral("ring-safer"), levelScreen);

    markPostureControls(PostureLevel::Extreme, PostureControl::Status::On, model);
    posture->setSelected(PostureLevel::Extreme);
    shot(QStringLiteral("ring-extreme"), levelScreen);

    markPostureControls(PostureLevel::Extreme, PostureControl::Status::Off, model);
    const QSet<QString> baselineOn{QStringLiteral("filevault"), QStringLiteral("firewall"),
                                   QStringLiteral("autologin"), QStringLiteral("sharing")};
    for (qsizetype i = 0; i < posture->controlList().size(); ++i) {
        if (baselineOn.contains(posture->controlList().at(i).id)) {
            changeControl(posture, i, [](PostureControl &control) {
                control.status = PostureControl::Status::On;
            });
        }
    }
    posture->setSelected(PostureLevel::Safer);
    shot(QStringLiteral("ring-baseline"), levelScreen);

    posture->setSelected(PostureLevel::Safest);
    posture->setAcknowledged({QStringLiteral("lockdown"), QStringLiteral("outboundfw")});
    shot(QStringLiteral("wizard-intro"), {kWizard,
                                          {{"vm", objectValue(posture)},
                                           {"step", 0},
                                           {"autoDone", false},
                                           {"autoRan", false},
                                           {"autoFailed", QString()},
                                           {"explaining", QVariant()}},
                                          false});

    posture->setAcknowledged({});
    for (const PostureControl &control : posture->controlList()) {
        if (control.id == QLatin1String("lockdown")) {
            shot(QStringLiteral("explain-lockdown"),
                 {kExplainer,
                  {{"vm", objectValue(posture)}, {"control", QVariant::fromValue(control)}},
                  false});
            break;
        }
    }

    posture->setSelected(PostureLevel::Safest);
    shot(QStringLiteral("gated"), preflightScreen);
    posture->setSelected(PostureLevel::Safer);

    system->setItems(sampleFindings());
    system->setHasScanned(true);
    system->setSelected({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    shot(QStringLiteral("cleanup"),
         {kScanList, {{"model", app}, {"vm", objectValue(system)}, {"renderMode", true}}, false});

    devCaches->setHasScanned(true);
    shot(
        QStringLiteral("projcaches"),
        {kScanList, {{"model", app}, {"vm", objectValue(devCaches)}, {"renderMode", true}}, false});

    storage->setBreadcrumbList(sampleBreadcrumb());
    storage->setDrillPath(QStringLiteral("/Users/x/Documents"));
    storage->setDrillContainerBytes(306'000'000'000);
    storage->setEntryList(sampleEntries());
    shot(QStringLiteral("storage"),
         {kStorage, {{"vm", objectValue(storage)}, {"renderMode", true}}, false});

    const QList<std::pair<QString, Category>> categoryShots{
        {QStringLiteral("cat_smart"), Category::SmartSweep},
        {QStringLiteral("cat_reclaim"), Category::Reclaim},
        {QStringLiteral("cat_guard"), Category::Guardian},
        {QStringLiteral("cat_boost"), Category::Boost},
        {QStringLiteral("cat_recover"), Category::Recover},
        {QStringLiteral("cat_vault"), Category::Vault},
    };
    for (const auto &[name, category] : categoryShots)
        shot(name, categoryShotContent(category, model));
    shot(QStringLiteral("toolkit"), {kToolkit, {{"model", app}, {"query", QString()}}, true});

    shot(QStringLiteral("guided"), {kGuided,
                                    {{"malware", objectValue(model->malware())},
                                     {"permissions", objectValue(model->permissions())},
                                     {"step", 0},
                                     {"pulse", false},
                                     {"startedScan", false}},
                                    false});

    for (int step = 0; step <= 2; ++step) {
        shot(QStringLiteral("onboard") + QString::number(step),
             {kOnboarding,
              {{"vm", objectValue(model->permissions())},
               {"initialStep", step},
               {"step", step},
               {"appeared", true},
               {"pulse", false}},
              false});
    }
}

void renderShots(AppModel *model)
{
    ScreenRenderer renderer;
    renderShots(model, [&renderer](const ShotScreen &screen, const QString &name, QSizeF size) {
        renderer.renderShot(screen, name, size);
    });
}

} // namespace ShotCatalogue

void markPostureControls(PostureLevel upTo, PostureControl::Status status, AppModel *model)
{
    if (!model)
        return;
    PostureModel *posture = model->posture();
    const qsizetype count = posture->controlList().size();
    for (qsizetype i = 0; i < count; ++i) {
        if (posture->controlList().value(i).level > upTo)
            continue;
        changeControl(posture, i, [status](PostureControl &control) { control.status = status; });
    }
}

ShotScreen categoryShotContent(Category category, AppModel *model)
{
    return {kCategory, {{"category", int(category)}, {"model", QVariant::fromValue(model)}}, true};
}
