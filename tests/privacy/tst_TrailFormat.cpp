#include "TrailFormat.h"

#include <QtTest>

class TestTrailFormat : public QObject
{
    Q_OBJECT

private slots:
    void duration_data();
    void duration();
    void relative_data();
    void relative();
    void titles();
    void shortAppName_data();
    void shortAppName();
    void masksSecrets_data();
    void masksSecrets();
};

void TestTrailFormat::duration_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("30 s") << 30.0 << "0m";
    QTest::newRow("59.9 s") << 59.9 << "0m";
    QTest::newRow("60 s") << 60.0 << "1m";
    QTest::newRow("59 min") << 3599.0 << "59m";
    QTest::newRow("1 h") << 3600.0 << "1h 0m";
    QTest::newRow("1 h 2 m 5 s") << 3725.0 << "1h 2m";
    QTest::newRow("1 h 30 m") << 5400.0 << "1h 30m";
    QTest::newRow("25 h, never days") << 90000.0 << "25h 0m";
}

void TestTrailFormat::duration()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(TrailFormat::formatDuration(seconds), text);
}

void TestTrailFormat::relative_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("now") << qint64(0) << "0 sec. ago";
    QTest::newRow("seconds") << qint64(42) << "42 sec. ago";
    QTest::newRow("minutes") << qint64(5 * 60 + 10) << "5 min. ago";
    QTest::newRow("an hour") << qint64(3600) << "1 hr. ago";
    QTest::newRow("a day") << qint64(86400 + 5) << "1 day ago";
    QTest::newRow("days") << qint64(3 * 86400) << "3 days ago";
    QTest::newRow("weeks") << qint64(15 * 86400) << "2 wk. ago";
    QTest::newRow("months") << qint64(70 * 86400) << "2 mo. ago";
    QTest::newRow("years") << qint64(800 * 86400) << "2 yr. ago";
    QTest::newRow("future") << qint64(-4 * 60) << "in 4 min.";
}

void TestTrailFormat::relative()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    QCOMPARE(TrailFormat::relativeDate(now.addSecs(-secondsAgo), now), text);
    QCOMPARE(TrailFormat::relativeDate(QDateTime(), now), QStringLiteral("-"));
}

void TestTrailFormat::titles()
{
    QCOMPARE(TrailFormat::downloadTitle("https://dl.example.com/a.zip", "Safari"),
             QStringLiteral("dl.example.com"));
    QCOMPARE(TrailFormat::downloadTitle("not an address", "Safari"),
             QStringLiteral("not an address"));
    QCOMPARE(TrailFormat::downloadTitle("", "Mail"), QStringLiteral("Saved by Mail"));
    QCOMPARE(TrailFormat::downloadTitle("", ""), QStringLiteral("Downloaded file"));
    QCOMPARE(TrailFormat::visitTitle("Page", "https://x.example/"), QStringLiteral("Page"));
    QCOMPARE(TrailFormat::visitTitle("", "https://x.example/p?q=1"), QStringLiteral("x.example"));
    QCOMPARE(TrailFormat::visitTitle("", "about:blank"), QStringLiteral("about:blank"));
    QCOMPARE(TrailFormat::fileName("/Users/me/Downloads/Résumé final.pdf"),
             QStringLiteral("Résumé final.pdf"));
}

void TestTrailFormat::shortAppName_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("name");
    QTest::newRow("bundle id") << "com.apple.Safari"
                               << "Safari";
    QTest::newRow("no dot") << "Terminal"
                            << "Terminal";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("two dots") << "Foo..Bar"
                              << "Bar";
    QTest::newRow("leading dot") << ".Hidden"
                                 << "Hidden";
    QTest::newRow("only dots") << ".."
                               << "..";
}

void TestTrailFormat::shortAppName()
{
    QFETCH(QString, identifier);
    QFETCH(QString, name);
    QCOMPARE(TrailFormat::shortAppName(identifier), name);
}

void TestTrailFormat::masksSecrets_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("shown");
    QTest::newRow("api key") << "export OPENAI_API_KEY=sk-abc123"
                             << "export OPENAI_API_KEY=••••••";
    QTest::newRow("token inline") << "GITHUB_TOKEN=ghp_x gh pr list"
                                  << "GITHUB_TOKEN=•••••• gh pr list";
    QTest::newRow("password quoted") << "DB_PASSWORD='p a ss' ./run"
                                     << "DB_PASSWORD=•••••• ./run";
    QTest::newRow("lower case") << "export my_token=abc; ls"
                                << "export my_token=••••••; ls";
    QTest::newRow("ordinary") << "make -j8 CC=clang"
                              << "make -j8 CC=clang";
    QTest::newRow("key without underscore") << "KEY=value"
                                            << "KEY=value";
}

void TestTrailFormat::masksSecrets()
{
    QFETCH(QString, command);
    QFETCH(QString, shown);
    QCOMPARE(TrailFormat::maskSecrets(command), shown);
}

QTEST_GUILESS_MAIN(TestTrailFormat)
#include "tst_TrailFormat.moc"
