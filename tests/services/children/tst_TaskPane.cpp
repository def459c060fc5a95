#include "TaskPane.h"
#include "Sorvick.h"
#include "TempHome.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kArchiveBlurb = QStringLiteral(
    "Moves the multi-gigabyte model folders inside your repos to /Volumes/Storage/model-archive "
    "and leaves links behind, so the GitHub folder stays small.");

// The model archive pane as the root model makes it.
std::unique_ptr<TaskPane> archivePane()
{
    return std::make_unique<TaskPane>(
        QStringLiteral("Model archive"), kArchiveBlurb, QStringList{"relocate-models"},
        QStringList{"relocate-models", "--apply"}, QStringLiteral("Move models to Storage"));
}

bool runToEnd(TaskPane &pane, bool apply)
{
    QSignalSpy finished(&pane, &TaskPane::finished);
    pane.run(apply);
    return finished.wait(10000);
}

// Records what refresh() saw, to prove it runs after the closing line.
class RefreshingPane : public TaskPane
{
public:
    using TaskPane::TaskPane;
    QFuture<void> refresh() override
    {
        refreshedWhileBusy = isBusy();
        lastLineAtRefresh = log().isEmpty() ? QString() : log().constLast();
        ++refreshes;
        return QtFuture::makeReadyFuture();
    }
    bool refreshedWhileBusy = true;
    QString lastLineAtRefresh;
    int refreshes = 0;
};

} // namespace

class TestTaskPane : public QObject
{
    Q_OBJECT

private slots:
    void appendCollapsesProgressLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("log");

        QTest::newRow("three progress lines leave the last, then a plain line follows")
            << QStringList{"10% copied", "55% copied", "100% copied", "done"}
            << QStringList{"$", "100% copied", "done"};
        QTest::newRow("a '%' line starting with a letter is kept; the next progress line too")
            << QStringList{"copy at 10%", "20% copied", "30% copied"}
            << QStringList{"$", "copy at 10%", "30% copied"};
        QTest::newRow("digits without '%' are plain lines")
            << QStringList{"12 files", "13 files"} << QStringList{"$", "12 files", "13 files"};
        QTest::newRow("blank and tab-only lines are ignored; blanks trimmed")
            << QStringList{"   ", "\t\t", "", "  moved a  ", "\tb\t"}
            << QStringList{"$", "moved a", "b"};
        QTest::newRow("a trimmed progress line still collapses")
            << QStringList{"  5% x", "\t6% y  "} << QStringList{"$", "6% y"};
        QTest::newRow("any numeric character counts as a digit")
            << QStringList{QStringLiteral("\u0663% a"), QStringLiteral("4% b")}
            << QStringList{"$", "4% b"};
    }

    void appendCollapsesProgressLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, log);
        auto pane = archivePane();
        pane->append(QStringLiteral("$"));
        for (const QString &line : lines)
            pane->append(line);
        QCOMPARE(pane->log(), log);
    }

    void progressLineAtTheStartOfAnEmptyLogIsAppended()
    {
        auto pane = archivePane();
        pane->append(QStringLiteral("50%"));
        QCOMPARE(pane->log(), QStringList{"50%"});
    }

    void previewThatExitsZero()
    {
        TempHome home;
        home.installSorvick("echo \"args: $*\"\nfor p in 10 55 100; do echo \"$p% copied\"; done\n"
                            "echo '  all moved  '\nexit 0\n");
        auto pane = archivePane();
        QSignalSpy busy(pane.get(), &TaskPane::isBusyChanged);
        QVERIFY(runToEnd(*pane, false));
        QCOMPARE(pane->log(), (QStringList{"$ sorvick relocate-models", "args: relocate-models",
                                           "100% copied", "all moved", "[finished]"}));
        QCOMPARE(pane->lastExit(), std::optional<int>(0));
        QCOMPARE(pane->lastExitValue(), QVariant(0));
        QVERIFY(!pane->lastRunWasApply());
        QVERIFY(!pane->isBusy());
        QCOMPARE(busy.count(), 2);
    }

    void applyThatExitsTwoReplacesThePreviousLog()
    {
        TempHome home;
        home.installSorvick("echo \"args: $*\"\nexit 2\n");
        auto pane = archivePane();
        QVERIFY(runToEnd(*pane, false));
        QVERIFY(runToEnd(*pane, true));
        QCOMPARE(pane->log(),
                 (QStringList{"$ sorvick relocate-models --apply", "args: relocate-models --apply",
                              "[exited with status 2]"}));
        QCOMPARE(pane->lastExit(), std::optional<int>(2));
        QVERIFY(pane->lastRunWasApply());
    }

    void missingScriptEndsWithTheLaunchError()
    {
        TempHome home;
        auto pane = archivePane();
        QVERIFY(runToEnd(*pane, false));
        QCOMPARE(pane->log().size(), 2);
        QCOMPARE(pane->log().first(), QStringLiteral("$ sorvick relocate-models"));
        QVERIFY2(pane->log().last().startsWith(QStringLiteral("error: ")) &&
                     pane->log().last().contains(sorvickScriptURL().toLocalFile()),
                 qPrintable(pane->log().last()));
        QCOMPARE(pane->lastExit(), std::optional<int>(-1));
        QVERIFY(!pane->isBusy());
    }

    void everyOutputLineLandsBeforeTheClosingLine()
    {
        TempHome home;
        home.installSorvick("for i in {1..400}; do echo \"line $i\"; done\nprintf 'tail'\n");
        auto pane = archivePane();
        QVERIFY(runToEnd(*pane, false));
        const QStringList log = pane->log();
        QCOMPARE(log.size(), 403);
        QCOMPARE(log.at(1), QStringLiteral("line 1"));
        QCOMPARE(log.at(400), QStringLiteral("line 400"));
        QCOMPARE(log.at(401), QStringLiteral("tail"));
        QCOMPARE(log.at(402), QStringLiteral("[finished]"));
    }

    void lastExitIsEmptyWhileRunningAndASecondRunIsRefused()
    {
        TempHome home;
        home.installSorvick("echo started\nsleep 0.5\necho \"$*\"\n");
        auto pane = archivePane();
        QVERIFY(runToEnd(*pane, false));
        QCOMPARE(pane->lastExit(), std::optional<int>(0));

        QSignalSpy finished(pane.get(), &TaskPane::finished);
        pane->run(true);
        QVERIFY(pane->isBusy());
        QVERIFY(!pane->lastExit());
        QVERIFY(!pane->lastExitValue().isValid());
        pane->run(false); // refused: the apply run keeps going alone
        QVERIFY(finished.wait(10000));
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(pane->log(), (QStringList{"$ sorvick relocate-models --apply", "started",
                                           "relocate-models --apply", "[finished]"}));
    }

    void refreshRunsAfterTheClosingLine()
    {
        TempHome home;
        home.installSorvick("exit 3\n");
        RefreshingPane pane(QStringLiteral("t"), QStringLiteral("b"), {"x"}, {"x", "--apply"},
                            QStringLiteral("Go"));
        QVERIFY(runToEnd(pane, false));
        QCOMPARE(pane.refreshes, 1);
        QVERIFY(!pane.refreshedWhileBusy);
        QCOMPARE(pane.lastLineAtRefresh, QStringLiteral("[exited with status 3]"));
    }

    void settingAFieldToItsValueNotifiesNobody()
    {
        TempHome home;
        home.installSorvick("exit 0\n");
        auto pane = archivePane();
        QVERIFY(runToEnd(*pane, false));
        QSignalSpy apply(pane.get(), &TaskPane::lastRunWasApplyChanged);
        QVERIFY(runToEnd(*pane, false));
        QCOMPARE(apply.count(), 0);
    }

    // The console's rows past its bound: the oldest leave, the first row counts them, a line
    // replaced in place changes its row, and every change is told to the views as it is made
    // (QAbstractItemModelTester checks each against the rows).
    void consoleRowsPastTheBound()
    {
        ConsoleLines lines;
        QAbstractItemModelTester tester(&lines,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counted(&lines, &ConsoleLines::countChanged);
        for (int i = 0; i < 300; ++i) {
            lines.append(QString(20000, QChar(char16_t(u'a' + i % 26))) + QString::number(i));
            if (i % 7 == 0)
                lines.replaceLast(QStringLiteral("%1% done").arg(i));
        }
        const QStringList shown = lines.lines();
        QCOMPARE(lines.rowCount(), shown.size());
        QVERIFY(shown.size() < 300);
        QCOMPARE(shown.first(), ConsoleTail::droppedNote(300 - (shown.size() - 1)));
        QVERIFY(shown.last().endsWith(QStringLiteral("n299")));
        QCOMPARE(lines.index(0).data(int(ConsoleLines::Role::ShownLine)).toString(), shown.first());
        QVERIFY(counted.count() > 0);
        lines.reset({QStringLiteral("$ sorvick relocate-models")});
        QCOMPARE(lines.lines(), QStringList{"$ sorvick relocate-models"});
    }

    // A script printing far more than a console keeps (30 MB here): the console holds its
    // newest lines within its bound, its first row counts those let go, and its last rows are
    // the script's last line and the closing line.
    void aChattyScriptKeepsABoundedTail()
    {
        TempHome home;
        home.installSorvick("yes 'copying shard of model weights to the archive drive, "
                            "chunk after chunk after chunk' | head -n 300000\n"
                            "echo 'the last line'\n");
        auto pane = archivePane();
        QVERIFY(runToEnd(*pane, false));
        const QStringList log = pane->log();
        QVERIFY2(log.first().startsWith(QStringLiteral("\u2026 ")) &&
                     log.first().endsWith(QStringLiteral(" earlier lines not kept")),
                 qPrintable(log.first()));
        QCOMPARE(log.last(), QStringLiteral("[finished]"));
        QCOMPARE(log.at(log.size() - 2), QStringLiteral("the last line"));
        qsizetype characters = 0;
        for (const QString &line : log)
            characters += line.size();
        QVERIFY2(characters * 2 <= ConsoleTail::kKeptBytes,
                 qPrintable(QStringLiteral("%1 characters kept").arg(characters)));
        QVERIFY2(log.size() > 10000, "it keeps what fits");
        QCOMPARE(pane->logLines()->rowCount(), log.size());
        const QModelIndex first = pane->logLines()->index(0, 0);
        QCOMPARE(first.data(int(ConsoleLines::Role::ShownLine)).toString(), log.first());
    }
};

QTEST_GUILESS_MAIN(TestTaskPane)
#include "tst_TaskPane.moc"
