#include "ScreenHarness.h"
#include "TempHome.h"
#include "ToolkitFilter.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

QStringList titles(const QList<Module> &modules)
{
    QStringList list;
    for (Module module : modules)
        list.append(Modules::title(module));
    return list;
}

} // namespace

class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    void emptyQueryListsEveryToolButTheScheduleInScalarOrder()
    {
        const QStringList expected = {"Apple Watch",
                                      "Background services",
                                      "Backup",
                                      "Browsers",
                                      "Deep clean",
                                      "Drives",
                                      "Duplicates",
                                      "Geo map",
                                      "Homebrew",
                                      "Inspector",
                                      "Install receipts",
                                      "Installed apps",
                                      "Large files",
                                      "Leftovers",
                                      "Logs",
                                      "Malware scan",
                                      "Messages",
                                      "Model archive",
                                      "Models & caches",
                                      "Photos & Videos",
                                      "Privacy",
                                      "Project caches",
                                      "Protection",
                                      "Running Apps",
                                      "Siri & AI",
                                      "Storage",
                                      "Tool caches",
                                      "Trace search",
                                      "Trash watch",
                                      "Tune-up",
                                      "Universal binaries",
                                      "Updates",
                                      "Wipe for good",
                                      "Your data trail",
                                      "iOS",
                                      "macOS"};
        const QList<Module> tools = ToolkitFilter::tools(QString());
        QCOMPARE(titles(tools), expected);
        QVERIFY(!tools.contains(Module::Schedule));
    }

    void filterByTitle_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        const QStringList caches = {"Models & caches", "Project caches", "Tool caches"};
        QTest::newRow("word") << "cache" << caches;
        QTest::newRow("word in capitals") << "CACHE" << caches;
        const QStringList os = {"Photos & Videos", "iOS", "macOS"};
        QTest::newRow("two letters, small") << "os" << os;
        QTest::newRow("two letters, capitals") << "OS" << os;
        QTest::newRow("two letters, mixed") << "oS" << os;
        QTest::newRow("trailing blank is kept") << "Logs " << QStringList();
        QTest::newRow("leading blank is kept") << " Logs" << QStringList();
        QTest::newRow("blank inside") << "p c" << QStringList{"Deep clean"};
        QTest::newRow("no match") << "zzz" << QStringList();
        QTest::newRow("the schedule never shows") << "Daily" << QStringList();
        QTest::newRow("ampersand")
            << "&" << QStringList{"Models & caches", "Photos & Videos", "Siri & AI"};
    }

    void filterByTitle()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(ToolkitFilter::tools(query)), expected);
    }

    void loneBlankKeepsTheTitlesWithABlank()
    {
        const QStringList kept = titles(ToolkitFilter::tools(QStringLiteral(" ")));
        QCOMPARE(kept.size(), 20);
        for (const QString &title : kept)
            QVERIFY2(title.contains(QLatin1Char(' ')), qPrintable(title));
        // Still in the full list's order.
        QStringList all = titles(ToolkitFilter::tools(QString()));
        all.removeIf([](const QString &t) { return !t.contains(QLatin1Char(' ')); });
        QCOMPARE(kept, all);
    }

    void titleOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");

        QTest::newRow("capital before small") << "Zebra"
                                              << "apple";
        QTest::newRow("blank before letter") << "Tool caches"
                                             << "Toolbox";
        QTest::newRow("ampersand before letter") << "Models & caches"
                                                 << "Modelsa";
        QTest::newRow("prefix first") << "Log"
                                      << "Logs";
        // UTF-16 order would put U+1F600 (surrogates) before U+FF21.
        QTest::newRow("scalars, not UTF-16 units")
            << QString(QChar(0xFF21)) << QString::fromUcs4(U"\U0001F600");
        // A precomposed and a decomposed é compare equal after normalisation.
        QTest::newRow("normalised")
            << QString::fromUtf8("e\xCC\x81") << QString::fromUtf8("\xC3\xA9z");
    }

    void titleOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(ToolkitFilter::titleLess(a, b));
        QVERIFY(!ToolkitFilter::titleLess(b, a));
    }
};

QTEST_MAIN(TestToolkit)
#include "tst_Toolkit.moc"
