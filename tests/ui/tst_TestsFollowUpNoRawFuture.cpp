#include "SourceScan.h"

#include <QtTest>

// No test and no part of the app attaches Qt 6.4's own follow-ups (then, onFailed, onCanceled)
// to a future: attached while the work ends on its thread, one can run twice, the second time
// after the frame or object it writes to is gone (a crash after a test's row passed, or in the
// app at any time). Tests read an outcome from the ended future (awaited(), failureOf()) or
// follow it through Continuation::after, whose chain the statement begins with; the app always
// follows through that chain. Held over every test and app source.
class TestTestsFollowUpNoRawFuture : public QObject
{
    Q_OBJECT

    // The statement that ends just before at: back over balanced brackets and strings to the
    // ';', '{' or '}' that opens it.
    static QString statementBefore(const QString &text, qsizetype at)
    {
        int depth = 0;
        qsizetype i = at - 1;
        for (; i >= 0; --i) {
            const QChar c = text.at(i);
            if (c == u')' || c == u']' || c == u'}') {
                if (c == u'}' && depth == 0)
                    break;
                ++depth;
            } else if (c == u'(' || c == u'[' || c == u'{') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == u';' && depth == 0) {
                break;
            } else if (c == u'"') {
                for (--i; i >= 0 && !(text.at(i) == u'"' && (i == 0 || text.at(i - 1) != u'\\'));)
                    --i;
            }
        }
        return text.mid(i + 1, at - i - 1);
    }

    // The places in text where a follow-up is attached outside a Continuation chain.
    static QStringList rawFollowUps(const QString &path, const QString &text)
    {
        static const QRegularExpression call(
            QStringLiteral("\\.\\s*(then|onFailed|onCanceled)\\s*\\("));
        static const QRegularExpression chain(QStringLiteral("\\bafter\\s*\\("));
        QStringList found;
        auto match = call.globalMatch(text);
        while (match.hasNext()) {
            const auto at = match.next();
            const qsizetype lineStart = text.lastIndexOf(u'\n', at.capturedStart()) + 1;
            if (text.mid(lineStart, at.capturedStart() - lineStart).contains(QStringLiteral("//")))
                continue;
            if (!statementBefore(text, at.capturedStart()).contains(chain))
                found << QStringLiteral("%1:%2").arg(path).arg(
                    text.first(at.capturedStart()).count(u'\n') + 1);
        }
        return found;
    }

private slots:
    void theScannerFindsRawFollowUps_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("found");
        QTest::newRow("onFailed on a future")
            << "void f() {\n  QString m;\n  moveToTrash(p)\n"
               "      .onFailed([&m](const TrashError &e) { m = e.message(); })\n"
               "      .waitForFinished();\n}"
            << 1;
        QTest::newRow("then and onCanceled") << "auto g = work().then([] { return 1; });\n"
                                                "auto h = g.onCanceled([] { return 0; });"
                                             << 2;
        QTest::newRow("a chain, its steps' bodies holding statements")
            << "return Continuation::after(shell(\"a;b\"))\n"
               "    .then(this, [finish](int s) { x(); return finish(s, true); })\n"
               "    .onFailed(this, [finish](const LaunchError &) { return finish(-1, false); })\n"
               "    .unwrap();"
            << 0;
        QTest::newRow("said in a comment") << "// then call .then(fn) on it\nint x;" << 0;
    }
    void theScannerFindsRawFollowUps()
    {
        QFETCH(QString, source);
        QFETCH(int, found);
        QCOMPARE(rawFollowUps(QStringLiteral("sample.cpp"), source).size(), found);
    }

    void noTestAttachesQtsOwnFollowUps()
    {
        QStringList found;
        for (const auto &[path, text] : testSources({QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
            // The chain's own test calls its steps on a chain it holds.
            if (path.endsWith(QLatin1String("tst_Continuation.cpp")) ||
                path.endsWith(QLatin1String("tst_TestsFollowUpNoRawFuture.cpp")))
                continue;
            found << rawFollowUps(path, text);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void noAppSourceAttachesQtsOwnFollowUps()
    {
        QStringList found;
        for (const auto &[path, text] : appSources({QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
            if (path.endsWith(QLatin1String("Continuation.h")))
                continue;
            found << rawFollowUps(path, text);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestTestsFollowUpNoRawFuture)
#include "tst_TestsFollowUpNoRawFuture.moc"
