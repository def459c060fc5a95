#include "PrivacyScanner.h"
#include "Shell.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QtTest>

using namespace PrivacyScanner;

namespace {

const ScanItem *find(const QList<ScanItem> &rows, const QString &title)
{
    for (const ScanItem &row : rows) {
        if (row.title == title)
            return &row;
    }
    return nullptr;
}

QStringList titles(const QList<ScanItem> &rows)
{
    QStringList list;
    for (const ScanItem &row : rows)
        list << row.title;
    return list;
}

} // namespace

class TestPrivacyScanner : public QObject
{
    Q_OBJECT

private slots:
    void catalogues();
    void nothingExists();
    void inventoryOverFixtureHome();
    void siriListsFolderAndDatabaseInside();
    void adminCommandQuotesThePath();
};

void TestPrivacyScanner::catalogues()
{
    const Roots roots{QStringLiteral("/Users/me"), QString()};
    const QList<Source> inventory = sources(roots);
    QCOMPARE(inventory.size(), 13);
    QCOMPARE(inventory.at(1).path, QStringLiteral("/private/var/db/locationd/clients.plist"));
    QCOMPARE(inventory.at(12).path,
             QStringLiteral("/Users/me/Library/Caches/com.apple.QuickLook.thumbnailcache"));
    const QList<Source> siri = siriAISources(roots);
    QCOMPARE(siri.size(), 9);
    for (const Source &source : siri) {
        QVERIFY(source.path.startsWith(QStringLiteral("/Users/me/Library/")));
        QVERIFY(!source.admin && !source.informationalOnly);
    }
}

void TestPrivacyScanner::nothingExists()
{
    TempHome home;
    const Roots roots{home.path(), home.file("system")};
    QVERIFY(items(sources(roots)).isEmpty());
    QVERIFY(items(siriAISources(roots)).isEmpty());
}

void TestPrivacyScanner::inventoryOverFixtureHome()
{
    TempHome home;
    const Roots roots{home.path(), home.file("system")};
    home.write("Library/Caches/com.apple.routined/cache.db", QByteArray(5000, 'x'));
    home.write("Library/Caches/com.apple.ap.adprivacyd/a", "ad");
    home.write("Library/Logs/DiagnosticReports/App-2026.ips", "crash");
    home.write("system/private/var/db/locationd/clients.plist", "<plist/>");
    home.write("system/Library/Logs/DiagnosticReports/kernel.panic", "panic");
    home.write("Library/Application Support/Knowledge/knowledgeC.db", "db");
    home.mkdir("Library/Saved Application State");

    const QList<ScanItem> rows = items(sources(roots));
    QCOMPARE(titles(rows),
             (QStringList{"Significant Locations & routine learning", "Location client list",
                          "Apple advertising attribution", "Diagnostic & crash reports",
                          "System diagnostic reports", "Device activity database (knowledgeC)",
                          "Saved application state"}));

    const ScanItem *routine = find(rows, "Significant Locations & routine learning");
    QCOMPARE(routine->id, home.file("Library/Caches/com.apple.routined"));
    QCOMPARE(routine->group, QStringLiteral("Location"));
    QCOMPARE(routine->action, ScanItem::Action::Trash);
    QCOMPARE(routine->risk, ScanItem::Risk::Caution);
    QVERIFY(routine->bytes >= 5000);
    QCOMPARE(routine->subtitle,
             onThisSystem("A history of the places you visit often and when. Your Mac uses it "
                          "for predictions. Clearing this resets Significant Locations.",
                          "A history of the places you visit often and when, used for "
                          "predictions. Clearing this resets Significant Locations.") +
                 QStringLiteral("  ·  "
                                "~/Library/Caches/com.apple.routined"));

    // Admin and view only: no removal at all, both endings in that order.
    const ScanItem *clients = find(rows, "Location client list");
    QCOMPARE(clients->action, ScanItem::Action::None);
    QVERIFY(clients->command.isEmpty());
    QVERIFY(clients->subtitle.endsWith(QStringLiteral("  ·  admin  ·  view only")));

    const ScanItem *system = find(rows, "System diagnostic reports");
    QCOMPARE(system->action, ScanItem::Action::Admin);
    QCOMPARE(system->command, removeTreeCommand(system->id));
    QCOMPARE(system->risk, ScanItem::Risk::Caution);
    QVERIFY(!system->isSafePick());

    const ScanItem *knowledge = find(rows, "Device activity database (knowledgeC)");
    QCOMPARE(knowledge->action, ScanItem::Action::None);
    QVERIFY(knowledge->subtitle.endsWith(QStringLiteral("  ·  view only")));

    // The rows ticked after a scan: safe and removable.
    QStringList picks;
    for (const ScanItem &row : rows) {
        if (row.isSafePick())
            picks << row.title;
    }
    QCOMPARE(picks, (QStringList{"Apple advertising attribution", "Diagnostic & crash reports",
                                 "Saved application state"}));
}

void TestPrivacyScanner::siriListsFolderAndDatabaseInside()
{
    TempHome home;
    const Roots roots{home.path(), QString()};
    home.write("Library/Assistant/SiriAnalytics.db", QByteArray(8192, 's'));
    home.mkdir("Library/Caches/com.apple.assistant.assistantd");

    const QList<ScanItem> rows = items(siriAISources(roots));
    QCOMPARE(titles(rows),
             (QStringList{"Siri learned data", "Siri analytics", "Dictation & speech cache"}));
    QVERIFY(rows.at(0).bytes >= rows.at(1).bytes);
    QCOMPARE(rows.at(2).subtitle,
             QStringLiteral("Cached data from Siri and dictation.  ·  "
                            "~/Library/Caches/com.apple.assistant.assistantd"));
    QCOMPARE(rows.at(0).risk, ScanItem::Risk::Caution);
    QCOMPARE(rows.at(1).risk, ScanItem::Risk::Safe);
    for (const ScanItem &row : rows)
        QCOMPARE(row.action, ScanItem::Action::Trash);
}

void TestPrivacyScanner::adminCommandQuotesThePath()
{
    Source source;
    source.title = QStringLiteral("Odd");
    source.path = QStringLiteral("/Library/it's; rm -rf ~");
    source.admin = true;
    const ScanItem row = item(source, 0);
    QCOMPARE(row.action, ScanItem::Action::Admin);
    QCOMPARE(row.command, QStringLiteral("rm -rf --one-file-system --preserve-root=all -- "
                                               "'/Library/it'\\''s; rm -rf ~'"));
}

QTEST_GUILESS_MAIN(TestPrivacyScanner)
#include "tst_PrivacyScanner.moc"
