#include "InstalledApp.h"
#include "Plist.h"
#include "TempHome.h"

#include <QDir>
#include <QtTest>

namespace {

QVariantMap info(const QString &id, const QString &displayName = {},
                 const QString &version = QStringLiteral("1.0"))
{
    QVariantMap dict;
    if (!id.isEmpty())
        dict["CFBundleIdentifier"] = id;
    if (!displayName.isNull())
        dict["CFBundleDisplayName"] = displayName;
    if (!version.isEmpty())
        dict["CFBundleShortVersionString"] = version;
    return dict;
}

// A bundle folder with its Info.plist in Contents/, binary or XML.
QString makeBundle(const TempHome &home, const QString &relative, const QVariantMap &dict,
                   bool binary = false)
{
    const QByteArray bytes = binary ? Plist::toBinary(dict) : Plist::toXml(dict);
    home.write(relative + "/Contents/Info.plist", bytes);
    return home.file(relative);
}

QStringList namesOf(const QList<InstalledApp> &apps)
{
    QStringList names;
    for (const InstalledApp &app : apps)
        names << app.name;
    names.sort();
    return names;
}

} // namespace

class TestInstalledApp : public QObject
{
    Q_OBJECT

private slots:
    void readsBundles()
    {
        TempHome home;
        const QString xml = makeBundle(home, "A/Foo Pro.app", info("com.vendor.foo", "Foo"));
        const InstalledApp fromXml = InstalledApp::fromBundle(xml);
        QCOMPARE(fromXml.name, QString("Foo"));
        QCOMPARE(fromXml.bundleID, std::optional<QString>("com.vendor.foo"));
        QCOMPARE(fromXml.version, std::optional<QString>("1.0"));
        QCOMPARE(fromXml.id(), xml);

        const QString binary =
            makeBundle(home, "A/Foo Pro 2.app", info("com.vendor.foo2", {}, "2.5"), true);
        const InstalledApp fromBinary = InstalledApp::fromBundle(binary);
        QCOMPARE(fromBinary.name, QString("Foo Pro 2"));
        QCOMPARE(fromBinary.bundleID, std::optional<QString>("com.vendor.foo2"));
        QCOMPARE(fromBinary.version, std::optional<QString>("2.5"));

        // An empty display name is still the display name.
        const InstalledApp blank =
            InstalledApp::fromBundle(makeBundle(home, "A/Blank.app", info("com.x.blank", "")));
        QCOMPARE(blank.name, QString());

        // No Info.plist, a malformed one, a version that isn't text: named after the file.
        home.mkdir("A/Bare.app");
        const InstalledApp bare = InstalledApp::fromBundle(home.file("A/Bare.app"));
        QCOMPARE(bare.name, QString("Bare"));
        QVERIFY(!bare.bundleID && !bare.version);
        home.write("A/Broken.app/Contents/Info.plist", "<plist><dict><key>");
        const InstalledApp broken = InstalledApp::fromBundle(home.file("A/Broken.app"));
        QCOMPARE(broken.name, QString("Broken"));
        QVERIFY(!broken.bundleID);
        QVariantMap numeric = info("com.x.num");
        numeric["CFBundleShortVersionString"] = 3;
        QVERIFY(!InstalledApp::fromBundle(makeBundle(home, "A/Num.app", numeric)).version);

        // Same path, different name: one id, two values.
        InstalledApp renamed = fromXml;
        renamed.name = "Other";
        QCOMPARE(renamed.id(), fromXml.id());
        QVERIFY(!(renamed == fromXml));
    }

    void scansApplicationFolders()
    {
        TempHome home;
        const QString apps = home.file("Applications");
        makeBundle(home, "Applications/Editor.app", info("com.vendor.editor"));
        makeBundle(home, "Applications/Utilities/Console Tool.app", info("com.vendor.console"));
        makeBundle(home, "Applications/Vendor Suite/Suite Writer.app", info("com.vendor.writer"));
        makeBundle(home, "Applications/Vendor Suite/Extras/Deep.app", info("com.vendor.deep"));
        makeBundle(home, "Applications/Suite 2.0/Versioned.app", info("com.vendor.versioned"));
        makeBundle(home, "Applications/Shouting.APP", info("com.vendor.shout"));
        makeBundle(home, "Applications/.Hidden.app", info("com.vendor.hidden"));
        home.write("Applications/readme", "not a folder");
        makeBundle(home, "home/Applications/Personal.app", info("com.vendor.personal"));

        int listed = 0;
        const QList<InstalledApp> found = InstalledApp::scanApplications(
            {apps, apps + "/Utilities", home.file("home/Applications"), home.file("missing")},
            &listed);
        QCOMPARE(listed, 3);
        QCOMPARE(namesOf(found),
                 QStringList({"Console Tool", "Editor", "Personal", "Suite Writer"}));
        // Utilities is reached twice but listed once, at its first place.
        QCOMPARE(found.size(), 4);

        // No home Applications folder: the others still count.
        const QList<InstalledApp> withoutHome =
            InstalledApp::scanApplications({apps, home.file("nowhere/Applications")}, &listed);
        QCOMPARE(listed, 1);
        QCOMPARE(withoutHome.size(), 3);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("bundleFile");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("expected");

        const QString id = "com.vendor.app";
        QTest::newRow("same id") << "Thing.app"
                                 << "" << id << "com.vendor.app" << true;
        QTest::newRow("plist") << "Thing.app"
                               << "" << id << "com.vendor.app.plist" << true;
        QTest::newRow("saved state") << "Thing.app"
                                     << "" << id << "com.vendor.app.savedstate" << true;
        QTest::newRow("dash") << "Thing.app"
                              << "" << id << "com.vendor.app-agent" << true;
        QTest::newRow("underscore") << "Thing.app"
                                    << "" << id << "com.vendor.app_data" << true;
        QTest::newRow("group") << "Thing.app"
                               << "" << id << "group.com.vendor.app" << true;
        QTest::newRow("case") << "Thing.app"
                              << "" << id << "COM.Vendor.App.plist" << true;
        QTest::newRow("longer word") << "Thing.app"
                                     << "" << id << "com.vendor.application" << false;
        QTest::newRow("shorter") << "Thing.app"
                                 << "" << id << "com.vendor.ap" << false;
        QTest::newRow("vendor only") << "Thing.app"
                                     << "" << id << "com.vendor" << false;
        QTest::newRow("apple id ignored") << "Thing.app"
                                          << ""
                                          << "com.apple.safari"
                                          << "com.apple.safari.plist" << false;
        QTest::newRow("short id ignored") << "Thing.app"
                                          << ""
                                          << "a.b.c"
                                          << "a.b.c" << false;
        QTest::newRow("display name") << "Foo Bar.app"
                                      << "Foo Bar"
                                      << ""
                                      << "foo bar" << true;
        QTest::newRow("display name .app") << "Foo Bar.app"
                                           << "Foo Bar"
                                           << ""
                                           << "Foo Bar.app" << true;
        QTest::newRow("file name") << "FooBar.app"
                                   << "Foo Bar"
                                   << ""
                                   << "foobar" << true;
        QTest::newRow("file name .app no") << "FooBar.app"
                                           << "Foo Bar"
                                           << ""
                                           << "foobar.app" << false;
        QTest::newRow("three letters") << "Zed.app"
                                       << ""
                                       << ""
                                       << "zed" << false;
        QTest::newRow("three letters .app") << "Zed.app"
                                            << ""
                                            << ""
                                            << "zed.app" << false;
        QTest::newRow("four visible letters") << "Café.app"
                                              << ""
                                              << ""
                                              << "café" << true;
        QTest::newRow("combining accent counts once") << "Cafe\u0301.app"
                                                      << ""
                                                      << ""
                                                      << "cafe\u0301" << true;
        QTest::newRow("prefix of name no") << "Notes Plus.app"
                                           << ""
                                           << ""
                                           << "notes" << false;
    }

    void matches()
    {
        QFETCH(QString, bundleFile);
        QFETCH(QString, displayName);
        QFETCH(QString, bundleID);
        QFETCH(QString, candidate);
        QFETCH(bool, expected);

        InstalledApp app;
        app.url = QUrl::fromLocalFile("/Applications/" + bundleFile);
        app.name = displayName.isEmpty() ? app.fileBaseName() : displayName;
        if (!bundleID.isEmpty())
            app.bundleID = bundleID;
        QCOMPARE(app.matches(candidate), expected);
    }

    void graphemeLength()
    {
        QCOMPARE(visibleLength("Zed"), 3);
        QCOMPARE(visibleLength("e\u0301te\u0301"), 3);
        QCOMPARE(visibleLength(QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")), 1);
    }
};

QTEST_GUILESS_MAIN(TestInstalledApp)
#include "tst_InstalledApp.moc"
