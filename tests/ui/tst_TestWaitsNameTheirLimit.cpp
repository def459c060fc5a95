#include "SourceScan.h"

#include <QtTest>

// Every wait of the tests for an outcome (QTest::qWaitFor) names its limit: kTryLimitMs, or one
// of its own. QtTest's own 5 s is one a loaded machine passes by load alone, and a wait left to
// it fails a row whose outcome was only late. Held over every test source, so a new wait can't
// slip past.
class TestTestWaitsNameTheirLimit : public QObject
{
    Q_OBJECT

    // The places in text where qWaitFor is called with its predicate alone.
    static QStringList unlimitedWaits(const QString &path, const QString &text)
    {
        static const QRegularExpression call(QStringLiteral("\\bqWaitFor\\s*\\("));
        QStringList found;
        auto match = call.globalMatch(text);
        while (match.hasNext()) {
            const auto at = match.next();
            int depth = 1;
            bool secondArgument = false;
            for (qsizetype i = at.capturedEnd(); i < text.size() && depth > 0; ++i) {
                const QChar c = text.at(i);
                if (c == u'"') {
                    // A string's brackets and commas are none of the call's.
                    for (++i; i < text.size() && text.at(i) != u'"'; ++i)
                        i += text.at(i) == u'\\' ? 1 : 0;
                } else if (c == u'(' || c == u'[' || c == u'{') {
                    ++depth;
                } else if (c == u')' || c == u']' || c == u'}') {
                    --depth;
                } else if (c == u',' && depth == 1) {
                    secondArgument = true;
                }
            }
            if (!secondArgument)
                found << QStringLiteral("%1:%2").arg(path).arg(
                    text.first(at.capturedStart()).count(u'\n') + 1);
        }
        return found;
    }

private slots:
    void theRuleSeesAWaitWithoutALimit()
    {
        QCOMPARE(
            unlimitedWaits(QStringLiteral("a.cpp"),
                           QStringLiteral("QVERIFY(QTest::qWaitFor([&] { return f(a, b); }));\n"
                                          "QTest::qWaitFor([&] { return g(\"),\"); }, 100);")),
            QStringList{QStringLiteral("a.cpp:1")});
    }

    void everyWaitNamesItsLimit()
    {
        QStringList faults;
        for (const auto &[path, text] :
             testSources({QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
            if (!path.endsWith(QStringLiteral("tst_TestWaitsNameTheirLimit.cpp")))
                faults += unlimitedWaits(path, text);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestTestWaitsNameTheirLimit)
#include "tst_TestWaitsNameTheirLimit.moc"
