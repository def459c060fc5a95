#include "ArchiveCategories.h"

#include "ContactsCalendar.h"
#include "CsvText.h"

namespace ArchiveCategories {

Info info(DeviceModel::ArchiveCategory category)
{
    using C = DeviceModel::ArchiveCategory;
    switch (category) {
    case C::Photos:
        return {QStringLiteral("Photos"), Form::Files, {}, 0};
    case C::Screenshots:
        return {QStringLiteral("Screenshots"), Form::Files, {}, 0};
    case C::Messages:
        return {QStringLiteral("Messages"), Form::Csv, QStringLiteral("messages.csv"), 500};
    case C::Whatsapp:
        return {QStringLiteral("WhatsApp"), Form::Csv, QStringLiteral("whatsapp.csv"), 3000};
    case C::Contacts:
        return {QStringLiteral("Contacts"), Form::VCard, QStringLiteral("contacts.vcf"), 5000};
    case C::Calendar:
        return {QStringLiteral("Calendar"), Form::ICalendar, QStringLiteral("calendar.ics"), 5000};
    case C::Calls:
        return {QStringLiteral("Call & FaceTime log"), Form::Csv, QStringLiteral("calls.csv"),
                2000};
    case C::Notes:
        return {QStringLiteral("Notes"), Form::Csv, QStringLiteral("notes.csv"), 3000};
    case C::Safari:
        return {QStringLiteral("Safari history"), Form::Csv, QStringLiteral("safari-history.csv"),
                500};
    }
    return {};
}

QString fileText(Form form, const SQLResult &table)
{
    switch (form) {
    case Form::VCard:
        return makeVCard(table);
    case Form::ICalendar:
        return makeICalendar(table);
    case Form::Csv:
    case Form::Files:
        break;
    }
    return csvText(table);
}

bool keptInPhotos(const QString &name, qint64 bytes, const QSet<QString> &videoExtensions)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name that starts with its only dot has no extension.
    const QString extension = dot <= 0 ? QString() : name.sliced(dot + 1).toLower();
    if (extension == QStringLiteral("webp"))
        return false;
    if (videoExtensions.contains(extension))
        return true;
    return bytes < 1 || bytes >= 30000;
}

} // namespace ArchiveCategories
