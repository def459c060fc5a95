#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppModel;
class QQmlEngine;
class QJSEngine;

// The application: owns the one root model for the life of the process, runs the main
// window's launch task and decides when the onboarding sheet shows and at which step.
// Settings are read and written through AppSettings.
class KorvaneApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(AppModel *model READ model CONSTANT)
    Q_PROPERTY(int onboardStep READ onboardStep NOTIFY onboardStepChanged)
    Q_PROPERTY(QString onboardingVersion READ onboardingVersion CONSTANT)

public:
    // Answers whether Full Disk Access is granted; tests pass a fake.
    using FullDiskProbe = std::function<bool()>;

    // An empty probe uses the real test. No default: QML must reach the one instance
    // through create(), never construct its own.
    explicit KorvaneApp(FullDiskProbe probe, QObject *parent = nullptr);
    ~KorvaneApp() override;

    // The process's application, created on first use.
    [[nodiscard]] static KorvaneApp *instance();
    static KorvaneApp *create(QQmlEngine *, QJSEngine *);

    // The root model, created the first time anything asks for it.
    [[nodiscard]] AppModel *model();
    [[nodiscard]] int onboardStep() const { return m_onboardStep; }
    [[nodiscard]] static QString onboardingVersion() { return QStringLiteral("1"); }

    // The permissions step of the onboarding flow, where a permission relaunch resumes.
    static constexpr int permissionsStep = 2;

    // Runs when the main window's content is put on screen: the developer switches (each
    // ends the process when its variable is set), then the onboarding decision of a launch.
    Q_INVOKABLE void runLaunchTask();
    // Tests Full Disk Access again and shows onboarding when a permission relaunch is
    // pending or, on a launch, when access is missing or the finished version is old. Never
    // hides a sheet that is shown.
    Q_INVOKABLE void decideOnboarding(bool fromLaunch);
    // The onboarding sheet's finish: records the version, hides the sheet, tests again.
    Q_INVOKABLE void finishOnboarding();

    // The developer switches of the launch task; a build without them goes straight on.
    void setDeveloperSwitches(std::function<void()> switches);

    // Whether closing the main window quits the app (it doesn't while the menu bar item
    // keeps it running).
    Q_INVOKABLE [[nodiscard]] static bool quitsWhenClosed();

    // A termination signal's quit: the app's one quit without asking, since nobody is there
    // to answer; every run is stopped and waited for before the app goes.
    void quitForSignal();

public slots:
    // The scene-phase hook: becoming active again (not the first state reported) runs the
    // decision of a non-launch.
    void applicationStateChanged(Qt::ApplicationState state);

signals:
    void onboardStepChanged();

private:
    void setOnboardStep(int step);
    bool testFullDiskAccess();

    FullDiskProbe m_probe;
    std::function<void()> m_developerSwitches;
    QPointer<AppModel> m_model;
    int m_onboardStep = 0;
    bool m_sawFirstState = false;
};
