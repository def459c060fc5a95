#include "CsvText.h"

#include <QtTest>

class TestCsvText : public QObject
{
    Q_OBJECT

private slots:
    void csvText_data()
    {
        QTest::addColumn<SQLResult>("result");
        QTest::addColumn<QString>("csv");
        QTest::newRow("plain table")
            << SQLResult{{"a", "b"}, {{"1", "2"}, {"3", "4"}}, {}} << "a,b\n1,2\n3,4\n";
        QTest::newRow("comma") << SQLResult{{"c"}, {{"x,y"}}, {}} << "c\n\"x,y\"\n";
        QTest::newRow("a lone double quote becomes four")
            << SQLResult{{"c"}, {{"\""}}, {}} << "c\n\"\"\"\"\n";
        QTest::newRow("quotes inside")
            << SQLResult{{"c"}, {{"say \"hi\""}}, {}} << "c\n\"say \"\"hi\"\"\"\n";
        QTest::newRow("line feed kept inside quotes")
            << SQLResult{{"c"}, {{"one\ntwo"}}, {}} << "c\n\"one\ntwo\"\n";
        // Readers of the common form end a record at a carriage return, so it is quoted too.
        QTest::newRow("carriage return") << SQLResult{{"c"}, {{"a\rb"}}, {}} << "c\n\"a\rb\"\n";
        QTest::newRow("tab and spaces as they are")
            << SQLResult{{"c", "d"}, {{"\t", "  x  "}}, {}} << "c,d\n\t,  x  \n";
        QTest::newRow("empty cells")
            << SQLResult{{"a", "b", "c"}, {{"", "", ""}}, {}} << "a,b,c\n,,\n";
        QTest::newRow("header quoted by the same rule")
            << SQLResult{{"Number, Contact"}, {}, {}} << "\"Number, Contact\"\n";
        QTest::newRow("no columns, no rows") << SQLResult{} << "\n";
        QTest::newRow("no columns, rows") << SQLResult{{}, {{"x", "y"}}, {}} << "\nx,y\n";
        QTest::newRow("a row without cells") << SQLResult{{"a"}, {{}}, {}} << "a\n\n";
        QTest::newRow("rows longer and shorter than the header")
            << SQLResult{{"a", "b"}, {{"1"}, {"1", "2", "3"}}, {}} << "a,b\n1\n1,2,3\n";
        QTest::newRow("an error is the only line")
            << SQLResult{{"a"}, {{"1"}}, "Could not open the database."}
            << "# Could not open the database.\n";
    }

    void csvText()
    {
        QFETCH(SQLResult, result);
        QFETCH(QString, csv);
        QCOMPARE(::csvText(result), csv);
    }
};

QTEST_GUILESS_MAIN(TestCsvText)
#include "tst_CsvText.moc"
