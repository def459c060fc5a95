#include "ContactsCalendar.h"

#include <QtTest>

namespace {

const QDateTime kStamp(QDate(2024, 5, 1), QTime(12, 30, 0), Qt::UTC);

QString crlf(const QStringList &lines)
{
    QString out;
    for (const QString &line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

QStringList calendar(const QStringList &events)
{
    return QStringList{"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Korvane//Phone Recovery//EN"} +
           events + QStringList{"END:VCALENDAR"};
}

QStringList vevent(int number, const QString &summary, const QStringList &times = {})
{
    return QStringList{"BEGIN:VEVENT", QStringLiteral("UID:vx-%1@korvane").arg(number),
                       "DTSTAMP:20240501T123000Z", "SUMMARY:" + summary} +
           times + QStringList{"END:VEVENT"};
}

} // namespace

class TestICalendar : public QObject
{
    Q_OBJECT

private slots:
    void writesCalendars_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("expected");

        const QStringList columns{"Event", "Start", "End"};
        QTest::newRow("no rows") << columns << QList<QStringList>{} << crlf(calendar({}));
        QTest::newRow("one event with times")
            << columns
            << QList<QStringList>{{"Dentist", "2024-03-05 09:15:00", "2024-03-05 10:00:30"}}
            << crlf(calendar(
                   vevent(0, "Dentist", {"DTSTART:20240305T091500", "DTEND:20240305T100030"})));
        QTest::newRow("untitled row skipped but numbered")
            << columns
            << QList<QStringList>{{"A", "", ""}, {"", "2024-01-01 00:00:00", ""}, {"C", "", ""}}
            << crlf(calendar(vevent(0, "A") + vevent(2, "C")));
        QTest::newRow("blank title is not trimmed away")
            << columns << QList<QStringList>{{" "}} << crlf(calendar(vevent(0, " ")));
        QTest::newRow("unparsable times drop only their own line")
            << columns
            << QList<QStringList>{{"X", "2024-03-05T09:15:00", "2024-03-05 10:00:00"},
                                  {"Y", "2024-03-05 09:15:00", "tomorrow"},
                                  {"Z", "2024-02-30 09:15:00", "2024-03-05 10:00:00 extra"}}
            << crlf(calendar(vevent(0, "X", {"DTEND:20240305T100000"}) +
                             vevent(1, "Y", {"DTSTART:20240305T091500"}) + vevent(2, "Z")));
        QTest::newRow("missing Event column leaves every row out")
            << QStringList{"Start", "End"}
            << QList<QStringList>{{"2024-03-05 09:15:00", "2024-03-05 10:00:00"}}
            << crlf(calendar({}));
        QTest::newRow("missing Start and End columns")
            << QStringList{"Event"} << QList<QStringList>{{"Talk"}}
            << crlf(calendar(vevent(0, "Talk")));
        QTest::newRow("title escaped, line breaks never raw")
            << columns << QList<QStringList>{{"Lunch; Bob, Eve\\\r\nroom 2\r"}}
            << crlf(calendar(vevent(0, "Lunch\\; Bob\\, Eve\\\\\\nroom 2\\n")));
    }

    void writesCalendars()
    {
        QFETCH(QStringList, columns);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, expected);
        QCOMPARE(makeICalendar(SQLResult{columns, rows, {}}, kStamp), expected);
    }

    void stampIsWrittenInUtc()
    {
        const QDateTime local(QDate(2024, 5, 1), QTime(14, 30, 0), QTimeZone(2 * 3600));
        const QString text = makeICalendar(SQLResult{{"Event"}, {{"A"}}, {}}, local);
        QVERIFY(text.contains(QStringLiteral("\r\nDTSTAMP:20240501T123000Z\r\n")));
    }

    void defaultStampIsNow()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString text = makeICalendar(SQLResult{{"Event"}, {{"A"}}, {}});
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
        static const QRegularExpression stampLine(QStringLiteral("DTSTAMP:(\\d{8}T\\d{6})Z"));
        const auto match = stampLine.match(text);
        QVERIFY(match.hasMatch());
        QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyyMMdd'T'HHmmss");
        stamp.setTimeSpec(Qt::UTC);
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
    }
};

QTEST_GUILESS_MAIN(TestICalendar)
#include "tst_ICalendar.moc"
