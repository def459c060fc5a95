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
