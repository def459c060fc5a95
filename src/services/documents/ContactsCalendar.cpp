#include "ContactsCalendar.h"

#include <QStringList>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Index of the first column with exactly this name, or -1.
qsizetype columnIndex(const SQLResult &table, const QString &name)
{
    return table.columns.indexOf(name);
}

QString cell(const QStringList &row, qsizetype column)
{
    return column >= 0 && column < row.size() ? row.at(column) : QString();
}

bool isValueBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Trims spaces and tabs only; line breaks inside a value are kept (and escaped later).
QString trimmedValue(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isValueBlank(text.at(begin)))
        ++begin;
    while (end > begin && isValueBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QStringList splitList(const QString &text)
{
    QStringList pieces;
    for (const QString &piece : text.split(u';')) {
        const QString trimmed = trimmedValue(piece);
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}

void appendLine(QString &out, const QString &line)
{
    out += line;
    out += kLineEnd;
}

} // namespace

QString escapedContentValue(const QString &value)
{
    QString text = value;
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u';', QStringLiteral("\\;"));
    text.replace(u',', QStringLiteral("\\,"));
    // A bare carriage return would end the content line for most readers, so CR LF and a
    // lone CR are written as a line feed too.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

QString makeVCard(const SQLResult &contacts)
{
    const qsizetype first = columnIndex(contacts, QStringLiteral("First"));
    const qsizetype last = columnIndex(contacts, QStringLiteral("Last"));
    const qsizetype organization = columnIndex(contacts, QStringLiteral("Organization"));
    const qsizetype phones = columnIndex(contacts, QStringLiteral("Phones"));
    const qsizetype emails = columnIndex(contacts, QStringLiteral("Emails"));

    QString out;
    for (const QStringList &row : contacts.rows) {
        const QString firstName = cell(row, first);
        const QString lastName = cell(row, last);
        const QString org = cell(row, organization);
        const QString phonesText = cell(row, phones);
        const QString emailsText = cell(row, emails);
        const QString fullName = trimmedValue(firstName + u' ' + lastName);
        if (fullName.isEmpty() && org.isEmpty() && phonesText.isEmpty() && emailsText.isEmpty())
            continue;

        appendLine(out, QStringLiteral("BEGIN:VCARD"));
        appendLine(out, QStringLiteral("VERSION:3.0"));
        appendLine(out, QStringLiteral("N:") + escapedContentValue(lastName) + u';' +
                            escapedContentValue(firstName) + QStringLiteral(";;;"));
        appendLine(out, QStringLiteral("FN:") +
                            escapedContentValue(fullName.isEmpty() ? org : fullName));
        if (!org.isEmpty())
            appendLine(out, QStringLiteral("ORG:") + escapedContentValue(org));
        for (const QString &phone : splitList(phonesText))
            appendLine(out, QStringLiteral("TEL;TYPE=CELL:") + escapedContentValue(phone));
        for (const QString &email : splitList(emailsText))
            appendLine(out, QStringLiteral("EMAIL:") + escapedContentValue(email));
        appendLine(out, QStringLiteral("END:VCARD"));
    }
    return out;
}

QString makeICalendar(const SQLResult &events)
{
    return makeICalendar(events, QDateTime::currentDateTimeUtc());
}

QString makeICalendar(const SQLResult &events, const QDateTime &stamp)
{
    const qsizetype title = columnIndex(events, QStringLiteral("Event"));
    const qsizetype start = columnIndex(events, QStringLiteral("Start"));
    const qsizetype end = columnIndex(events, QStringLiteral("End"));

    const QString writePattern = QStringLiteral("yyyyMMdd'T'HHmmss");
    // Times are local on both sides and written without a zone, so only the fields matter.
    // Reading them zone-free ("yyyy-MM-dd HH:mm:ss") keeps a time inside a daylight-saving
    // gap as written instead of shifting or losing it.
    const auto localTime = [&](const QString &text) -> QString {
        const QStringList parts = text.split(u' ');
        if (parts.size() != 2)
            return {};
        const QDate date = QDate::fromString(parts.at(0), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(parts.at(1), QStringLiteral("HH:mm:ss"));
        if (!date.isValid() || !time.isValid())
            return {};
        return QDateTime(date, time, Qt::UTC).toString(writePattern);
    };
    // Every event needs a DTSTAMP; one moment for the whole document, in UTC as required.
    const QString stampText = stamp.toUTC().toString(writePattern) + u'Z';

    QString out;
    appendLine(out, QStringLiteral("BEGIN:VCALENDAR"));
    appendLine(out, QStringLiteral("VERSION:2.0"));
    appendLine(out, QStringLiteral("PRODID:-//Korvane//Phone Recovery//EN"));
    for (qsizetype number = 0; number < events.rows.size(); ++number) {
        const QStringList &row = events.rows.at(number);
        const QString summary = cell(row, title);
        if (summary.isEmpty())
            continue;
        appendLine(out, QStringLiteral("BEGIN:VEVENT"));
        appendLine(out, QStringLiteral("UID:vx-%1@korvane").arg(number));
        appendLine(out, QStringLiteral("DTSTAMP:") + stampText);
        appendLine(out, QStringLiteral("SUMMARY:") + escapedContentValue(summary));
        if (const QString text = localTime(cell(row, start)); !text.isEmpty())
            appendLine(out, QStringLiteral("DTSTART:") + text);
        if (const QString text = localTime(cell(row, end)); !text.isEmpty())
            appendLine(out, QStringLiteral("DTEND:") + text);
        appendLine(out, QStringLiteral("END:VEVENT"));
    }
    appendLine(out, QStringLiteral("END:VCALENDAR"));
    return out;
}
