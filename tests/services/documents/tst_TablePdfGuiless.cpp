#include "TablePdf.h"

#include <QtTest>

// Without a QGuiApplication there are no fonts; the writer must say "no PDF" instead of
// aborting the process.
class TestTablePdfGuiless : public QObject
{
    Q_OBJECT

private slots:
    void givesNothingWithoutGuiApplication()
    {
        QCOMPARE(makeTablePDF(QStringLiteral("T"), {"A"}, {{"x"}}), std::nullopt);
        QCOMPARE(makeTablePDFAsync(QStringLiteral("T"), {"A"}, {{"x"}}).result(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestTablePdfGuiless)
#include "tst_TablePdfGuiless.moc"
