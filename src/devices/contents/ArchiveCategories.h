#pragma once

#include "DeviceModel.h"

#include <QSet>
#include <QString>

// What the archive writes for each category: its title (also the name of its subfolder), the
// file a table category becomes, how many rows it takes and in which form. Pure.
namespace ArchiveCategories {

enum class Form {
    Files,     // the photo listing's files, each under its own name
    Csv,       // the table as CSV
    VCard,     // contacts as vCard
    ICalendar, // events as iCalendar
};

struct Info
{
    QString title;
    Form form = Form::Csv;
    QString fileName; // empty for Files
    qint64 limit = 0; // rows; 0 for Files
};

[[nodiscard]] Info info(DeviceModel::ArchiveCategory category);

// The table as the text of the category's file: CSV, vCard or iCalendar.
[[nodiscard]] QString fileText(Form form, const SQLResult &table);

// Whether a camera-roll file goes into "Photos": "webp" never, a video at any size, any other
// file unless it has 1 to 29999 bytes (small images are thumbnails and icons). The extension
// is taken from the name, in any letter case.
[[nodiscard]] bool keptInPhotos(const QString &name, qint64 bytes,
                                const QSet<QString> &videoExtensions);

} // namespace ArchiveCategories
