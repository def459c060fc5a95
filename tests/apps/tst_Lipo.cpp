#include "Lipo.h"
#include "LipoModel.h"
#include "Plist.h"
#include "TempHome.h"

#include <QFile>
#include <QtTest>

namespace {

QString fixture(const char *name)
{
    QFile file(QStringLiteral(KORVANE_FIXTURES_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

InstalledApp makeApp(const TempHome &home, const QString &relative, const QString &id,
                     const QString &executable = "Main", int languages = 0)
{
    QVariantMap info{{"CFBundleExecutable", executable}};
    if (!id.isEmpty())
        info["CFBundleIdentifier"] = id;
    home.write(relative + "/Contents/Info.plist", Plist::toXml(info));
    home.write(relative + "/Contents/MacOS/" + executable, "binary");
    for (int i = 0; i < languages; ++i)
        home.mkdir(relative + QString("/Contents/Resources/l%1.lproj").arg(i));
    home.write(relative + "/Contents/Resources/icon.icns", "i");
    return InstalledApp::fromBundle(home.file(relative));
}

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

} // namespace

class TestLipo : public QObject
{
    Q_OBJECT

private slots:
    void foreignBytes_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("x86_64 and arm64")
            << fixture("lipo-detailed-info-universal.txt") << qint64(5123456);
        QTest::newRow("arm64e counts")
            << "architecture arm64e\n size 100\narchitecture x86_64\n size 20\n"
            << qint64(120);
        QTest::newRow("size before architecture") << "size 7\narchitecture arm64\nsize 100\n"
                                                  << qint64(7);
        QTest::newRow("non-numeric size")
            << "architecture i386\nsize lots\narchitecture x86_64h\nsize 3\n"
            << qint64(3);
        QTest::newRow("nothing") << "" << qint64(0);
        QTest::newRow("slices whose sum no count holds")
            << "architecture i386\nsize 9000000000000000000\narchitecture x86_64\n"
               "size 9000000000000000000\narchitecture ppc\nsize 5\n"
            << qint64(9000000000000000005);
        QTest::newRow("negative size") << "architecture x86_64\nsize -40\nsize 2\n" << qint64(2);
    }

    void foreignBytes()
    {
        QFETCH(QString, output);
        QFETCH(qint64, bytes);
        QCOMPARE(Lipo::parseForeignBytes(output), bytes);
    }

    void archs()
    {
        QCOMPARE(Lipo::parseArchs("x86_64 arm64\n"), QStringList({"x86_64", "arm64"}));
        QCOMPARE(Lipo::parseArchs("arm64\n"), QStringList({"arm64"}));
        QVERIFY(Lipo::parseArchs("").isEmpty());
    }

    void keepList()
    {
        QStringList keep = Lipo::keepList({"pt-BR", "zh-Hans", "en-US", "pt-PT"});
        keep.sort();
        QStringList expected = {"en", "Base", "en_US", "en-US", "pt", "zh"};
        expected.sort();
        QCOMPARE(keep, expected);
    }

    void scriptText()
    {
        const QString script =
            Lipo::thinningScript("/Applications/Bob's Tool.app", true, {"en", "Base", "pt"});
        QCOMPARE(script,
                 QString("set -e\n"
                         "setopt nonomatch 2>/dev/null || true\n"
                         "APP='/Applications/Bob'\\''s Tool.app'\n"
                         "find \"$APP\" -type f \\( -perm -u+x -o -name '*.dylib' \\) | while IFS= "
                         "read -r f; do\n"
                         "  a=$(lipo -archs \"$f\" 2>/dev/null || true)\n"
                         "  case \"$a\" in *' '*) lipo -thin arm64 \"$f\" -output \"$f.thin\" && "
                         "mv -f \"$f.thin\" \"$f\";; esac\n"
                         "done\n"
                         "for d in \"$APP\"/Contents/Resources/*.lproj; do n=$(basename \"$d\" "
                         ".lproj); keep=0; for k in 'en' 'Base' 'pt'; do [ \"$n\" = \"$k\" ] && "
                         "keep=1; done; [ $keep -eq 0 ] && rm -rf \"$d\"; done; true\n"
                         "sig=$(codesign --force --deep --sign - \"$APP\" 2>&1) || { printf "
                         "'%s\\n' \"$sig\" | tail -1; exit 1; }\n"
                         "printf '%s\\n' \"$sig\" | tail -1\n"));
        QVERIFY(!Lipo::thinningScript("/A.app", false, {"en"}).contains(".lproj"));
        QCOMPARE(
            Lipo::archsCommand("/Applications/Bob's.app/Contents/MacOS/Bob"),
            QString("lipo -archs '/Applications/Bob'\\''s.app/Contents/MacOS/Bob' 2>/dev/null"));
    }

    void scriptFailsWhenSigningFails()
    {
        // Stand-in tools: nothing to thin, and a codesign that refuses.
        TempHome home;
        home.installScript("lipo", "#!/bin/sh\nexit 1\n");
        home.installScript("codesign", "#!/bin/sh\necho 'resource fork not allowed' >&2\nexit 1\n");
        home.mkdir("Tool.app/Contents/MacOS");
        const ShellResult failed =
            runShellBlocking(Lipo::thinningScript(home.file("Tool.app"), false, {"en"}));
        QCOMPARE(failed.status, 1);
        QVERIFY(failed.output.contains("resource fork not allowed"));
        home.installScript("codesign", "#!/bin/sh\necho 'replacing existing signature'\n");
        const ShellResult signedOk =
            runShellBlocking(Lipo::thinningScript(home.file("Tool.app"), false, {"en"}));
        QCOMPARE(signedOk.status, 0);
        QCOMPARE(signedOk.output.trimmed(), QString("replacing existing signature"));

        // Pruning through the real shell: no language folders is no error; the kept ones
        // stay and the others go.
        QCOMPARE(runShellBlocking(Lipo::thinningScript(home.file("Tool.app"), true, {"en", "pt"}))
                     .status,
                 0);
        for (const char *folder : {"en", "pt", "pt-BR", "English"})
            home.mkdir(QString("Tool.app/Contents/Resources/%1.lproj").arg(folder));
        QCOMPARE(runShellBlocking(Lipo::thinningScript(home.file("Tool.app"), true, {"en", "pt"}))
                     .status,
                 0);
        QVERIFY(QFile::exists(home.file("Tool.app/Contents/Resources/en.lproj")));
        QVERIFY(QFile::exists(home.file("Tool.app/Contents/Resources/pt.lproj")));
        QVERIFY(!QFile::exists(home.file("Tool.app/Contents/Resources/pt-BR.lproj")));
        QVERIFY(!QFile::exists(home.file("Tool.app/Contents/Resources/English.lproj")));
    }

    void findsUniversalApps()
    {
        TempHome home;
        const InstalledApp big = makeApp(home, "A/Big.app", "org.big", "Big", 3);
        const InstalledApp small = makeApp(home, "A/Small.app", {}, "Small");
        const InstalledApp thin = makeApp(home, "A/Thin.app", "org.thin");
        const InstalledApp apple = makeApp(home, "A/Apple.app", "com.apple.tool");
        const InstalledApp noExe = InstalledApp::fromBundle(home.mkdir("A/NoExe.app"));
        QStringList asked;
        const auto run = [&](const QString &command) -> QString {
            asked << command;
            if (command.contains("Thin.app"))
                return command.startsWith("lipo -archs") ? "arm64\n" : "";
            if (command.startsWith("lipo -archs"))
                return "x86_64 arm64\n";
            if (command.contains("Big.app"))
                return "architecture x86_64\nsize 900\narchitecture arm64\nsize 1\n";
            return "architecture x86_64\nsize 10\n";
        };
        const QList<FatApp> fat = Lipo::findFatApps({small, thin, apple, noExe, big}, run);
        QCOMPARE(fat.size(), 2);
        QCOMPARE(fat.at(0).app, big);
        QCOMPARE(fat.at(0).foreignBytes, 900);
        QCOMPARE(fat.at(0).lprojCount, 3);
        QCOMPARE(fat.at(0).detail(), "x86_64 + arm64  ·  3 languages  ·  " + big.path());
        QCOMPARE(fat.at(1).app, small);
        for (const QString &command : asked)
            QVERIFY(!command.contains("Apple.app") && !command.contains("NoExe.app"));
    }

    // A scan that lists no app says why: no app to ask, lipo unable to read any, or none
    // universal. Only the last is a count of 0.
    void aScanWithoutUniversalAppsSaysWhy_data()
    {
        QTest::addColumn<QStringList>("answering"); // apps lipo answers for
        QTest::addColumn<int>("apps");
        QTest::addColumn<bool>("couldInspect");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("status");
        QTest::newRow("all measured") << QStringList{"One", "Two"} << 2 << true
                                      << "None of the 2 apps inspected holds code for more than "
                                         "one architecture."
                                      << "0 universal apps · 0 bytes of foreign slices in main "
                                         "executables";
        QTest::newRow("some unknown") << QStringList{"One"} << 2 << true
                                      << "None of the 1 app inspected holds code for more than "
                                         "one architecture."
                                      << "0 universal apps · 0 bytes of foreign slices in main "
                                         "executables";
        QTest::newRow("none measured")
            << QStringList{} << 2 << false
            << "lipo could not read any of the 2 apps found, so whether any is universal can't "
               "be told on this system."
            << "Not checked: lipo could not read any app here";
        QTest::newRow("zero items") << QStringList{} << 0 << true
                                    << "No apps to inspect were found in the application folders."
                                    << "0 universal apps · 0 bytes of foreign slices in main "
                                       "executables";
    }
    void aScanWithoutUniversalAppsSaysWhy()
    {
        QFETCH(QStringList, answering);
        QFETCH(int, apps);
        TempHome home;
        QList<InstalledApp> installed;
        for (const char *name : {"One", "Two"}) {
            if (installed.size() < apps)
                installed << makeApp(home, QString("A/%1.app").arg(name),
                                     QString("org.%1").arg(name));
        }
        LipoModel model;
        LipoModel::System system;
        system.apps = [installed] { return installed; };
        system.query = [answering](const QString &command) -> QString {
            for (const QString &name : answering) {
                if (command.startsWith("lipo -archs") && command.contains(name + ".app"))
                    return "arm64\n";
            }
            return QString();
        };
        model.setSystem(system);
        QVERIFY(waitFor(model.scan()));
        QVERIFY(model.fatApps().isEmpty());
        QTEST(model.couldInspect(), "couldInspect");
        QTEST(model.emptyNote(), "note");
        QTEST(model.status(), "status");
    }

    void thinsTheTickedApps()
    {
        TempHome home;
        const InstalledApp one = makeApp(home, "A/One.app", "org.one");
        const InstalledApp two = makeApp(home, "A/Two.app", "org.two");
        const InstalledApp three = makeApp(home, "A/Three.app", "org.three");
        QStringList scripts;
        QList<bool> asAdmin;
        LipoModel model;
        LipoModel::System system;
        system.apps = [=] { return QList<InstalledApp>{one, two, three}; };
        system.query = [](const QString &command) -> QString {
            return command.startsWith("lipo -archs") ? "x86_64 arm64"
                                                     : "architecture x86_64\nsize 100\n";
        };
        system.runScript = [&](const QString &script, bool admin) {
            scripts << script;
            asAdmin << admin;
            if (script.contains("Two.app"))
                return QtFuture::makeReadyFuture(ShellResult{-128, "User canceled. (-128)"});
            return QtFuture::makeReadyFuture(ShellResult{0, "a\nb\nc\nd\n"});
        };
        system.isWritable = [](const QString &path) { return !path.contains("Three"); };
        system.preferredLanguages = [] { return QStringList{"fr-CA"}; };
        model.setSystem(system);
        QVERIFY(waitFor(model.scan()));
        QCOMPARE(model.fatApps().size(), 3);
        QCOMPARE(model.status(),
                 QString("3 universal apps · 300 bytes of foreign slices in main executables"));

        model.setTicked(one.path(), true);
        model.setTicked(two.path(), true);
        model.setTicked(three.path(), true);
        QCOMPARE(model.selectedSavings(), 300);
        model.setPruneLanguages(true);
        QVERIFY(waitFor(model.thinSelected()));
        QCOMPARE(scripts.size(), 3);
        QCOMPARE(asAdmin, QList<bool>({false, false, true}));
        QVERIFY(scripts.first().contains("'fr'"));
        QCOMPARE(model.status(), QString("Done. Thinned 2 apps."));
        QCOMPARE(model.fatApps().size(), 1);
        QCOMPARE(model.fatApps().first().app, two);
        QVERIFY(model.selected().isEmpty());
        QVERIFY(model.log().contains("failed (-128)"));
        QCOMPARE(model.log().first(), "thinning One");
        QVERIFY(!model.isBusy());

        // A new scan clears every tick.
        model.setTicked(two.path(), true);
        QVERIFY(waitFor(model.scan()));
        QVERIFY(model.selected().isEmpty());
    }

    void thinningNeedsMacOSHere()
    {
        TempHome home;
        const InstalledApp one = makeApp(home, "A/One.app", "org.one");
        LipoModel model;
        LipoModel::System system;
        system.apps = [=] { return QList<InstalledApp>{one}; };
        system.query = [](const QString &command) -> QString {
            return command.startsWith("lipo -archs") ? "x86_64 arm64" : "";
        };
        model.setSystem(system);
        QVERIFY(waitFor(model.scan()));
        model.setTicked(one.path(), true);
        QVERIFY(waitFor(model.thinSelected()));
        QVERIFY(model.status().startsWith("Thinning needs macOS"));
        QCOMPARE(model.fatApps().size(), 1);
        QVERIFY(!model.isBusy());
    }
};

QTEST_GUILESS_MAIN(TestLipo)
#include "tst_Lipo.moc"
