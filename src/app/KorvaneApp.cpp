#include "KorvaneApp.h"

#include "AppExit.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "MapBasemap.h"
#include "PermissionsModel.h"

#include <QGuiApplication>
#include <QQmlEngine>

KorvaneApp::KorvaneApp(FullDiskProbe probe, QObject *parent)
    : QObject(parent),
      m_probe(probe ? std::move(probe) : FullDiskProbe(&PermissionsModel::checkFullDiskAccess))
{
}

KorvaneApp::~KorvaneApp() = default;

KorvaneApp *KorvaneApp::instance()
{
    static KorvaneApp *app = [] {
        auto *created = new KorvaneApp({});
        MapBasemap::warmUp();
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            created->setParent(gui);
            QObject::connect(gui, &QGuiApplication::applicationStateChanged, created,
                             &KorvaneApp::applicationStateChanged);
        }
        return created;
    }();
    return app;
}

KorvaneApp *KorvaneApp::create(QQmlEngine *, QJSEngine *)
{
    KorvaneApp *app = instance();
    QQmlEngine::setObjectOwnership(app, QQmlEngine::CppOwnership);
    return app;
}

AppModel *KorvaneApp::model()
{
    if (!m_model) {
        m_model = new AppModel(this);
        QQmlEngine::setObjectOwnership(m_model, QQmlEngine::CppOwnership);
    }
    return m_model;
}

void KorvaneApp::setDeveloperSwitches(std::function<void()> switches)
{
    m_developerSwitches = std::move(switches);
}

void KorvaneApp::runLaunchTask()
{
    if (m_developerSwitches)
        m_developerSwitches();
    decideOnboarding(true);
}

bool KorvaneApp::testFullDiskAccess()
{
    const bool granted = m_probe();
    model()->permissions()->setFullDisk(granted ? PermissionsModel::Status::Granted
                                                : PermissionsModel::Status::Denied);
    return granted;
}

void KorvaneApp::decideOnboarding(bool fromLaunch)
{
    const bool granted = testFullDiskAccess();
    AppSettings *settings = AppSettings::instance();
    if (settings->resumeAtPermissions()) {
        settings->setResumeAtPermissions(false);
        setOnboardStep(permissionsStep);
        model()->setShowOnboarding(true);
        return;
    }
    if (!fromLaunch)
        return;
    if (granted && settings->onboardedVersion() == onboardingVersion())
        return;
    // A sheet already on screen keeps its step: the decision never moves or hides it.
    if (model()->showOnboarding())
        return;
    setOnboardStep(0);
    model()->setShowOnboarding(true);
}

void KorvaneApp::finishOnboarding()
{
    AppSettings::instance()->setOnboardedVersion(onboardingVersion());
    model()->setShowOnboarding(false);
    testFullDiskAccess();
}

void KorvaneApp::applicationStateChanged(Qt::ApplicationState state)
{
    const bool first = !m_sawFirstState;
    m_sawFirstState = true;
    if (!first && state == Qt::ApplicationActive)
        decideOnboarding(false);
}

void KorvaneApp::setOnboardStep(int step)
{
    if (m_onboardStep == step)
        return;
    m_onboardStep = step;
    emit onboardStepChanged();
}

void KorvaneApp::quitForSignal()
{
    AppExit::instance()->quitWithoutAsking();
}

bool KorvaneApp::quitsWhenClosed()
{
    return QGuiApplication::quitOnLastWindowClosed();
}
