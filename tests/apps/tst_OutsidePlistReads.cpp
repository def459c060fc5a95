#include "LipoModel.h"
#include "Plist.h"
#include "SaidRecord.h"
#include "ScheduleModel.h"
#include "SentinelModel.h"
#include "TempHome.h"
#include "UninstallerModel.h"

#include <QFile>
#include <QTimer>
#include <QtTest>

#include <functional>

// Property lists that arrive from outside (an app's Info.plist handed in, dropped or put in the
// Trash, the launch agent's file, which anyone may replace) are read on the pool: the window
// keeps answering while one takes long, and the answer, read or refused, still arrives.

namespace {

// Entries enough to keep libplist busy for a good while on any machine, not so many that
// memory is a worry.
constexpr int kPaddingEntries = 60000;

// An XML plist whose root dictionary holds a long "Padding" array before the given entries
// (XML text of keys and values).
QByteArray slowXml(const QByteArray &entries)
{
    static const QByteArray padding = [] {
        QByteArray out;
        out.reserve(qsizetype(kPaddingEntries) * 80);
        for (int i = 0; i < kPaddingEntries; ++i)
            out += "<dict><key>n</key><integer>" + QByteArray::number(i) +
                   "</integer><key>s</key><string>entry</string></dict>\n";
        return out;
    }();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>Padding</key><array>\n" +
           padding + "</array>\n" + entries + "</dict>\n</plist>\n";
}

// 134 bytes whose shared children expand to 3.1 million nodes: refused by the parser.
QByteArray sharedChildrenBomb()
{
    QFile file(QStringLiteral(KORVANE_TESTS_DIR "/fuzz/crashes/plist/shared-children-3m-nodes"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray kInfoEntries = "<key>CFBundleDisplayName</key><string>Slow Reader</string>\n"
                                "<key>CFBundleIdentifier</key><string>com.example.slow</string>\n";
const QByteArray kAgentEntries = "<key>StartCalendarInterval</key><dict><key>Hour</key>"
                                 "<integer>21</integer><key>Minute</key><integer>7</integer>"
                                 "</dict>\n";

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 120000);
}

// A heartbeat on the GUI thread: counts the event loop's turns.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_beats; });
        m_timer.start();
    }
    [[nodiscard]] int beats() const { return m_beats; }

private:
    QTimer m_timer;
    int m_beats = 0;
};

} // namespace

class TestOutsidePlistReads : public QObject
{
    Q_OBJECT

private slots:
    // Each entry point handed a slow plist: the call returns before the answer, the event loop
    // turns until the answer arrives, and the answer is right.
    void slowPlistKeepsTheWindowAnswering_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("bomb");
        for (const char *entry :
             {"inspect", "inspectLeftoversOnly", "inspectDropped", "trashChanged", "schedule"}) {
            QTest::addRow("%s, large XML read", entry) << QString::fromLatin1(entry) << false;
            QTest::addRow("%s, shared-children bomb refused", entry)
                << QString::fromLatin1(entry) << true;
        }
    }

    void slowPlistKeepsTheWindowAnswering()
    {
        QFETCH(QString, entry);
        QFETCH(bool, bomb);
        const QByteArray bombBytes = sharedChildrenBomb();
        QVERIFY(!bombBytes.isEmpty());
        TempHome home;
        const QByteArray decoy = "beside the read file, never touched";
        const QString decoyFile = home.write("Decoy/Info.plist", decoy);

        const QString bundle = home.file("Downloads/Slow.app");
        if (entry != "schedule")
            home.write(entry == "trashChanged" ? "Trash/Slow.app/Contents/Info.plist"
                                               : "Downloads/Slow.app/Contents/Info.plist",
                       bomb ? bombBytes : slowXml(kInfoEntries));

        UninstallerModel uninstaller;
        uninstaller.setSources({}, {});
        SentinelModel sentinel;
        ScheduleModel schedule;
        std::function<bool()> arrived;
        std::function<void()> check;
        const auto checkApp = [bomb](const InstalledApp &app) {
            QCOMPARE(app.name, bomb ? QStringLiteral("Slow") : QStringLiteral("Slow Reader"));
            QCOMPARE(app.bundleIDText(), bomb ? QString() : QStringLiteral("com.example.slow"));
        };

        Heartbeat heartbeat;
        int beatsAtAnswer = -1;

        if (entry.startsWith("inspect")) {
            QObject::connect(&uninstaller, &UninstallerModel::selectedAppIDChanged, &uninstaller,
                             [&] { beatsAtAnswer = heartbeat.beats(); });
            if (entry == "inspect")
                uninstaller.inspect(QUrl::fromLocalFile(bundle));
            else if (entry == "inspectLeftoversOnly")
                uninstaller.inspectLeftoversOnly(QUrl::fromLocalFile(bundle));
            else
                uninstaller.inspectDropped({QUrl::fromLocalFile(bundle + "/")});
            arrived = [&] { return uninstaller.selectedApp().has_value(); };
            check = [&] {
                checkApp(*uninstaller.selectedApp());
                QCOMPARE(uninstaller.apps().size(), 1);
                QCOMPARE(uninstaller.includeApp(), entry != "inspectLeftoversOnly");
                QVERIFY(!uninstaller.isBusy());
            };
        } else if (entry == "trashChanged") {
            sentinel.setTrashFolder(home.file("Trash"));
            QObject::connect(&sentinel, &SentinelModel::trashedAppsChanged, &sentinel,
                             [&] { beatsAtAnswer = heartbeat.beats(); });
            (void)sentinel.trashChanged();
            arrived = [&] { return !sentinel.trashedApps().isEmpty(); };
            check = [&] {
                QCOMPARE(sentinel.trashedApps().size(), 1);
                checkApp(sentinel.trashedApps().first());
            };
        } else {
            home.write("Library/LaunchAgents/" + ScheduleModel::label() + ".plist",
                       bomb ? bombBytes : slowXml(kAgentEntries));
            QObject::connect(&schedule, &ScheduleModel::isInstalledChanged, &schedule,
                             [&] { beatsAtAnswer = heartbeat.beats(); });
            schedule.load();
            arrived = [&] { return schedule.isInstalled(); };
            check = [&] {
                // A refused file leaves the fields as they were.
                QCOMPARE(schedule.hour(), bomb ? 9 : 21);
                QCOMPARE(schedule.minute(), bomb ? 0 : 7);
            };
        }
        // The parser refuses the bomb in a moment, so its answer may be there at once; the
        // large file takes long enough to show where it is read.
        if (!bomb) {
            // Returned before the answer: nothing of it has arrived yet.
            QVERIFY(!arrived());
            QCOMPARE(beatsAtAnswer, -1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(arrived(), 120000);
        if (!bomb) {
            // The event loop turned while the file was read.
            QVERIFY2(beatsAtAnswer > 0, qPrintable(QString::number(beatsAtAnswer)));
        }
        check();
        QCOMPARE(TempHome::readNative(QFile::encodeName(decoyFile)), decoy);
    }

    // A newer inspection wins over an older one still reading: only the newer app is listed
    // and selected.
    void laterInspectionWins()
    {
        TempHome home;
        home.write("Downloads/Slow.app/Contents/Info.plist", slowXml(kInfoEntries));
        home.write("Downloads/Quick.app/Contents/Info.plist",
                   Plist::toXml(QVariantMap{{"CFBundleIdentifier", "com.example.quick"}}));
        UninstallerModel model;
        model.setSources({}, {});
        const BusyRecord busy(model);
        const QFuture<void> slow =
            model.inspectBundles({QUrl::fromLocalFile(home.file("Downloads/Slow.app"))});
        const QFuture<void> quick =
            model.inspectBundles({QUrl::fromLocalFile(home.file("Downloads/Quick.app"))});
        QVERIFY(waitFor(quick));
        QVERIFY(waitFor(slow));
        QCOMPARE(model.apps().size(), 1);
        QCOMPARE(model.apps().first().bundleIDText(), QStringLiteral("com.example.quick"));
        QCOMPARE(model.selectedAppIDText(), home.file("Downloads/Quick.app"));
        QVERIFY(busy.wentBusy());
        QVERIFY(!model.isBusy());
    }

    // The icons the screens ask for while drawing are those read with the list, on the pool:
    // asking never reads an Info.plist again, even one replaced by a bomb since.
    void iconsAreThoseReadWithTheList_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("Trash watch") << "sentinel";
        QTest::newRow("thinning") << "lipo";
    }

    void iconsAreThoseReadWithTheList()
    {
        QFETCH(QString, model);
        TempHome home;
        const QString relative = model == "sentinel" ? "Trash/Iconic.app" : "Apps/Iconic.app";
        home.write(relative + "/Contents/Info.plist",
                   Plist::toXml(QVariantMap{{"CFBundleIconFile", "Iconic"},
                                            {"CFBundleExecutable", "Main"}}));
        home.write(relative + "/Contents/MacOS/Main", "binary");
        const QString icon = home.write(relative + "/Contents/Resources/Iconic.icns", "i");
        const QString expected = QUrl::fromLocalFile(icon).toString();
        const QString bundle = home.file(relative);

        SentinelModel sentinel;
        LipoModel lipo;
        std::function<QString()> asked;
        if (model == "sentinel") {
            sentinel.setTrashFolder(home.file("Trash"));
            QVERIFY(waitFor(sentinel.trashChanged()));
            QCOMPARE(sentinel.trashedApps().size(), 1);
            const QString id = sentinel.trashedApps().first().id();
            asked = [&sentinel, id] { return sentinel.iconSource(id); };
        } else {
            LipoModel::System system;
            system.apps = [bundle] {
                return QList<InstalledApp>{InstalledApp::fromBundle(bundle)};
            };
            system.query = [](const QString &command) -> QString {
                return command.startsWith("lipo -archs") ? "x86_64 arm64"
                                                         : "architecture x86_64\nsize 100\n";
            };
            lipo.setSystem(system);
            QVERIFY(waitFor(lipo.scan()));
            QCOMPARE(lipo.fatApps().size(), 1);
            asked = [&lipo, bundle] { return lipo.iconSource(bundle); };
        }
        QCOMPARE(asked(), expected);
        home.write(relative + "/Contents/Info.plist", sharedChildrenBomb());
        QCOMPARE(asked(), expected);
    }
};

QTEST_GUILESS_MAIN(TestOutsidePlistReads)
#include "tst_OutsidePlistReads.moc"
