#include "DeviceModel.h"
#include "BackupLaunch.h"
#include "DeviceNames.h"
#include "DeviceSorting.h"
#include "DeviceToolOutput.h"
#include "DeviceTools.h"
#include "InstalledAppsOutput.h"

#include <QtTest>

// The device model's records and pure helpers: name tables, folder-safe names, stamps, sort
// orders, raw values, and what the phone tools print read into records.
class TestDeviceHelpers : public QObject
{
    Q_OBJECT

private slots:
    void domainDisplayName_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");

        QTest::newRow("table before prefixes")
            << "AppDomainGroup-group.net.whatsapp.WhatsApp.shared"
            << "WhatsApp" << true;
        QTest::newRow("first matching row wins") << "AppDomain-com.facebook.Messenger.pinterest"
                                                 << "Messenger" << true;
        QTest::newRow("fragment anywhere, any case") << "AppDomain-com.Pinterest.app"
                                                     << "Pinterest" << true;
        QTest::newRow("fragment as a plain substring") << "HomeDomain-com.spotify.client.widget"
                                                       << "Spotify" << true;
        QTest::newRow("AppDomain-") << "AppDomain-org.example.notes"
                                    << "org.example.notes" << false;
        QTest::newRow("AppDomainGroup-group.") << "AppDomainGroup-group.org.example.shared"
                                               << "org.example.shared" << false;
        QTest::newRow("AppDomainGroup- without group.") << "AppDomainGroup-org.example.shared"
                                                        << "org.example.shared" << false;
        QTest::newRow("AppDomainPlugin-") << "AppDomainPlugin-org.example.widget"
                                          << "org.example.widget" << false;
        QTest::newRow("SysContainerDomain-") << "SysContainerDomain-com.apple.x"
                                             << "com.apple.x" << false;
        QTest::newRow("SysSharedContainerDomain-") << "SysSharedContainerDomain-systemgroup.y"
                                                   << "systemgroup.y" << false;
        QTest::newRow("HomeDomain unchanged") << "HomeDomain"
                                              << "HomeDomain" << false;
        QTest::newRow("CameraRollDomain unchanged") << "CameraRollDomain"
                                                    << "CameraRollDomain" << false;
        QTest::newRow("prefix in lower case is no prefix")
            << "appdomaingroup-group.org.example"
            << "appdomaingroup-group.org.example" << false;
        QTest::newRow("lower-case prefix, but a fragment") << "appdomain-com.google.maps"
                                                           << "Google Maps" << true;
        QTest::newRow("empty") << ""
                               << "" << false;
    }

    void domainDisplayName()
    {
        QFETCH(QString, domain);
        QFETCH(QString, name);
        QFETCH(bool, known);
        QCOMPARE(DeviceNames::domainDisplayName(domain), name);
        QCOMPARE(DeviceNames::isKnownAppDomain(domain), known);
    }

    void marketingName_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("name");

        QTest::newRow("iPhone16,2") << "iPhone16,2"
                                    << "iPhone 15 Pro Max";
        QTest::newRow("iPhone14,5") << "iPhone14,5"
                                    << "iPhone 14";
        QTest::newRow("iPad13,16 is not iPad13,1") << "iPad13,16"
                                                   << "iPad Air (5th gen)";
        QTest::newRow("iPad13,1") << "iPad13,1"
                                  << "iPad Air (4th gen)";
        QTest::newRow("Apple TV") << "AppleTV6,2"
                                  << "Apple TV 4K";
        QTest::newRow("unknown type unchanged") << "iPhone99,9"
                                                << "iPhone99,9";
        QTest::newRow("other letter case unchanged") << "iphone16,2"
                                                     << "iphone16,2";
        QTest::newRow("empty") << ""
                               << "";
    }

    void marketingName()
    {
        QFETCH(QString, product);
        QFETCH(QString, name);
        QCOMPARE(DeviceNames::marketingName(product), name);
    }

    void folderSafeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");

        QTest::newRow("apostrophe and blank") << "Anna's iPhone"
                                              << "Anna-s-iPhone";
        QTest::newRow("parentheses") << "iPad (2)"
                                     << "iPad-2-";
        QTest::newRow("both") << "Anna's iPhone (2)"
                              << "Anna-s-iPhone-2-";
        QTest::newRow("three blanks leave two hyphens") << "A   B"
                                                        << "A--B";
        QTest::newRow("accents and digits kept") << "Zoé 15 Pro"
                                                 << "Zoé-15-Pro";
        QTest::newRow("other scripts kept") << "Телефон 手机"
                                            << "Телефон-手机";
        QTest::newRow("combining mark kept")
            << QStringLiteral("Jose\u0301") << QStringLiteral("Jose\u0301");
        QTest::newRow("full stop") << "Mr. X"
                                   << "Mr-X";
        QTest::newRow("emoji only: hyphens only") << "📱📱"
                                                  << "-";
        QTest::newRow("one emoji") << "📱"
                                   << "-";
        QTest::newRow("shell text") << "a'$(rm -rf ~);`x`\nb"
                                    << "a--rm-rf---x-b";
        QTest::newRow("slashes and dots cannot leave the folder") << "../../etc"
                                                                  << "---etc";
        // A name longer than a file name may be: cut by its bytes, after a whole scalar.
        QTest::newRow("269 bytes, cut to 200") << QString(269, u'a') << QString(200, u'a');
        QTest::newRow("two-byte letters cut whole")
            << QString(150, QChar(0xE9)) << QString(100, QChar(0xE9));
        QTest::newRow("three-byte letters cut whole")
            << QString(90, QChar(0x624B)) << QString(66, QChar(0x624B));
        QTest::newRow("four-byte letters cut whole")
            << QString::fromUcs4(std::u32string(60, U'\U00010400').data(), 60)
            << QString::fromUcs4(std::u32string(50, U'\U00010400').data(), 50);
    }

    void folderSafeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(DeviceNames::folderSafeName(name), safe);
        // Every folder made of it is a file name the system takes.
        for (const QString &folder :
             {BackupLaunch::backupFolder(QStringLiteral("/d"), name, DeviceNames::archiveStamp()),
              BackupLaunch::crashLogFolder(QStringLiteral("/d"), name,
                                           DeviceNames::archiveStamp())})
            QVERIFY(QFileInfo(folder).fileName().toUtf8().size() <= 255);
    }

    void sanitizedCharacter()
    {
        QCOMPARE(DeviceNames::sanitizedCharacter(U'A'), QStringLiteral("A"));
        QCOMPARE(DeviceNames::sanitizedCharacter(U'7'), QStringLiteral("7"));
        QCOMPARE(DeviceNames::sanitizedCharacter(U'é'), QStringLiteral("é"));
        QCOMPARE(DeviceNames::sanitizedCharacter(U'🎉'), QStringLiteral("-"));
        for (const char32_t c : {U' ', U'\'', U'.', U'/', U'\n', U'_'})
            QCOMPARE(DeviceNames::sanitizedCharacter(c), QStringLiteral("-"));
    }

    void archiveStamp_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("stamp");

        QTest::newRow("morning") << QDateTime(QDate(2024, 3, 7), QTime(9, 5)) << "2024-03-07_0905";
        QTest::newRow("evening") << QDateTime(QDate(2024, 11, 23), QTime(21, 40))
                                 << "2024-11-23_2140";
        QTest::newRow("midnight") << QDateTime(QDate(999, 1, 1), QTime(0, 0)) << "0999-01-01_0000";
    }

    void archiveStamp()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, stamp);
        QCOMPARE(DeviceNames::archiveStamp(moment), stamp);
    }

    void sortOrdersAreStable()
    {
        QList<DeviceModelDomainSummary> domains = {{"A", 3, 0}, {"B", 5, 0}, {"C", 3, 0}};
        DeviceSorting::sortDomainSummaries(domains);
        QCOMPARE(domains.at(0).domain, QStringLiteral("B"));
        QCOMPARE(domains.at(1).domain, QStringLiteral("A"));
        QCOMPARE(domains.at(2).domain, QStringLiteral("C"));

        QList<DeviceModelThreatFinding> findings(3);
        findings[0].severity = 2;
        findings[0].title = QStringLiteral("low");
        findings[1].severity = 0;
        findings[1].title = QStringLiteral("high");
        findings[2].severity = 2;
        findings[2].title = QStringLiteral("low too");
        DeviceSorting::sortThreatFindings(findings);
        QCOMPARE(findings.at(0).title, QStringLiteral("high"));
        QCOMPARE(findings.at(1).title, QStringLiteral("low"));
        QCOMPARE(findings.at(2).title, QStringLiteral("low too"));

        QList<DeviceModelAppEntry> apps = {{"a", "a", "a", 50, false},
                                           {"b", "b", "b", 2, true},
                                           {"c", "c", "c", 9, true},
                                           {"d", "d", "d", 60, false}};
        DeviceSorting::sortAppEntries(apps);
        QStringList order;
        for (const auto &a : apps)
            order << a.id;
        QCOMPARE(order, (QStringList{"c", "b", "d", "a"}));

        QList<DeviceModelAppCacheRow> rows = {
            {"x", "x", "x", 100, 1}, {"y", "y", "y", 100, 7}, {"z", "z", "z", 900, 0}};
        DeviceSorting::sortAppCacheRows(rows);
        order.clear();
        for (const auto &r : rows)
            order << r.id;
        QCOMPARE(order, (QStringList{"z", "y", "x"}));
    }

    void rawValues()
    {
        QCOMPARE(DeviceModel::archiveCategoryFromRaw(QStringLiteral("photos")),
                 DeviceModel::ArchiveCategory::Photos);
        QCOMPARE(DeviceModel::archiveCategoryFromRaw(QStringLiteral("Photos")), std::nullopt);
        QCOMPARE(DeviceModel::archiveCategoryFromRaw(QStringLiteral("whatsapp")),
                 DeviceModel::ArchiveCategory::Whatsapp);
        QCOMPARE(DeviceModel::toRaw(DeviceModel::ArchiveCategory::Safari),
                 QStringLiteral("safari"));
        QCOMPARE(DeviceModel::allArchiveCategories().size(), 9);
        QCOMPARE(DeviceModel::allArchiveCategories().constFirst(),
                 DeviceModel::ArchiveCategory::Photos);
        QCOMPARE(DeviceModel::artifactStateFromRaw(QStringLiteral("hasData")),
                 DeviceModel::ArtifactState::HasData);
        QCOMPARE(DeviceModel::artifactStateFromRaw(QStringLiteral("hasdata")), std::nullopt);
        QCOMPARE(DeviceModel::toRaw(DeviceModel::ArtifactState::Unknown),
                 QStringLiteral("unknown"));
        QCOMPARE(DeviceModelArtifact::kindFromRaw(QStringLiteral("plist")),
                 DeviceModelArtifact::Kind::Plist);
        QCOMPARE(DeviceModelArtifact::kindFromRaw(QStringLiteral("SQLite")), std::nullopt);
        QCOMPARE(DeviceModelArtifact::toRaw(DeviceModelArtifact::Kind::Audio),
                 QStringLiteral("audio"));
    }

    void archiveSelectionFromSetting_data()
    {
        using C = DeviceModel::ArchiveCategory;
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QSet<C>>("selection");

        QTest::newRow("missing") << QVariant() << QSet<C>{};
        QTest::newRow("unknown and repeated texts")
            << QVariant(QStringList{"photos", "selfies", "calls", "photos"})
            << QSet<C>{C::Photos, C::Calls};
        QTest::newRow("a list of variants")
            << QVariant(QVariantList{QStringLiteral("notes")}) << QSet<C>{C::Notes};
        QTest::newRow("a number among the texts")
            << QVariant(QVariantList{QStringLiteral("photos"), 5}) << QSet<C>{};
        // The settings file keeps a list of one as bare text, read back as a string.
        QTest::newRow("a single text") << QVariant(QStringLiteral("photos")) << QSet<C>{C::Photos};
        QTest::newRow("a single unknown text") << QVariant(QStringLiteral("selfies")) << QSet<C>{};
        QTest::newRow("a number") << QVariant(3) << QSet<C>{};
        QTest::newRow("empty list") << QVariant(QStringList{}) << QSet<C>{};
    }

    void archiveSelectionFromSetting()
    {
        using C = DeviceModel::ArchiveCategory;
        QFETCH(QVariant, stored);
        QFETCH(QSet<C>, selection);
        QCOMPARE(DeviceModel::archiveSelectionFromSetting(stored), selection);
    }

    void parseUdids_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("udids");

        const QString a = QStringLiteral("00008110-001A2B3C0E41801E");
        const QString b = QStringLiteral("5d2f7c1e9a0b4c3d8e7f6a5b4c3d2e1f0a9b8c7d");
        QTest::newRow("two") << a + "\n" + b + "\n" << QStringList{a, b};
        QTest::newRow("a line of blanks between") << a + "\n   \n" + b << QStringList{a, b};
        QTest::newRow("blanks and tabs around") << " \t" + a + "\t \n" << QStringList{a};
        QTest::newRow("duplicates kept") << a + "\n" + a << QStringList{a, a};
        QTest::newRow("nothing") << "" << QStringList{};
        QTest::newRow("shell text is no UDID")
            << a + "\n0000'; touch x; echo '\n$(touch x)\n`touch x`\n" + b << QStringList{a, b};
        QTest::newRow("a leading hyphen is no UDID") << "-u\n--help" << QStringList{};
        QTest::newRow("too long") << QString(65, u'a') << QStringList{};
    }

    void parseUdids()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, udids);
        QCOMPARE(DeviceToolOutput::parseUdids(output), udids);
    }

    void deviceFromValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("battery");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<qint64>("capacityTotal");
        QTest::addColumn<qint64>("capacityUsed");
        QTest::addColumn<bool>("freeSpaceRead");
        QTest::addColumn<int>("batteryPercent");

        QTest::newRow("all readable")
            << "Anna's iPhone"
            << "1000"
            << "400"
            << "87"
            << "Anna's iPhone" << qint64(1000) << qint64(600) << true << 87;
        // No free space given is no reading of it: nothing is called used, and the card says
        // the free space was not read.
        QTest::newRow("available empty: free space not read")
            << "X"
            << "1000"
            << ""
            << "+5"
            << "X" << qint64(1000) << qint64(0) << false << 5;
        QTest::newRow("available above capacity: none used")
            << "X"
            << "1000"
            << "1200"
            << ""
            << "X" << qint64(1000) << qint64(0) << true << -1;
        QTest::newRow("locked: everything empty")
            << ""
            << ""
            << ""
            << ""
            << "iOS device" << qint64(0) << qint64(0) << false << -1;
        QTest::newRow("negative readings are no figures")
            << "X"
            << "-12"
            << "-400"
            << "-12"
            << "X" << qint64(0) << qint64(0) << false << -1;
        QTest::newRow("negative free space is not read")
            << "X"
            << "1000"
            << "-400"
            << ""
            << "X" << qint64(1000) << qint64(0) << false << -1;
        QTest::newRow("charge above full") << "X"
                                           << "1000"
                                           << "400"
                                           << "101"
                                           << "X" << qint64(1000) << qint64(600) << true << -1;
        QTest::newRow("not whole numbers") << "X"
                                           << "1e3"
                                           << " 1"
                                           << "87%"
                                           << "X" << qint64(0) << qint64(0) << false << -1;
        QTest::newRow("battery beyond int")
            << "X"
            << "9223372036854775807"
            << "-9223372036854775808"
            << "99999999999"
            << "X" << qint64(9223372036854775807) << qint64(0) << false << -1;
    }

    void deviceFromValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, total);
        QFETCH(QString, available);
        QFETCH(QString, battery);
        DeviceToolOutput::DeviceValues values;
        values.name = name;
        values.totalCapacity = total;
        values.available = available;
        values.battery = battery;
        const DeviceModelDevice device = DeviceToolOutput::deviceFrom(QStringLiteral("u1"), values);
        QTEST(device.name, "expectedName");
        QTEST(device.capacityTotal, "capacityTotal");
        QTEST(device.capacityUsed, "capacityUsed");
        QTEST(device.freeSpaceRead, "freeSpaceRead");
        QTEST(device.batteryPercent, "batteryPercent");
        QCOMPARE(device.udid, QStringLiteral("u1"));
    }

    void pairingValidated_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("paired");

        QTest::newRow("capital SUCCESS")
            << 0 << "SUCCESS: Validated pairing with device 0000" << true;
        QTest::newRow("error without the word")
            << 1 << "ERROR: Device 0000 is not paired with this host" << false;
        QTest::newRow("passcode set")
            << 1 << "ERROR: Could not validate with device 0000 because a passcode is set."
            << false;
        QTest::newRow("tool could not start") << -1 << "" << false;
        QTest::newRow("says success but failed") << 1 << "success? no" << false;
    }

    void pairingValidated()
    {
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(bool, paired);
        QCOMPARE(DeviceToolOutput::pairingValidated({status, output}), paired);
    }

    void valuesAndTails()
    {
        QCOMPARE(DeviceToolOutput::value({0, QStringLiteral("  iPhone15,2 \n")}),
                 QStringLiteral("iPhone15,2"));
        QCOMPARE(DeviceToolOutput::value({255, QStringLiteral("partial")}), QString());

        QStringList forty;
        for (int i = 1; i <= 40; ++i)
            forty << QString::number(i);
        QCOMPARE(DeviceToolOutput::lastLines(forty.join(u'\n'), 6),
                 (QStringList{"35", "36", "37", "38", "39", "40"}));
        QCOMPARE(DeviceToolOutput::lastLines(QStringLiteral("a\n\nb\n\nc\n\n"), 8),
                 (QStringList{"a", "b", "c"}));
    }

    void argumentLists()
    {
        const QString hostile = QStringLiteral("x'; rm -rf ~; echo '$(id)\nmore");
        QCOMPARE(DeviceTools::infoArguments(hostile, QStringLiteral("DeviceName")),
                 (QStringList{"-u", hostile, "-k", "DeviceName"}));
        QCOMPARE(DeviceTools::infoArguments(QStringLiteral("u"), QStringLiteral("k"),
                                            QStringLiteral("com.apple.disk_usage")),
                 (QStringList{"-u", "u", "-q", "com.apple.disk_usage", "-k", "k"}));
        QCOMPARE(DeviceTools::pairArguments(hostile, QStringLiteral("validate")),
                 (QStringList{"-u", hostile, "validate"}));
        QCOMPARE(InstalledAppsOutput::uninstallArguments(hostile, QStringLiteral("a; touch x")),
                 (QStringList{"-u", hostile, "uninstall", "a; touch x"}));
        QCOMPARE(InstalledAppsOutput::listUserArguments(hostile),
                 (QStringList{"-u", hostile, "list", "-o", "list_user"}));
    }

    // One line of the app installer's listing in each layout it has printed.
    void installedAppLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("app"); // id, name, version; empty: no app

        QTest::newRow("current layout")
            << R"(net.whatsapp.WhatsApp, "24.6.77", "WhatsApp")"
            << QStringList{"net.whatsapp.WhatsApp", "WhatsApp", "24.6.77"};
        QTest::newRow("name holding a comma and space")
            << R"(com.example.notes, "2.0", "Notes, lists, more")"
            << QStringList{"com.example.notes", "Notes, lists, more", "2.0"};
        QTest::newRow("header") << "CFBundleIdentifier, CFBundleShortVersionString, "
                                   "CFBundleDisplayName"
                                << QStringList{};
        QTest::newRow("summary") << "Total: 42 apps" << QStringList{};
        QTest::newRow("older layout") << "com.burbn.instagram - Instagram"
                                      << QStringList{"com.burbn.instagram", "Instagram", ""};
        QTest::newRow("words only") << "com.spotify.client Spotify Music"
                                    << QStringList{"com.spotify.client", "Spotify Music", ""};
        QTest::newRow("id alone") << "com.example.bare"
                                  << QStringList{"com.example.bare", "com.example.bare", ""};
        QTest::newRow("only a path has a full stop") << "Installing /tmp/x.ipa" << QStringList{};
        QTest::newRow("no full stop") << "Nothing here" << QStringList{};
    }

    void installedAppLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, app);
        const std::optional<DeviceModel::InstalledApp> parsed =
            InstalledAppsOutput::parseLine(line);
        if (app.isEmpty()) {
            QVERIFY(!parsed);
            return;
        }
        QVERIFY(parsed);
        QCOMPARE((QStringList{parsed->id, parsed->name, parsed->version}), app);
    }

    void installedAppListingSortsByLowerCasedName()
    {
        const QList<DeviceModel::InstalledApp> apps = InstalledAppsOutput::parseListing(
            "CFBundleIdentifier, CFBundleVersion, CFBundleDisplayName\n"
            "com.z.app, \"1\", \"zebra\"\n\n"
            "com.a.app, \"1\", \"Alpha\"\n"
            "com.b.app - beta\n"
            "com.a.second, \"2\", \"alpha\"\n");
        QStringList ids;
        for (const DeviceModel::InstalledApp &app : apps)
            ids << app.id;
        QCOMPARE(ids, (QStringList{"com.a.app", "com.a.second", "com.b.app", "com.z.app"}));
    }

    void removalOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("reason");

        QTest::newRow("complete") << 0 << "Uninstalling 'a.b'\nUninstall: Complete" << true
                                  << "Uninstall: Complete";
        QTest::newRow("error in capitals with status 0")
            << 0 << "Uninstalling 'a.b'\nERROR: Uninstall failed\n\n"
            << false << "ERROR: Uninstall failed";
        QTest::newRow("nothing printed, failed") << 1 << "" << false << "unknown error";
        QTest::newRow("tool missing") << -1 << "" << false << "unknown error";
    }

    void removalOutcome()
    {
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(bool, succeeded);
        QFETCH(QString, reason);
        QCOMPARE(InstalledAppsOutput::removalSucceeded(status, output), succeeded);
        QCOMPARE(InstalledAppsOutput::removalFailureReason(output), reason);
    }
};

QTEST_GUILESS_MAIN(TestDeviceHelpers)
#include "tst_DeviceHelpers.moc"
