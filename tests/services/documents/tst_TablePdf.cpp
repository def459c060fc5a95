#include "Awaited.h"
#include "Shell.h"
#include "TablePdf.h"
#include "WorkPool.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

namespace {

QList<QStringList> numberedRows(int count, int columns = 3)
{
    QList<QStringList> rows;
    for (int r = 0; r < count; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append(QStringLiteral("r%1c%2").arg(r).arg(c));
        rows.append(row);
    }
    return rows;
}

} // namespace

// The PDFs are read back with poppler's tools, which know nothing of how they were drawn.
class TestTablePdf : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString save(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("table %1 'x'.pdf").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    static QString pdfInfo(const QString &path)
    {
        return awaited(runShellAsync(QStringLiteral("pdfinfo ") + shellQuoted(path))).output;
    }

    static int pageCount(const QString &info)
    {
        static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                              QRegularExpression::MultilineOption);
        const auto match = pages.match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    static QString pageText(const QString &path, int page)
    {
        const ShellResult result =
            awaited(runShellAsync(QStringLiteral("pdftotext -layout -enc UTF-8 -f %1 -l %1 %2 -")
                                 .arg(page)
                                 .arg(shellQuoted(path))));
        return result.status == 0 ? result.output : QStringLiteral("<pdftotext failed>");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (awaited(runShellAsync(QStringLiteral("command -v pdfinfo && command -v pdftotext"))).status !=
            0)
            QFAIL("poppler-utils (pdfinfo, pdftotext) is missing: run scripts/install-deps.sh");
    }

    void pagesFollowRowCount_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("rowsOnLastPage");

        QTest::newRow("no rows: title and header only") << 0 << 1 << 0;
        QTest::newRow("39 rows fill the first page") << 39 << 1 << 39;
        QTest::newRow("40 rows: one row on page two") << 40 << 2 << 1;
        QTest::newRow("80 rows fill page two") << 80 << 2 << 41;
        QTest::newRow("81 rows: a third page") << 81 << 3 << 1;
    }

    void pagesFollowRowCount()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        QFETCH(int, rowsOnLastPage);

        const auto pdf = makeTablePDF(QStringLiteral("Messages export"), {"Name", "Size", "Kind"},
                                      numberedRows(rows));
        QVERIFY(pdf.has_value());
        QVERIFY(pdf->startsWith("%PDF-"));
        const QString path = save(*pdf);
        const QString info = pdfInfo(path);
        QCOMPARE(pageCount(info), pages);
        QVERIFY2(info.contains(QStringLiteral("792 x 612 pts")), qPrintable(info));

        for (int page = 1; page <= pages; ++page) {
            const QString text = pageText(path, page);
            QVERIFY2(text.contains(QStringLiteral("Name")) && text.contains(QStringLiteral("Kind")),
                     qPrintable(text)); // the header repeats on every page
            QCOMPARE(text.contains(QStringLiteral("Messages export")), page == 1);
        }
        const QString last = pageText(path, pages);
        const int firstOnLast = pages == 1 ? 0 : 39 + 41 * (pages - 2);
        QCOMPARE(last.count(QRegularExpression(QStringLiteral("\\br\\d+c0\\b"))), rowsOnLastPage);
        if (rows > 0) {
            QVERIFY(last.contains(QStringLiteral("r%1c0").arg(firstOnLast)));
            QVERIFY(last.contains(QStringLiteral("r%1c2").arg(rows - 1)));
        }
    }

    void cellsAreCutByCharacterCount_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("shown");

        const QString forty = QString(39, u'a') + u'b';
        QTest::newRow("4 columns, 40 characters drawn whole") << 4 << forty << forty;
        QTest::newRow("4 columns, 41 characters cut to 39 and an ellipsis")
            << 4 << forty + u'c' << QString(39, u'a') + QStringLiteral("…");
        QTest::newRow("30 columns, limit 6")
            << 30 << QStringLiteral("abcdefg") << QStringLiteral("abcde…");
        QTest::newRow("30 columns, 6 characters whole")
            << 30 << QStringLiteral("abcdef") << QStringLiteral("abcdef");
    }

    void cellsAreCutByCharacterCount()
    {
        QFETCH(int, columns);
        QFETCH(QString, cell);
        QFETCH(QString, shown);

        QStringList header;
        for (int c = 0; c < columns; ++c)
            header.append(QStringLiteral("H%1").arg(c));
        const auto pdf = makeTablePDF(QStringLiteral("T"), header, {{cell}});
        QVERIFY(pdf.has_value());
        const QString text = pageText(save(*pdf), 1);
        const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")));
        QVERIFY2(words.contains(shown), qPrintable(text));
    }

    void cutRule_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("limit");

        QTest::newRow("none") << 0 << 163;
        QTest::newRow("one") << 1 << 163;
        QTest::newRow("two") << 2 << 81;
        QTest::newRow("three") << 3 << 54;
        QTest::newRow("four") << 4 << 40;
        QTest::newRow("six") << 6 << 27;
        QTest::newRow("ten") << 10 << 16;
        QTest::newRow("twenty-four") << 24 << 6;
        QTest::newRow("forty, the minimum") << 40 << 6;
    }

    void cutRule()
    {
        QFETCH(int, columns);
        QFETCH(int, limit);
        QCOMPARE(tablePDFCellLimit(columns), limit);
    }

    void cutCountsWhatTheReaderSees()
    {
        // Combining marks and emoji sequences are one character each, and are never split.
        const QString e = QStringLiteral("e\u0301");
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        QCOMPARE(tablePDFCellText(e.repeated(6), 6), e.repeated(6));
        QCOMPARE(tablePDFCellText(e.repeated(7), 6), e.repeated(5) + QStringLiteral("…"));
        QCOMPARE(tablePDFCellText(flag.repeated(7), 6), flag.repeated(5) + QStringLiteral("…"));
    }

    void oddShapes()
    {
        // No header: one 720-point column showing each row's first text only.
        auto pdf = makeTablePDF(QStringLiteral("Loose"), {}, {{"first-text", "second-text"}});
        QVERIFY(pdf.has_value());
        QString text = pageText(save(*pdf), 1);
        QVERIFY(text.contains(QStringLiteral("first-text")));
        QVERIFY(!text.contains(QStringLiteral("second-text")));

        // Short rows leave blanks, long rows show only the header's width, and the title is
        // not held to the cells' 40-character budget.
        const QString title = QStringLiteral("A long title ") + QString(60, u'x');
        pdf = makeTablePDF(title, {"A", "B", "C", "D"},
                           {{"only-a"}, {"a2", "b2", "c2", "d2", "extra-text"}});
        QVERIFY(pdf.has_value());
        text = pageText(save(*pdf), 1);
        QVERIFY(text.contains(QStringLiteral("only-a")));
        QVERIFY(text.contains(QStringLiteral("b2")));
        QVERIFY(!text.contains(QStringLiteral("extra-text")));
        QVERIFY2(text.contains(title), qPrintable(text));

        // Texts from outside the Latin alphabet survive the round trip.
        pdf = makeTablePDF(QStringLiteral("Zoë"), {QStringLiteral("Größe")},
                           {{QStringLiteral("Ελληνικά")}});
        QVERIFY(pdf.has_value());
        text = pageText(save(*pdf), 1);
        QVERIFY2(text.contains(QStringLiteral("Größe")) &&
                     text.contains(QStringLiteral("Ελληνικά")),
                 qPrintable(text));
    }

    void largeTableIsBuiltOffTheGuiThread()
    {
        // Every worker of the app's pool is held until the call has returned: a build done
        // on the calling thread would be finished by then, one handed to the pool cannot be.
        QThreadPool *pool = workPool();
        const int workers = pool->maxThreadCount();
        QSemaphore gate;
        for (int i = 0; i < workers; ++i)
            pool->start([&gate] { gate.acquire(); });

        auto future = makeTablePDFAsync(QStringLiteral("Big"), {"One", "Two", "Three", "Four"},
                                        numberedRows(10000, 4));
        const bool finishedOnReturn = future.isFinished();
        gate.release(workers);
        QVERIFY(!finishedOnReturn);

        QVERIFY(QTest::qWaitFor([&future] { return future.isFinished(); }, 120000));
        const auto pdf = future.result();
        QVERIFY(pdf.has_value());
        QCOMPARE(pageCount(pdfInfo(save(*pdf))), 2 + (10000 - 39 - 1) / 41);
    }
};

QTEST_MAIN(TestTablePdf)
#include "tst_TablePdf.moc"
