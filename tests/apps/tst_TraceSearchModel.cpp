#include "Awaited.h"
#include "TempHome.h"
#include "TraceSearchModel.h"

#include <QFile>
#include <QSemaphore>
#include <QtTest>

#include <memory>

namespace {

ScanItem row(const QString &id, qint64 bytes, const QString &group, ScanItem::Action action,
             const QString &subtitle = "sub")
{
    ScanItem item;
    item.id = id;
    item.title = id;
    item.subtitle = subtitle;
    if (action == ScanItem::Action::Trash || action == ScanItem::Action::Admin)
        item.path = "/x/" + id;
    item.bytes = bytes;
    item.group = group;
    item.action = action;
    item.command = action == ScanItem::Action::Admin ? "rm -rf '/x/" + id + "'" : QString();
    item.permanent = action == ScanItem::Action::Admin;
    item.risk = action == ScanItem::Action::None ? ScanItem::Risk::Safe : ScanItem::Risk::Caution;
    return item;
}

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

} // namespace

class TestTraceSearchModel : public QObject
{
    Q_OBJECT

private slots:
    void refusesShortQueries()
    {
        TempHome home;
        TraceSearchModel model;
        QCOMPARE(model.status(),
                 QString("Type a bundle ID, vendor name, app name, or any word to search for."));
        model.setFinder([](const QString &, const TraceRoots &, bool *, int *) {
            return QList<ScanItem>{row("a", 1, "G", ScanItem::Action::Trash)};
        });
        model.setQuery("acme");
        QVERIFY(waitFor(model.search()));
        ScanListModel *list = model.results();
        model.setQuery("  ab ");
        QVERIFY(waitFor(model.search()));
        QCOMPARE(model.status(), QString("Type at least three characters to start searching."));
        QCOMPARE(model.results(), list);
        QCOMPARE(list->itemCount(), 1);
    }

    void countsAndTicksNothing()
    {
        TempHome home;
        TraceSearchModel model;
        QString searched;
        model.setFinder([&searched](const QString &q, const TraceRoots &, bool *, int *) {
            searched = q;
            return QList<ScanItem>{row("file", 10, "Files", ScanItem::Action::Trash),
                                   row("rc", 0, "Shell profiles", ScanItem::Action::None)};
        });
        model.setQuery("  acme tools ");
        QVERIFY(waitFor(model.search()));
        QCOMPARE(searched, QString("acme tools"));
        QCOMPARE(model.status(), QString("2 traces of “acme tools”"));

        // A search whose names ran past the limit says the list was cut.
        model.setFinder([](const QString &, const TraceRoots &, bool *cut, int *) {
            *cut = true;
            return QList<ScanItem>{
                row("name", 1, "Files named like “acme”", ScanItem::Action::Trash)};
        });
        model.setQuery("acme");
        QVERIFY(waitFor(model.search()));
        QCOMPARE(model.status(),
                 QString("1 trace of “acme” · only the first 500 files named like it are listed; "
                         "type more of the name to narrow it"));
        model.setQuery("acme tools");
        model.setFinder([](const QString &, const TraceRoots &, bool *, int *) {
            return QList<ScanItem>{row("file", 10, "Files", ScanItem::Action::Trash)};
        });
        QVERIFY(waitFor(model.search()));
        QCOMPARE(model.status(), QString("1 trace of “acme tools”"));
        // Names that are not text were left out, and the status says how many.
        for (const int leftOut : {1, 3}) {
            model.setFinder([leftOut](const QString &, const TraceRoots &, bool *, int *unnamed) {
                *unnamed = leftOut;
                return QList<ScanItem>{row("file", 10, "Files", ScanItem::Action::Trash)};
            });
            QVERIFY(waitFor(model.search()));
            QCOMPARE(model.status(),
                     leftOut == 1
                         ? QString("1 trace of “acme tools” · 1 file with a name that can't be "
                                   "shown was left out")
                         : QString("1 trace of “acme tools” · 3 files with names that can't be "
                                   "shown were left out"));
        }
        model.setQuery("  acme tools ");
        QVERIFY(!model.isBusy());
        QCOMPARE(model.results()->selectedCount(), 0);
        QCOMPARE(model.reportFileName(), QString("korvane-traces-  acme tools .md"));
        // A slash would make the proposed name a path into another folder.
        model.setQuery("../acme");
        QCOMPARE(model.reportFileName(), QString("korvane-traces-..-acme.md"));
        model.setQuery("a\n/b");
        QCOMPARE(model.reportFileName(), QString("korvane-traces-a--b.md"));
        // The query is shown in the report as text: no link, no heading of its own.
        model.setQuery("[x](http://e)\n# y");
        QCOMPARE(model.markdownReport().section(u'\n', 0, 0),
                 QString("# Korvane trace report: “\\[x\\](http://e) # y”"));
    }

    void laterSearchWins()
    {
        TempHome home;
        TraceSearchModel model;
        auto gate = std::make_shared<QSemaphore>();
        model.setFinder([gate](const QString &q, const TraceRoots &, bool *, int *) {
            if (q == "first") {
                gate->acquire();
                return QList<ScanItem>{row("1", 1, "G", ScanItem::Action::Trash),
                                       row("2", 1, "G", ScanItem::Action::Trash)};
            }
            return QList<ScanItem>{row("only", 1, "G", ScanItem::Action::Trash)};
        });
        model.setQuery("first");
        const QFuture<void> early = model.search();
        model.setQuery("second");
        const QFuture<void> late = model.search();
        ScanListModel *lateList = model.results();
        QVERIFY(waitFor(late));
        QCOMPARE(model.status(), QString("1 trace of “second”"));
        QVERIFY(!model.isBusy());
        gate->release();
        QVERIFY(waitFor(early));
        QCoreApplication::processEvents();
        QCOMPARE(model.status(), QString("1 trace of “second”"));
        QCOMPARE(model.results(), lateList);
        QCOMPARE(model.results()->itemCount(), 1);
        QVERIFY(!model.isBusy());
    }

    void groupSelectionLeavesAdminRows()
    {
        TempHome home;
        TraceSearchModel model;
        model.setFinder([](const QString &, const TraceRoots &, bool *, int *) {
            return QList<ScanItem>{row("mine", 5, "Files", ScanItem::Action::Trash),
                                   row("system", 9, "Files", ScanItem::Action::Admin),
                                   row("info", 0, "Files", ScanItem::Action::None)};
        });
        model.setQuery("acme");
        QVERIFY(waitFor(model.search()));
        ScanListModel *list = model.results();
        QCOMPARE(list->selectedCount(), 0);
        list->selectGroup("Files", true);
        QCOMPARE(list->selectedList(), QStringList({"mine"}));
        // One by one, an administrator row can still be ticked, and Clear unticks it.
        list->toggle(list->items().at(1), true);
        QCOMPARE(list->selectedCount(), 2);
        QCOMPARE(list->selectedPermanentTitles(), QStringList({"system"}));
        list->selectGroup("Files", false);
        QVERIFY(list->selectedList().isEmpty());
    }

    void reportAndFailedWrite()
    {
        TempHome home;
        TraceSearchModel model;
        model.setFinder([](const QString &, const TraceRoots &, bool *, int *) {
            return QList<ScanItem>{
                row("small", 1000, "Files named like “acme”", ScanItem::Action::Trash, "/x"),
                row("big", 2'000'000, "Files named like “acme”", ScanItem::Action::Trash, "/x"),
                row("rc:/h/.zshrc", 0, "Shell profiles", ScanItem::Action::None,
                    "1 line mentions “acme”. Edit by hand: export ACME_KEY=••••")};
        });
        model.setQuery("acme");
        QVERIFY(waitFor(model.search()));
        model.setQuery("acme ");
        const QStringList lines = model.markdownReport().split('\n');
        QCOMPARE(lines.at(0), QString("# Korvane trace report: “acme ”"));
        QVERIFY(!lines.at(1).isEmpty());
        QCOMPARE(lines.mid(2),
                 QStringList({"", "## Files named like “acme”", "- /x/big  ·  /x  ·  2 MB",
                              "- /x/small  ·  /x  ·  1 KB", "", "## Shell profiles",
                              "- rc:/h/.zshrc  ·  1 line mentions “acme”. Edit by hand: "
                              "export ACME\\_KEY=••••  ·  0 bytes",
                              "", ""}));
        const QString target = home.file("report.md");
        QVERIFY(awaited(model.exportReport(QUrl::fromLocalFile(target))));
        QVERIFY(QFile::exists(target));
        QVERIFY(!awaited(model.exportReport(QUrl::fromLocalFile(home.file("none/such/report.md")))));
        QVERIFY(model.status().startsWith("Could not save the report"));
    }
};

QTEST_GUILESS_MAIN(TestTraceSearchModel)
#include "tst_TraceSearchModel.moc"
