#include "ContactsCalendar.h"

#include <QtTest>

namespace {

const QStringList kColumns{"First", "Last", "Organization", "Phones", "Emails"};

// Joins lines with CR LF, the last one included.
QString crlf(const QStringList &lines)
{
    QString out;
    for (const QString &line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

} // namespace

class TestVCard : public QObject
{
    Q_OBJECT

private slots:
    void writesCards_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("expected");

        QTest::newRow("full contact")
            << kColumns
            << QList<QStringList>{{"Ada", "Lovelace", "Engines Ltd", "+44 1; +44 2",
                                   "ada@example.org;ada@work.example"}}
            << crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Lovelace;Ada;;;", "FN:Ada Lovelace",
                     "ORG:Engines Ltd", "TEL;TYPE=CELL:+44 1", "TEL;TYPE=CELL:+44 2",
                     "EMAIL:ada@example.org", "EMAIL:ada@work.example", "END:VCARD"});
        QTest::newRow("only a phone number")
            << kColumns << QList<QStringList>{{"", "", "", "555-0100", ""}}
            << crlf({"BEGIN:VCARD", "VERSION:3.0", "N:;;;;", "FN:", "TEL;TYPE=CELL:555-0100",
                     "END:VCARD"});
        QTest::newRow("organisation without names")
            << kColumns << QList<QStringList>{{"", "", "Acme", "", ""}}
            << crlf({"BEGIN:VCARD", "VERSION:3.0", "N:;;;;", "FN:Acme", "ORG:Acme", "END:VCARD"});
        QTest::newRow("leading space kept in N, trimmed in FN")
            << kColumns << QList<QStringList>{{" Bo", "", "", "", ""}}
            << crlf({"BEGIN:VCARD", "VERSION:3.0", "N:; Bo;;;", "FN:Bo", "END:VCARD"});
        QTest::newRow("separators only still count as a value")
            << kColumns << QList<QStringList>{{"", "", "", " ; ;", ""}}
            << crlf({"BEGIN:VCARD", "VERSION:3.0", "N:;;;;", "FN:", "END:VCARD"});
        QTest::newRow("empty rows skipped, blanks-only name skipped")
            << kColumns << QList<QStringList>{{"", "", "", "", ""}, {" ", "\t", "", "", ""}, {"Cy"}}
            << crlf({"BEGIN:VCARD", "VERSION:3.0", "N:;Cy;;;", "FN:Cy", "END:VCARD"});
        QTest::newRow("missing columns and short rows read as empty")
            << QStringList{"Emails", "First"} << QList<QStringList>{{"a@b.c"}}
            << crlf({"BEGIN:VCARD", "VERSION:3.0", "N:;;;;", "FN:", "EMAIL:a@b.c", "END:VCARD"});
        QTest::newRow("first of duplicate columns counts, names are case-sensitive")
            << QStringList{"first", "First", "First"} << QList<QStringList>{{"x", "Di", "y"}}
            << crlf({"BEGIN:VCARD", "VERSION:3.0", "N:;Di;;;", "FN:Di", "END:VCARD"});
        QTest::newRow("no rows") << kColumns << QList<QStringList>{} << QString();
    }

    void writesCards()
    {
        QFETCH(QStringList, columns);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, expected);
        QCOMPARE(makeVCard(SQLResult{columns, rows, {}}), expected);
    }

    void escapesValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("comma") << "Smith, Jr."
                               << "Smith\\, Jr.";
        QTest::newRow("semicolon") << "a;b"
                                   << "a\\;b";
        QTest::newRow("backslash doubled before other escapes") << "a\\;b"
                                                                << "a\\\\\\;b";
        QTest::newRow("line feed") << "one\ntwo"
                                   << "one\\ntwo";
        QTest::newRow("carriage return never stays raw") << "one\rtwo"
                                                         << "one\\ntwo";
        QTest::newRow("CR LF is one line break") << "one\r\ntwo"
                                                 << "one\\ntwo";
        QTest::newRow("unicode passes") << QString::fromUtf8("Zoë ✓") << QString::fromUtf8("Zoë ✓");
    }

    void escapesValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(escapedContentValue(value), expected);

        // Written into a card, the value never splits a content line.
        const QString card = makeVCard(SQLResult{kColumns, {{"", "", value, "", ""}}, {}});
        QVERIFY(card.contains(QStringLiteral("\r\nORG:") + expected + QStringLiteral("\r\n")));
        for (const QString &line : card.split(QStringLiteral("\r\n"))) {
            QVERIFY2(!line.contains(u'\r') && !line.contains(u'\n'), qPrintable(line));
        }
    }

    void longLinesAreNotFolded()
    {
        const QString name(200, u'x');
        const QString card = makeVCard(SQLResult{kColumns, {{name, "", "", "", ""}}, {}});
        QVERIFY(card.contains(QStringLiteral("\r\nFN:") + name + QStringLiteral("\r\n")));
    }
};

QTEST_GUILESS_MAIN(TestVCard)
#include "tst_VCard.moc"
