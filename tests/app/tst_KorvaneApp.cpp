#include "AppModel.h"
#include "AppSettings.h"
#include "KorvaneApp.h"
#include "MenuBarItem.h"
#include "ScreenHarness.h"
#include "TempHome.h"
#include "UrlRelay.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using Status = PermissionsModel::Status;

class TestKorvaneApp : public QObject
{
    Q_OBJECT

private slots:
    void decideOnboarding_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("onboarded");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("fromLaunch");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<int>("step");

        // Every combination; a pending resume always wins and opens at the permissions step.
        for (const bool fullDisk : {true, false}) {
            for (const QString &onboarded : {QString(), QStringLiteral("1"), QStringLiteral("0")}) {
                for (const bool resume : {false, true}) {
                    for (const bool fromLaunch : {true, false}) {
                        bool shows = false;
                        int step = 0;
                        if (resume) {
                            shows = true;
                            step = KorvaneApp::permissionsStep;
                        } else if (fromLaunch) {
                            shows = !fullDisk || onboarded != QLatin1String("1");
                        }
                        const QString tag =
                            QStringLiteral("fda=%1 version='%2' resume=%3 launch=%4")
                                .arg(fullDisk)
                                .arg(onboarded)
                                .arg(resume)
                                .arg(fromLaunch);
                        QTest::newRow(qPrintable(tag))
                            << fullDisk << onboarded << resume << fromLaunch << shows << step;
                    }
                }
            }
        }
    }
    void decideOnboarding()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, onboarded);
        QFETCH(bool, resume);
        QFETCH(bool, fromLaunch);
        QFETCH(bool, shows);
        QFETCH(int, step);

        TempHome home;
        AppSettings *settings = AppSettings::instance();
        settings->setOnboardedVersion(onboarded);
        settings->setResumeAtPermissions(resume);
        KorvaneApp app([fullDisk] { return fullDisk; });

        app.decideOnboarding(fromLaunch);

        QCOMPARE(app.model()->showOnboarding(), shows);
        if (shows)
            QCOMPARE(app.onboardStep(), step);
        // Access is tested every time, shown or not.
        QCOMPARE(app.model()->permissions()->fullDisk(),
                 fullDisk ? Status::Granted : Status::Denied);
        QVERIFY(!settings->resumeAtPermissions());
        QCOMPARE(settings->onboardedVersion(), onboarded);
    }

    void decisionNeverHidesAShownSheet()
    {
        TempHome home;
        AppSettings::instance()->setOnboardedVersion(QStringLiteral("1"));
        KorvaneApp app([] { return true; });
        app.model()->setShowOnboarding(true);
        app.decideOnboarding(true);
        app.decideOnboarding(false);
        QVERIFY(app.model()->showOnboarding());
    }

    void finishingRecordsVersionAndTestsAgain()
    {
        TempHome home;
        bool granted = false;
        KorvaneApp app([&granted] { return granted; });
        app.runLaunchTask();
        QVERIFY(app.model()->showOnboarding());
        QCOMPARE(app.model()->permissions()->fullDisk(), Status::Denied);

        granted = true;
        app.finishOnboarding();
        QVERIFY(!app.model()->showOnboarding());
        QCOMPARE(AppSettings::instance()->onboardedVersion(), QStringLiteral("1"));
        QCOMPARE(app.model()->permissions()->fullDisk(), Status::Granted);

        // The next launch skips onboarding; dismissing without finishing would not have.
        app.runLaunchTask();
        QVERIFY(!app.model()->showOnboarding());
    }

    void becomingActiveOnlyResumes()
    {
        TempHome home;
        KorvaneApp app([] { return false; });
        // The first state reported is the start, not a return to the app.
        AppSettings::instance()->setResumeAtPermissions(true);
        app.applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!app.model()->showOnboarding());

        AppSettings::instance()->setResumeAtPermissions(false);
        app.applicationStateChanged(Qt::ApplicationInactive);
        app.applicationStateChanged(Qt::ApplicationActive);
        // Access still missing, but only a pending resume opens the sheet here.
        QVERIFY(!app.model()->showOnboarding());
        QCOMPARE(app.model()->permissions()->fullDisk(), Status::Denied);

        AppSettings::instance()->setResumeAtPermissions(true);
        app.applicationStateChanged(Qt::ApplicationInactive);
        app.applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(app.model()->showOnboarding());
        QCOMPARE(app.onboardStep(), KorvaneApp::permissionsStep);
    }

    void developerSwitchesRunBeforeTheDecision()
    {
        TempHome home;
        KorvaneApp app([] { return true; });
        bool ran = false;
        app.setDeveloperSwitches([&] {
            ran = true;
            QVERIFY(!app.model()->showOnboarding());
        });
        app.runLaunchTask();
        QVERIFY(ran);
        QVERIFY(app.model()->showOnboarding()); // nothing finished yet
    }

    void menuBarScoreLabel_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("label");
        QTest::newRow("zero: symbol alone") << 0 << QString();
        QTest::newRow("negative") << -3 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("87") << 87 << QStringLiteral("87");
        QTest::newRow("100") << 100 << QStringLiteral("100");
    }
    void menuBarScoreLabel()
    {
        QFETCH(int, score);
        QFETCH(QString, label);
        QCOMPARE(MenuBarItem::scoreLabel(score), label);
        const QImage icon = MenuBarItem::renderIcon(score);
        const QImage symbolOnly = MenuBarItem::renderIcon(0);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon != symbolOnly, !label.isEmpty());
        // Panels fit the icon into a square: a wide one shrinks its figures to a few pixels.
        QCOMPARE(icon.width(), icon.height());
        // The white figures (or symbol) stand tall in the icon, and every one of their pixels
        // sits on an opaque ground, so they read on a light panel as on a dark one.
        const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
        int top = argb.height();
        int bottom = -1;
        int unbacked = 0;
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QColor pixel = argb.pixelColor(x, y);
                if (pixel.alpha() < 250 ||
                    qMin(pixel.red(), qMin(pixel.green(), pixel.blue())) < 230)
                    continue;
                top = qMin(top, y);
                bottom = qMax(bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (argb.valid(x + dx, y + dy) &&
                            argb.pixelColor(x + dx, y + dy).alpha() < 250)
                            ++unbacked;
            }
        }
        QVERIFY2(bottom - top + 1 >= argb.height() / 4,
                 qPrintable(QStringLiteral("white marks %1 px high in a %2 px icon")
                                .arg(bottom - top + 1)
                                .arg(argb.height())));
        QCOMPARE(unbacked, 0);
        icon.save(ScreenHarness::screensDir() + QStringLiteral("/menubar-") +
                  QString::number(score) + ".png");
    }

    void noMenuBarItemWithoutATray()
    {
        // The offscreen platform has no system tray: nothing is created, nothing is printed,
        // and closing the last window still quits.
        TempHome home;
        AppModel model;
        MenuBarItem item(&model, nullptr);
        QVERIFY(!item.isShown());
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }

    void widgetPanelStartsTheLoop()
    {
        TempHome home;
        AppSettings::instance()->setOnboardedVersion(QStringLiteral("1"));
        ScreenHarness harness;
        QVERIFY(harness.load(
            QStringLiteral("app/menubar/MenuBarWindow.qml"),
            {{QStringLiteral("model"), QVariant::fromValue(KorvaneApp::instance()->model())}}));
        // The widget starts the shared loop when no window has yet.
        QVERIFY(KorvaneApp::instance()->model()->stats()->timer());
        QVERIFY(!harness.savePng(QStringLiteral("menubar-widget")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void secondStartHandsItsLink()
    {
        const QString name =
            QStringLiteral("korvane-test-") + QUuid::createUuid().toString(QUuid::Id128);
        UrlRelay first(name);
        UrlRelay second(name);
        QVERIFY(!second.sendToRunning(QUrl(QStringLiteral("korvane://module/storage")), 200));
        QVERIFY(first.listen());
        QSignalSpy received(&first, &UrlRelay::linkReceived);
        QVERIFY(second.sendToRunning(QUrl(QStringLiteral("korvane://module/storage"))));
        QVERIFY(received.wait(2000));
        QCOMPARE(received.first().first().toUrl(),
                 QUrl(QStringLiteral("korvane://module/storage")));
    }

    // The relay's socket lies in a folder only this user may enter: the runtime folder, else
    // one of ours in the temporary folder; a link or another's folder there is never used.
    void relayNameIsInAFolderOnlyThisUserEnters()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmp = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", runtime);
            qputenv("TMPDIR", tmp);
        });
        const QString own = scratch.path() + QStringLiteral("/run");
        QVERIFY(QDir().mkdir(own));
        QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
        QCOMPARE(UrlRelay::defaultServerName(), own + QStringLiteral("/korvane.relay"));

        const QString shared = scratch.path() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkdir(shared));
        qputenv("TMPDIR", QFile::encodeName(shared));
        const QString made = shared + QStringLiteral("/korvane-relay-") + QString::number(getuid());
        // A runtime folder open to others (XDG_RUNTIME_DIR at a home) is not used, nor closed.
        QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadOther | QFile::ExeOther);
        QCOMPARE(UrlRelay::defaultServerName(), made + QStringLiteral("/korvane.relay"));
        QCOMPARE(QFileInfo(own).permissions() & QFile::ReadOther, QFile::ReadOther);
        QVERIFY(QDir(made).removeRecursively());

        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(UrlRelay::defaultServerName(), made + QStringLiteral("/korvane.relay"));
        struct stat st
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(made).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // Someone put a link where our folder goes: no relay rather than one through it.
        QVERIFY(QDir(made).removeRecursively());
        QVERIFY(QFile::link(scratch.path(), made));
        QCOMPARE(UrlRelay::defaultServerName(), QString());
        UrlRelay relay(UrlRelay::defaultServerName());
        QVERIFY(!relay.listen());
        QVERIFY(!relay.sendToRunning(QUrl(QStringLiteral("korvane://module/storage")), 200));
    }

    // Another account's listener at the name (a name it could take where both may write) is
    // never handed a link: the peer's user is checked before anything is sent.
    void anotherUsersListenerGetsNoLink()
    {
        if (::getuid() != 0)
            QSKIP("playing another account takes root");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QFile::setPermissions(scratch.path(), QFileDevice::Permissions(0x7777));
        const QByteArray path = QFile::encodeName(scratch.path() + QStringLiteral("/squat"));
        int ready[2];
        int got[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(got) == 0);
        const pid_t squatter = ::fork();
        if (squatter == 0) {
            // As nobody: listen, say so, and report whatever a client sends.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(1);
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
                ::chmod(path.constData(), 0777) != 0 || ::listen(listener, 1) != 0)
                ::_exit(1);
            (void)!::write(ready[1], "r", 1);
            const int client = ::accept(listener, nullptr, nullptr);
            char buffer[256];
            const ssize_t n = client >= 0 ? ::read(client, buffer, sizeof buffer) : -1;
            (void)!::write(got[1], buffer, n > 0 ? size_t(n) : 0);
            ::_exit(0);
        }
        QVERIFY(squatter > 0);
        const auto reap = qScopeGuard([squatter] {
            ::kill(squatter, SIGKILL);
            ::waitpid(squatter, nullptr, 0);
        });
        ::close(ready[1]);
        ::close(got[1]);
        char byte = 0;
        QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
        UrlRelay relay(QFile::decodeName(path));
        QVERIFY(!relay.sendToRunning(QUrl(QStringLiteral("korvane://module/storage")), 2000));
        // The squatter's connection was dropped with nothing sent.
        char buffer[256];
        QCOMPARE(::read(got[0], buffer, sizeof buffer), ssize_t(0));
        ::close(ready[0]);
        ::close(got[0]);
    }

    void linkFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QUrl>("link");
        QTest::newRow("none") << QStringList{"korvane"} << QUrl();
        QTest::newRow("link") << QStringList{"korvane", "korvane://module/storage"}
                              << QUrl("korvane://module/storage");
        QTest::newRow("program name is not a link")
            << QStringList{"korvane://module/geo"} << QUrl();
        QTest::newRow("other scheme") << QStringList{"korvane", "https://example.com"} << QUrl();
    }
    void linkFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QUrl, link);
        QCOMPARE(UrlRelay::linkFromArguments(arguments), link);
    }
};

QTEST_MAIN(TestKorvaneApp)
#include "tst_KorvaneApp.moc"
