#include "Homebrew.h"
#include "TempHome.h"

#include <QtTest>

using Package = HomebrewPackage;
using Kind = HomebrewPackage::Kind;

namespace {

// A brew under a temporary prefix that answers the three queries from files beside it.
const QByteArray kQueryBrew = R"sh(#!/bin/sh
here=$(dirname "$0")
case "$*" in
"list --formula --versions") cat "$here/formulae.txt" ;;
"list --cask --versions") cat "$here/casks.txt" ;;
"outdated --json=v2 --greedy") cat "$here/outdated.json" ;;
"--version") printf 'Homebrew 4.4.0\nHomebrew/homebrew-core (git revision 1a2b)\n' ;;
esac
)sh";

class PrefixEnv
{
public:
    explicit PrefixEnv(const QByteArray &value) : m_old(qgetenv("HOMEBREW_PREFIX"))
    {
        qputenv("HOMEBREW_PREFIX", value);
    }
    ~PrefixEnv()
    {
        if (m_old.isNull())
            qunsetenv("HOMEBREW_PREFIX");
        else
            qputenv("HOMEBREW_PREFIX", m_old);
    }

private:
    QByteArray m_old;
};

QString installBrew(const TempHome &home, const QString &prefix, const QByteArray &script)
{
    const QString path = home.write(prefix + "/bin/brew", script);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return home.file(prefix);
}

QStringList ids(const QList<Package> &packages)
{
    QStringList list;
    for (const Package &p : packages)
        list << p.id() + u'@' + p.installedText() + u'>' + p.latestText();
    return list;
}

} // namespace

class TestHomebrew : public QObject
{
    Q_OBJECT

private slots:
    void prefixes();
    void commands_data();
    void commands();
    void parsesList();
    void parsesOutdated_data();
    void parsesOutdated();
    void parsesVersion();
    void queriesAStandInBrew();
};

void TestHomebrew::prefixes()
{
    TempHome home;
    {
        PrefixEnv env("");
        QCOMPARE(Homebrew::prefixes(), (QStringList{"/opt/homebrew", "/usr/local"}));
    }
    const QString custom = installBrew(home, "brew prefix", kQueryBrew);
    PrefixEnv env(QFile::encodeName(custom));
    QCOMPARE(Homebrew::prefixes().first(), custom);
    QCOMPARE(Homebrew::brewPath(), std::optional<QString>(custom));
}

void TestHomebrew::commands_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cask");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("command");
    const QString env = "HOMEBREW_NO_AUTO_UPDATE=1 HOMEBREW_NO_ENV_HINTS=1 NONINTERACTIVE=1 ";
    QTest::newRow("cask install") << "/opt/homebrew"
                                  << "example-app" << true << "install "
                                  << env + "'/opt/homebrew/bin/brew' install --cask 'example-app'";
    QTest::newRow("formula uninstall")
        << "/opt/homebrew"
        << "wget" << false << "uninstall " << env + "'/opt/homebrew/bin/brew' uninstall 'wget'";
    QTest::newRow("quote in name")
        << "/opt/homebrew"
        << "it's" << false << "upgrade " << env + "'/opt/homebrew/bin/brew' upgrade 'it'\\''s'";
    QTest::newRow("hostile name")
        << "/opt/homebrew"
        << "x; rm -rf ~ $(id)" << true << "install "
        << env + "'/opt/homebrew/bin/brew' install --cask 'x; rm -rf ~ $(id)'";
    QTest::newRow("quote in prefix")
        << "/Users/o'neil/brew"
        << "jq" << false << "install " << env + "'/Users/o'\\''neil/brew/bin/brew' install 'jq'";
}

void TestHomebrew::commands()
{
    QFETCH(QString, prefix);
    QFETCH(QString, name);
    QFETCH(bool, cask);
    QFETCH(QString, verb);
    QFETCH(QString, command);
    Package package;
    package.name = name;
    package.kind = cask ? Kind::Cask : Kind::Formula;
    QCOMPARE(Homebrew::command(prefix, package, verb), std::optional<QString>(command));
}

void TestHomebrew::parsesList()
{
    QList<Package> packages =
        Homebrew::parseList("node 20.1.0 20.2.0\nwget  1.21\n\nlonely\n", Kind::Formula);
    packages += Homebrew::parseList("docker 4.30.0\nFirefox 126.0\n", Kind::Cask);
    packages += Homebrew::parseList("docker 27.0\n", Kind::Formula);
    Homebrew::sortByName(packages);
    QCOMPARE(ids(packages),
             (QStringList{"cask:docker@4.30.0>", "formula:docker@27.0>", "cask:Firefox@126.0>",
                          "formula:lonely@>", "formula:node@20.2.0>", "formula:wget@1.21>"}));
    QVERIFY(!packages.at(3).installedVersion.has_value());
}

void TestHomebrew::parsesOutdated_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("packages");
    QTest::newRow("array, text and empty")
        << QByteArray(
               R"({"formulae":[{"name":"a","installed_versions":["1.0","1.1"],"current_version":"2.0"},
                                     {"name":"b","installed_versions":[],"current_version":"3"},
                                     {"installed_versions":["9"]}],
                        "casks":[{"name":"c","installed_versions":"2.0","current_version":"2.1"},
                                 {"name":"d","installed_versions":[1,2]}]})")
        << QStringList{"formula:a@1.1>2.0", "formula:b@>3", "cask:c@2.0>2.1", "cask:d@>"};
    QTest::newRow("not json") << QByteArray("Error: no brew") << QStringList{};
    QTest::newRow("array at the top") << QByteArray("[]") << QStringList{};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("casks of another type")
        << QByteArray(R"({"formulae":[],"casks":{}})") << QStringList{};
}

void TestHomebrew::parsesOutdated()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, packages);
    QCOMPARE(ids(Homebrew::parseOutdated(json)), packages);
}

void TestHomebrew::parsesVersion()
{
    QCOMPARE(Homebrew::parseVersion("Homebrew 4.4.0\nHomebrew/homebrew-core\n"),
             std::optional<QString>("4.4.0"));
    QCOMPARE(Homebrew::parseVersion("\n\n"), std::nullopt);
    QCOMPARE(Homebrew::parseVersion(""), std::nullopt);
}

void TestHomebrew::queriesAStandInBrew()
{
    TempHome home;
    const QString prefix = installBrew(home, "linuxbrew", kQueryBrew);
    home.write("linuxbrew/bin/formulae.txt", "wget 1.21\n");
    home.write("linuxbrew/bin/casks.txt", "firefox 126.0\n");
    home.write(
        "linuxbrew/bin/outdated.json",
        R"({"formulae":[{"name":"wget","installed_versions":["1.21"],"current_version":"1.24"}],"casks":[]})");
    PrefixEnv env(QFile::encodeName(prefix));
    QCOMPARE(ids(Homebrew::installedPackages()),
             (QStringList{"cask:firefox@126.0>", "formula:wget@1.21>"}));
    QCOMPARE(ids(Homebrew::outdatedPackages()), (QStringList{"formula:wget@1.21>1.24"}));
    QCOMPARE(Homebrew::version(), std::optional<QString>("4.4.0"));

    PrefixEnv gone(QFile::encodeName(home.file("nowhere")));
    if (!Homebrew::brewPath()) {
        QVERIFY(Homebrew::installedPackages().isEmpty());
        QCOMPARE(Homebrew::version(), std::nullopt);
        QCOMPARE(Homebrew::installCommand(Package{}), std::nullopt);
    }
}

QTEST_GUILESS_MAIN(TestHomebrew)
#include "tst_Homebrew.moc"
