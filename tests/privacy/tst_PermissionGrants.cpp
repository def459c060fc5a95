#include "PermissionGrants.h"
#include "PrivacyModel.h"
#include "SqlFixture.h"
#include "TempHome.h"

#include <QtTest>

namespace {

void exec(const QString &path, const QByteArray &sql)
{
    QVERIFY(execSql(path, sql));
}

const char *kUserTcc = "Library/Application Support/com.apple.TCC/TCC.db";

// A current database: the grant is in auth_value (0 denied, 1 unknown, 2 allowed, 3 limited).
void makeCurrent(const QString &path, const QByteArray &rows)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    exec(path, "CREATE TABLE access (service TEXT, client TEXT, client_type INTEGER, "
               "auth_value INTEGER, auth_reason INTEGER);" +
                   rows);
}

// An older database: a flag "allowed" where 1 grants.
void makeOlder(const QString &path, const QByteArray &rows)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    exec(path, "CREATE TABLE access (service TEXT, client TEXT, client_type INTEGER, "
               "allowed INTEGER, prompt_count INTEGER);" +
                   rows);
}

QStringList describe(const QList<PermissionGrant> &grants)
{
    QStringList out;
    for (const PermissionGrant &grant : grants)
        out << grant.service + u' ' + grant.client +
                   (grant.allowed ? QStringLiteral(" yes") : QStringLiteral(" no"));
    return out;
}

using Grant = PermissionGrant;

} // namespace

class TestPermissionGrants : public QObject
{
    Q_OBJECT

private slots:
    void granted_data();
    void granted();
    void readsBothColumnConventions();
    void userDatabaseWinsAndMissingTableGivesNothing();
    void labelsAndClients_data();
    void labelsAndClients();
    void grouping();
    void statusText();
    void revokeCommand_data();
    void revokeCommand();
    void revokeFailure_data();
    void revokeFailure();
    void revokeThroughStandInTool();
};

void TestPermissionGrants::granted_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("authValue");
    QTest::addColumn<bool>("allowedColumn");
    QTest::newRow("0") << "0" << false << false;
    // An authorisation value of 1 is "unknown": the app asked and was never allowed.
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("2") << "2" << true << false;
    QTest::newRow("3 limited") << "3" << true << false;
    QTest::newRow("negative") << "-1" << false << false;
    QTest::newRow("text") << "yes" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestPermissionGrants::granted()
{
    QFETCH(QString, value);
    QFETCH(bool, authValue);
    QFETCH(bool, allowedColumn);
    QCOMPARE(PermissionGrants::isGranted(value, PermissionGrants::Column::AuthValue), authValue);
    QCOMPARE(PermissionGrants::isGranted(value, PermissionGrants::Column::Allowed), allowedColumn);
}

void TestPermissionGrants::readsBothColumnConventions()
{
    TempHome home;
    const QString current = home.file("current.db");
    makeCurrent(current,
                "INSERT INTO access VALUES ('kTCCServiceCamera', 'com.zoom.us', 0, 2, 0);"
                "INSERT INTO access VALUES ('kTCCServiceCamera', 'com.denied', 0, 0, 0);"
                "INSERT INTO access VALUES ('kTCCServiceMicrophone', 'com.asked', 0, 1, 0);");
    QCOMPARE(describe(PermissionGrants::read(current)),
             (QStringList{"kTCCServiceCamera com.zoom.us yes", "kTCCServiceCamera com.denied no",
                          "kTCCServiceMicrophone com.asked no"}));

    const QString older = home.file("older.db");
    makeOlder(older, "INSERT INTO access VALUES ('kTCCServiceCamera', 'com.zoom.us', 0, 1, 0);"
                     "INSERT INTO access VALUES ('kTCCServicePhotos', '/usr/bin/tool', 0, 0, 0);");
    QCOMPARE(
        describe(PermissionGrants::read(older)),
        (QStringList{"kTCCServiceCamera com.zoom.us yes", "kTCCServicePhotos /usr/bin/tool no"}));
}

void TestPermissionGrants::userDatabaseWinsAndMissingTableGivesNothing()
{
    TempHome home;
    const QStringList databases = PermissionGrants::databases(home.path(), home.file("system"));
    QCOMPARE(databases.at(0), home.file(kUserTcc));
    QCOMPARE(databases.at(1), home.file(QStringLiteral("system/") + kUserTcc));
    makeCurrent(databases.at(0),
                "INSERT INTO access VALUES ('kTCCServiceCamera', 'com.zoom.us', 0, 0, 0);");
    makeCurrent(databases.at(1),
                "INSERT INTO access VALUES ('kTCCServiceCamera', 'com.zoom.us', 0, 2, 0);"
                "INSERT INTO access VALUES ('kTCCServiceAccessibility', 'com.tool', 0, 2, 0);");
    QCOMPARE(
        describe(PermissionGrants::load(databases)),
        (QStringList{"kTCCServiceCamera com.zoom.us no", "kTCCServiceAccessibility com.tool yes"}));

    // A database without the access table, and one that is no database at all.
    const QString empty = home.file("empty.db");
    exec(empty, "CREATE TABLE other (x TEXT);");
    QVERIFY(PermissionGrants::read(empty).isEmpty());
    QVERIFY(PermissionGrants::read(home.write("junk.db", "not a database")).isEmpty());
    QVERIFY(PermissionGrants::load({home.file("missing.db")}).isEmpty());
}

void TestPermissionGrants::labelsAndClients_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("anchor");
    QTest::newRow("camera") << "kTCCServiceCamera"
                            << "Camera"
                            << "Privacy_Camera";
    QTest::newRow("full disk") << "kTCCServiceSystemPolicyAllFiles"
                               << "Full Disk Access"
                               << "Privacy_AllFiles";
    QTest::newRow("motion has no anchor") << "kTCCServiceMotion"
                                          << "Motion & Fitness"
                                          << "Privacy";
    QTest::newRow("unknown") << "kTCCServiceBluetoothAlways"
                             << "BluetoothAlways"
                             << "Privacy";
}

void TestPermissionGrants::labelsAndClients()
{
    QFETCH(QString, service);
    QFETCH(QString, label);
    QFETCH(QString, anchor);
    QCOMPARE(PermissionGrants::label(service), label);
    QCOMPARE(PrivacyModel::settingsURL(service),
             "x-apple.systempreferences:com.apple.preference.security?" + anchor);
    QCOMPARE(PermissionGrants::clientDisplayName("/usr/sbin/sshd"), QStringLiteral("sshd"));
    QCOMPARE(PermissionGrants::clientDisplayName("com.apple.Terminal"),
             QStringLiteral("com.apple.Terminal"));
}

void TestPermissionGrants::grouping()
{
    const QList<Grant> grants = {
        {"kTCCServiceMicrophone", "com.b", true},
        {"kTCCServiceCamera", "com.zeta", true},
        {"kTCCServiceCamera", "/Applications/Alpha.app/Contents/MacOS/Alpha", true},
        {"kTCCServiceCamera", "com.denied", false},
        {"kTCCServicePhotos", "com.x", false},
    };
    const QList<PrivacyServiceGroup> groups = PrivacyModel::groups(grants);
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups.at(0).service, QStringLiteral("Camera"));
    QCOMPARE(groups.at(0).id(), QStringLiteral("kTCCServiceCamera"));
    // Ordered by display name: a path sorts by its last component ("Alpha").
    QCOMPARE(groups.at(0).grants.at(0).clientName(), QStringLiteral("Alpha"));
    QCOMPARE(groups.at(0).grants.at(1).client, QStringLiteral("com.denied"));
    QCOMPARE(groups.at(1).service, QStringLiteral("Microphone"));
    QCOMPARE(groups.at(2).service, QStringLiteral("Photos"));
    QCOMPARE(groups.at(2).allowedCount(), 0);
}

void TestPermissionGrants::statusText()
{
    const QList<Grant> grants = {{"kTCCServiceCamera", "a", true},
                                 {"kTCCServiceCamera", "b", false},
                                 {"kTCCServiceMicrophone", "c", true}};
    QCOMPARE(PrivacyModel::statusText(true, grants, 2),
             QStringLiteral("2 active grants across 2 permissions."));
    QCOMPARE(PrivacyModel::statusText(false, grants, 2),
             QStringLiteral("Grant Full Disk Access to read and manage app permissions."));
    QCOMPARE(PrivacyModel::statusText(true, {}, 0),
             QStringLiteral("0 active grants across 0 permissions."));
}

void TestPermissionGrants::revokeCommand_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("command");
    QTest::newRow("plain") << "kTCCServiceCamera"
                           << "com.zoom.us"
                           << "tccutil reset Camera 'com.zoom.us' 2>&1";
    QTest::newRow("quote in client") << "kTCCServiceCamera"
                                     << "/Apps/it's.app"
                                     << "tccutil reset Camera '/Apps/it'\\''s.app' 2>&1";
    QTest::newRow("hostile service") << "kTCCService$(touch x)"
                                     << "com.a"
                                     << "";
    QTest::newRow("blank service") << "kTCCServiceCamera All"
                                   << "com.a"
                                   << "";
}

void TestPermissionGrants::revokeCommand()
{
    QFETCH(QString, service);
    QFETCH(QString, client);
    QFETCH(QString, command);
    QCOMPARE(PrivacyModel::revokeCommand({service, client, true}), command);
}

void TestPermissionGrants::revokeFailure_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short, kept whole") << "tccutil: No such bundle identifier \"x\"\n"
                                       << "tccutil: No such bundle identifier \"x\"";
    // 93 characters: the end is kept, from the first whole word within the last 80.
    QTest::newRow("long, cut between words")
        << "tccutil: Failed to reset SystemPolicyAllFiles approval status for "
           "com.example.someverylongapp"
        << "…to reset SystemPolicyAllFiles approval status for com.example.someverylongapp";
    QTest::newRow("lines become one") << "first line\nsecond line"
                                      << "first line second line";
}

void TestPermissionGrants::revokeFailure()
{
    QFETCH(QString, output);
    QFETCH(QString, shown);
    const QString text = PrivacyModel::revokeFailure(output);
    QCOMPARE(text, "Could not revoke it automatically. Open Settings to change it. " + shown);
    QVERIFY(shown.size() <= PrivacyModel::kRevokeOutputLength + 1);
}

void TestPermissionGrants::revokeThroughStandInTool()
{
    TempHome home;
    // tccutil that removes the grant from the fixture database, or refuses "Photos".
    const QString db = home.file(kUserTcc);
    makeCurrent(db, "INSERT INTO access VALUES ('kTCCServiceCamera', 'com.zoom.us', 0, 2, 0);"
                    "INSERT INTO access VALUES ('kTCCServicePhotos', 'com.pics', 0, 2, 0);");
    home.installScript("tccutil", QByteArrayLiteral(R"sh(#!/bin/sh
echo "$@" >> "$HOME/tccutil.log"
if [ "$2" = Photos ]; then echo "tccutil: Failed to reset Photos approval status for $3"; exit 1; fi
sqlite3 "$HOME/Library/Application Support/com.apple.TCC/TCC.db" "DELETE FROM access WHERE client = '$3'"
)sh"));

    PrivacyModel model;
    model.setRoots({home.path(), home.file("system")});
    QFuture<void> load = model.loadPermissions();
    QTRY_VERIFY(load.isFinished());
    QCOMPARE(model.grants().size(), 2);

    QFuture<void> revoke = model.revoke({"kTCCServiceCamera", "com.zoom.us", true});
    QCOMPARE(model.permissionStatus(), QStringLiteral("Revoking Camera for com.zoom.us…"));
    QTRY_VERIFY(revoke.isFinished());
    QCOMPARE(model.grants().size(), 1);
    QCOMPARE(model.permissionStatus(), QStringLiteral("1 active grant across 1 permission."));

    revoke = model.revoke({"kTCCServicePhotos", "com.pics", true});
    QTRY_VERIFY(revoke.isFinished());
    QCOMPARE(model.grants().size(), 1);
    QVERIFY(model.permissionStatus().startsWith(
        QStringLiteral("Could not revoke it automatically. Open Settings to change it. ")));
    QVERIFY(model.permissionStatus().endsWith(QStringLiteral("status for com.pics")));

    // A service name that is no plain identifier never reaches the shell.
    revoke = model.revoke({"kTCCService;touch pwned", "com.pics", true});
    QTRY_VERIFY(revoke.isFinished());
    QVERIFY(model.permissionStatus().startsWith(QStringLiteral("Could not revoke")));
    QFile log(home.file("tccutil.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("reset Camera com.zoom.us\nreset Photos com.pics\n"));
    QVERIFY(!QFileInfo::exists(home.file("pwned")));
}

QTEST_GUILESS_MAIN(TestPermissionGrants)
#include "tst_PermissionGrants.moc"
