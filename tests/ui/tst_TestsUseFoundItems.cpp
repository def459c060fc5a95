#include "SourceScan.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// A screen test reads or presses only what it has found: a query answers with a Found, whose
// use fails the row by the item's name when nothing was there, and nothing turns that answer
// back into a bare pointer that would be read through unchecked. Held over every test source,
// so a new test can't slip past.
class TestTestsUseFoundItems : public QObject
{
    Q_OBJECT

    // The names of every function of the tests that answers with a Found.
    static QSet<QString> queries()
    {
        static const QRegularExpression declared(
            QStringLiteral("\\bFound<[\\w:]+>\\s+(?:\\w+::)*(\\w+)\\s*\\("));
        QSet<QString> names;
        for (const auto &[path, text] : testSources({QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
            auto match = declared.globalMatch(text);
            while (match.hasNext())
                names.insert(match.next().captured(1));
        }
        return names;
    }

    // The queries that answer at once (a waiting one may be waited on, it looks again).
    static QSet<QString> onceQueries()
    {
        QSet<QString> names = queries();
        names.remove(QStringLiteral("awaitShownByProperty"));
        return names;
    }

    static QString alternation(const QSet<QString> &names)
    {
        QStringList sorted(names.cbegin(), names.cend());
        sorted.sort();
        return sorted.join(u'|');
    }

private slots:
    void theQueriesAnswerWithFound()
    {
        const QSet<QString> names = queries();
        for (const char *name :
             {"findItem", "findVisibleItem", "findByProperty", "findShownByProperty", "findByClass"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
    }

    // `QQuickItem *button = findItem(root, "x");` keeps the answer unchecked (an `if` that
    // declares it checks it).
    void noBarePointerHoldsAnAnswer()
    {
        const QRegularExpression held(
            QStringLiteral("(?<!if \\()\\b[A-Z]\\w*\\s*\\*\\s*(?:const\\s+)?\\w+\\s*=\\s*[^;]*\\b(?:%1)\\s*\\(")
                .arg(alternation(queries())));
        const QStringList faults =
            testSourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, held);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A helper of a test answers with what it found as the queries do, never with a bare
    // pointer (a member of a support class, such as the harness's root, is no lookup).
    void noHelperAnswersWithABarePointer()
    {
        static const QRegularExpression bare(
            QStringLiteral("^(?:static\\s+)?(?:QQuickItem|QObject)\\s*\\*\\s*\\w+\\s*\\("));
        const QStringList faults = testSourceLinesMatching({QStringLiteral("*.cpp")}, bare);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // An answer is taken once: a wait over nothing but the held answer waits for nothing,
    // since that answer can't change. What comes later is looked for
    // inside the wait, or with a query that waits (awaitShownByProperty).
    static QStringList waitsOverAnAnswerTakenOnce(const QString &path, const QString &text,
                                                  const QSet<QString> &names)
    {
        const QRegularExpression answered(
            QStringLiteral("\\bauto\\s+(\\w+)\\s*=\\s*(?:\\w+::)*(?:%1)\\s*\\(").arg(alternation(names)));
        QSet<QString> held;
        for (auto match = answered.globalMatch(text); match.hasNext();)
            held.insert(match.next().captured(1));
        static const QRegularExpression wait(
            QStringLiteral("\\bQTRY_VERIFY(?:_WITH_TIMEOUT)?\\s*\\(\\s*!?\\s*(\\w+)\\s*[,)]"));
        QStringList faults;
        for (auto match = wait.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            if (held.contains(found.captured(1)))
                faults.append(QStringLiteral("%1:%2: %3")
                                  .arg(path)
                                  .arg(text.left(found.capturedStart()).count(u'\n') + 1)
                                  .arg(found.captured(0)));
        }
        return faults;
    }

    void theScannerFindsAWaitOverAnAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fault");
        QTest::newRow("a held answer waited for")
            << QStringLiteral("auto ok = findShownByProperty(w, \"objectName\", \"x\");\n"
                              "QTRY_VERIFY(ok);")
            << true;
        QTest::newRow("its absence waited for, with a limit")
            << QStringLiteral("auto ok = ScreenQuery::findItem(root, \"x\");\n"
                              "QTRY_VERIFY_WITH_TIMEOUT(!ok, 100);")
            << true;
        QTest::newRow("the query inside the wait")
            << QStringLiteral("QTRY_VERIFY(findShownByProperty(w, \"objectName\", \"x\"));")
            << false;
        QTest::newRow("a flag set elsewhere")
            << QStringLiteral("bool done = false;\nQTRY_VERIFY(done);") << false;
        QTest::newRow("a query that waits, then checked")
            << QStringLiteral("auto ok = awaitShownByProperty(w, \"objectName\", \"x\");\n"
                              "QVERIFY(ok);")
            << false;
    }

    void theScannerFindsAWaitOverAnAnswer()
    {
        QFETCH(QString, text);
        QFETCH(bool, fault);
        QCOMPARE(!waitsOverAnAnswerTakenOnce(QStringLiteral("sample"), text, onceQueries())
                      .isEmpty(),
                 fault);
    }

    void noWaitIsOverAnAnswerTakenOnce()
    {
        const QSet<QString> names = onceQueries();
        QStringList faults;
        for (const auto &[path, source] :
             testSources({QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
            if (!path.endsWith(QStringLiteral("/tst_TestsUseFoundItems.cpp"))) // its samples
                faults += waitsOverAnAnswerTakenOnce(path, source, names);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Qt's own lookup answers null when nothing is there: read through only after a check.
    void noLookupIsReadThroughAtOnce()
    {
        static const QRegularExpression direct(
            QStringLiteral("findChild\\s*<[^>]*>\\s*\\([^;]*?\\)\\s*->"));
        const QStringList faults =
            testSourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, direct);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestTestsUseFoundItems)
#include "tst_TestsUseFoundItems.moc"
