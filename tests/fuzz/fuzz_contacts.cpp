#include "ContactsCalendar.h"
#include "FuzzInput.h"

#include <QStringList>

namespace {

// Every content line of a vCard or iCalendar ends in CR LF, and no value may put a raw
// carriage return or line feed (the formats' line breaks) inside one: it would start a
// forged line of its own.
void checkContentLines(const QString &document)
{
    if (document.isEmpty())
        return;
    FUZZ_CHECK(document.endsWith(QLatin1String("\r\n")));
    const QStringList lines = document.chopped(2).split(QLatin1String("\r\n"));
    for (const QString &line : lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
}

} // namespace

// The contact and event writers with any values: fields are cut at 0xFF bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    QStringList fields;
    while (!rest.isEmpty() && fields.size() < 16)
        fields.append(QString::fromUtf8(FuzzInput::nextField(rest)));
    while (fields.size() < 8)
        fields.append(QString());

    SQLResult contacts;
    contacts.columns = {QStringLiteral("First"), QStringLiteral("Last"),
                        QStringLiteral("Organization"), QStringLiteral("Phones"),
                        QStringLiteral("Emails")};
    contacts.rows = {fields.mid(0, 5)};
    checkContentLines(makeVCard(contacts));

    SQLResult events;
    events.columns = {QStringLiteral("Event"), QStringLiteral("Start"), QStringLiteral("End")};
    events.rows = {fields.mid(5, 3)};
    checkContentLines(makeICalendar(events, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)));
    return 0;
}
