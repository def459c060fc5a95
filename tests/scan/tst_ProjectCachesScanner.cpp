#include "ProjectCachesScanner.h"
#include "ScanListModel.h"
#include "Sorvick.h"
#include "TempHome.h"

#include <QFile>
#include <QtTest>

#include <unistd.h>

namespace {

const QString kScript = QStringLiteral("Documents/GitHub/sorvick/sorvick");

// Puts a stand-in helper script where the app looks for it: the user's own, executable,
// writable by nobody else. It records its arguments in ~/sorvick-args.
QString installSorvick(const TempHome &home, const QByteArray &body)
{
    return home.installSorvick("#!/bin/zsh\nprint -r -- \"$*\" > \"$HOME/sorvick-args\"\n" + body);
}

QList<ScanItem> scanned(const ScanOptionsMap &options)
{
    QFuture<QList<ScanItem>> future = scanProjectCaches(options);
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        return {};
    return future.result();
}

QString recordedArguments(const TempHome &home)
{
    QFile file(home.file("sorvick-args"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<not run>");
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

class TestProjectCachesScanner : public QObject
{
    Q_OBJECT

private slots:
    void optionsBecomeFlags_data()
    {
        QTest::addColumn<ScanOptionsMap>("options");
        QTest::addColumn<QStringList>("arguments");
        const QStringList dry = {"clean", "--json"};
        QTest::newRow("no options") << ScanOptionsMap{} << dry;
        QTest::newRow("initial switches")
            << ScanOptionsMap{{"global", true}, {"keepEnvs", false}} << dry;
        QTest::newRow("global off, keep envs")
            << ScanOptionsMap{{"global", false}, {"keepEnvs", true}}
            << dry + QStringList{"--no-global", "--keep-envs"};
        QTest::newRow("global off") << ScanOptionsMap{{"global", false}, {"keepEnvs", false}}
                                    << dry + QStringList{"--no-global"};
        QTest::newRow("keep envs, global missing")
            << ScanOptionsMap{{"keepEnvs", true}} << dry + QStringList{"--keep-envs"};
        QTest::newRow("unknown key") << ScanOptionsMap{{"staleOnly", true}} << dry;
    }
    void optionsBecomeFlags()
    {
        QFETCH(ScanOptionsMap, options);
        QFETCH(QStringList, arguments);
        QCOMPARE(projectCachesArguments(options), arguments);
    }

    void decodesOnlyWholeFindings_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<qint64>("kb");
        const QString path = R"("path":"/Users/ana/Documents/GitHub/app/dist")";
        const auto line = [&path](const QString &fields) {
            return "{" + fields + "," + path + "}";
        };
        QTest::newRow("valid") << line(R"("tier":"cache","label":"dist","kb":2048,"cmd":"")")
                               << true << qint64(2048);
        QTest::newRow("extra keys ignored")
            << line(R"("tier":"cache","label":"dist","kb":1,"cmd":"","mtime":12)") << true
            << qint64(1);
        QTest::newRow("integral as float")
            << line(R"("tier":"x","label":"d","kb":3.0,"cmd":"")") << true << qint64(3);
        QTest::newRow("largest kb that fits")
            << line(R"("tier":"x","label":"d","kb":9007199254740991,"cmd":"")") << true
            << qint64(9007199254740991);
        QTest::newRow("missing cmd")
            << line(R"("tier":"cache","label":"dist","kb":2048)") << false << qint64(0);
        QTest::newRow("kb as text")
            << line(R"("tier":"cache","label":"dist","kb":"2048","cmd":"")") << false << qint64(0);
        QTest::newRow("kb too large for bytes")
            << line(R"("tier":"cache","label":"dist","kb":9007199254740992,"cmd":"")") << false
            << qint64(0);
        QTest::newRow("kb far too large")
            << line(R"("tier":"cache","label":"dist","kb":1e300,"cmd":"")") << false << qint64(0);
        QTest::newRow("kb fraction")
            << line(R"("tier":"cache","label":"dist","kb":1.5,"cmd":"")") << false << qint64(0);
        QTest::newRow("kb negative")
            << line(R"("tier":"cache","label":"dist","kb":-4,"cmd":"")") << false << qint64(0);
        QTest::newRow("label null")
            << line(R"("tier":"cache","label":null,"kb":1,"cmd":"")") << false << qint64(0);
        QTest::newRow("leading blank")
            << " " + line(R"("tier":"cache","label":"dist","kb":2048,"cmd":"")") << false
            << qint64(0);
        QTest::newRow("relative path")
            << R"({"tier":"cache","label":"dist","kb":1,"cmd":"","path":"app/dist"})" << false
            << qint64(0);
        QTest::newRow("not json") << "{ this is not json" << false << qint64(0);
        QTest::newRow("array") << "[1,2]" << false << qint64(0);
        QTest::newRow("trailing text")
            << line(R"("tier":"cache","label":"dist","kb":1,"cmd":"")") + " done" << false
            << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }
    void decodesOnlyWholeFindings()
    {
        QFETCH(QString, line);
        QFETCH(bool, decodes);
        QFETCH(qint64, kb);
        const std::optional<SorvickItem> item = SorvickItem::decode(line);
        QCOMPARE(item.has_value(), decodes);
        if (item)
            QCOMPARE(item->kb, kb);
    }

    void findingsBecomeRows_data()
    {
        QTest::addColumn<QString>("tier");
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QString>("group");
        QTest::addColumn<ScanItem::Action>("action");
        QTest::addColumn<ScanItem::Risk>("risk");
        QTest::newRow("cache, trashed")
            << "cache"
            << ""
            << "Build output & caches" << ScanItem::Action::Trash << ScanItem::Risk::Safe;
        QTest::newRow("env") << "env"
                             << ""
                             << "Environments (node_modules, .venv, .uv-cache)"
                             << ScanItem::Action::Trash << ScanItem::Risk::Safe;
        QTest::newRow("file") << "file"
                              << ""
                              << "Log, bytecode and .DS_Store files" << ScanItem::Action::Trash
                              << ScanItem::Risk::Safe;
        QTest::newRow("global, own command") << "global"
                                             << "uv cache clean"
                                             << "Global caches outside the GitHub folder"
                                             << ScanItem::Action::Command << ScanItem::Risk::Safe;
        QTest::newRow("outside command waits for a tick")
            << "cache"
            << "rm -rf ~/x"
            << "Build output & caches" << ScanItem::Action::Command << ScanItem::Risk::Caution;
        QTest::newRow("own command with more words")
            << "global"
            << "uv cache clean; rm -rf ~"
            << "Global caches outside the GitHub folder" << ScanItem::Action::Command
            << ScanItem::Risk::Caution;
        QTest::newRow("unknown tier") << "pods"
                                      << ""
                                      << "pods" << ScanItem::Action::Trash << ScanItem::Risk::Safe;
    }
    void findingsBecomeRows()
    {
        QFETCH(QString, tier);
        QFETCH(QString, cmd);
        QFETCH(QString, group);
        QFETCH(ScanItem::Action, action);
        QFETCH(ScanItem::Risk, risk);
        TempHome home;
        const QString path = home.file("Documents/GitHub/app/dist");
        const ScanItem row = projectCachesRow({tier, "dist", path, 2048, cmd});
        QCOMPARE(row.id, path);
        QCOMPARE(row.path, std::optional<QString>(path));
        QCOMPARE(row.title, QStringLiteral("dist"));
        QCOMPARE(row.subtitle, cmd.isEmpty() ? QStringLiteral("app/dist")
                                             : QStringLiteral("app/dist  ·  ") + cmd);
        QCOMPARE(row.bytes, qint64(2'097'152));
        QCOMPARE(row.group, group);
        QCOMPARE(row.action, action);
        QCOMPARE(row.command, cmd);
        QCOMPARE(row.risk, risk);
    }

    void scriptOutputBecomesRowsInOrder()
    {
        TempHome home;
        const QString dist = home.file("Documents/GitHub/app/dist");
        const QString venv = home.file("Documents/GitHub/app/.venv");
        installSorvick(home, QStringLiteral(R"(print "scanning ~/Documents/GitHub"
print '{"tier":"cache","label":"dist","path":"%1","kb":2048,"cmd":""}'
print ' {"tier":"cache","label":"blank","path":"%1/b","kb":1,"cmd":""}'
print '{"tier":"cache","label":"no cmd","path":"%1/c","kb":1}'
print '{"tier":"cache","label":"text kb","path":"%1/d","kb":"12","cmd":""}'
print '{"tier":"cache","label":"huge","path":"%1/e","kb":90071992547409920,"cmd":""}'
print 'not json at all'
print '{"tier":"env","label":".venv","path":"%2","kb":10,"cmd":"uv cache clean"}'
print "TOTAL 2.1 MB"
printf '{"tier":"file","label":"last","path":"%1.log","kb":1,"cmd":""}'
exit 3
)")
                                 .arg(dist, venv)
                                 .toUtf8());

        const QList<ScanItem> rows = scanned({{"global", false}, {"keepEnvs", true}});
        QCOMPARE(recordedArguments(home), QStringLiteral("clean --json --no-global --keep-envs"));
        QStringList titles;
        for (const ScanItem &row : rows)
            titles << row.title;
        // The unterminated last line still counts, and the exit status is not looked at.
        QCOMPARE(titles, (QStringList{"dist", ".venv", "last"}));
        QCOMPARE(rows.at(0).bytes, qint64(2'097'152));
        QCOMPARE(rows.at(1).action, ScanItem::Action::Command);
        QCOMPARE(rows.at(1).command, QStringLiteral("uv cache clean"));
        QCOMPARE(rows.at(1).subtitle, QStringLiteral("app/.venv  ·  uv cache clean"));
        QCOMPARE(rows.at(2).group, QStringLiteral("Log, bytecode and .DS_Store files"));
    }

    // The checkout copy runs at every scan and daily: anything but the user's own executable
    // file, closed to others, is treated as missing and never started.
    void untrustedScriptIsNotRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << "missing"
                                 << "was not found";
        QTest::newRow("not executable") << "plain"
                                        << "is not an executable file";
        QTest::newRow("a folder") << "folder"
                                  << "is not an executable file";
        QTest::newRow("writable by others") << "world"
                                            << "is not yours alone";
        QTest::newRow("writable by the group") << "group"
                                               << "is not yours alone";
        QTest::newRow("owned by another user") << "foreign"
                                               << "is not yours alone";
    }
    void untrustedScriptIsNotRun()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        TempHome home;
        const QByteArray body =
            R"(print '{"tier":"cache","label":"x","path":"/tmp/x","kb":1,"cmd":""}')";
        const QString script = home.file(kScript);
        if (kind == "folder") {
            home.mkdir(kScript);
        } else if (kind != "missing") {
            installSorvick(home, body);
        }
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (kind == "plain")
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
        if (kind == "world")
            QFile::setPermissions(script, ownerOnly | QFile::WriteOther | QFile::ReadOther);
        if (kind == "group")
            QFile::setPermissions(script, ownerOnly | QFile::WriteGroup);
        if (kind == "foreign" && ::chown(QFile::encodeName(script).constData(), 65534, 65534) != 0)
            QSKIP("handing a file to another user needs root");

        QVERIFY2(sorvickScriptProblem().contains(problem), qPrintable(sorvickScriptProblem()));
        QVERIFY(sorvickScriptProblem().contains(script));
        QVERIFY(scanned({}).isEmpty());
        QCOMPARE(recordedArguments(home), QStringLiteral("<not run>"));

        // The list says so instead of calling the folder clean.
        ScanListModel list(Module::DevCaches, "b", {}, scanProjectCaches);
        list.setAvailability(sorvickScriptProblem);
        QFuture<void> scanning = list.scan();
        QVERIFY(QTest::qWaitFor([&] { return scanning.isFinished(); }, 20000));
        QCOMPARE(list.unavailable(), sorvickScriptProblem());
        QCOMPARE(list.status(), QStringLiteral("Not available"));
        QCOMPARE(list.itemCount(), 0);
        QVERIFY(list.hasScanned() && !list.isBusy());
    }

    void trustedScriptIsAvailable()
    {
        TempHome home;
        installSorvick(home, "");
        QCOMPARE(sorvickScriptProblem(), QString());
        QCOMPARE(sorvickScriptURL().toLocalFile(), home.file(kScript));
        QVERIFY(scanned({}).isEmpty());
        QCOMPARE(recordedArguments(home), QStringLiteral("clean --json"));
    }
};

QTEST_MAIN(TestProjectCachesScanner)
#include "tst_ProjectCachesScanner.moc"
