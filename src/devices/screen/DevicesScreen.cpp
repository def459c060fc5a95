#include "DevicesScreen.h"

#include "ContactsCalendar.h"
#include "Continuation.h"
#include "DeviceModel.h"
#include "Volumes.h"

#include <QSaveFile>
#include <QtConcurrent>

namespace {

struct DataViewEntry
{
    DevicesScreen::DataView view;
    const char16_t *raw;
    const char16_t *title;
};

constexpr DataViewEntry kDataViews[] = {
    {DevicesScreen::DataView::None, u"none", u""},
    {DevicesScreen::DataView::Messages, u"messages", u"Messages"},
    {DevicesScreen::DataView::Links, u"links", u"Safari history"},
    {DevicesScreen::DataView::Calls, u"calls", u"Call & FaceTime log"},
    {DevicesScreen::DataView::Locations, u"locations", u"Location log"},
    {DevicesScreen::DataView::Whatsapp, u"whatsapp", u"WhatsApp messages"},
    {DevicesScreen::DataView::Contacts, u"contacts", u"Contacts"},
    {DevicesScreen::DataView::Notes, u"notes", u"Notes"},
    {DevicesScreen::DataView::Reminders, u"reminders", u"Reminders"},
    {DevicesScreen::DataView::Journal, u"journal", u"Journal"},
    {DevicesScreen::DataView::Calendar, u"calendar", u"Calendar"},
    {DevicesScreen::DataView::Voicememos, u"voicememos", u"Voice Memos"},
    {DevicesScreen::DataView::Bookmarks, u"bookmarks", u"Safari bookmarks"},
    {DevicesScreen::DataView::Mail, u"mail", u"Mail"},
};

} // namespace

void DevicesScreen::setVm(DeviceModel *vm)
{
    if (m_vm == vm)
        return;
    m_vm = vm;
    emit vmChanged();
}

QString DevicesScreen::archiveFolder()
{
    return archiveDriveRoot() + QStringLiteral("/DeviceArchives");
}

QString DevicesScreen::toRaw(DataView view)
{
    for (const DataViewEntry &entry : kDataViews) {
        if (entry.view == view)
            return QString::fromUtf16(entry.raw);
    }
    return {};
}

std::optional<DevicesScreen::DataView> DevicesScreen::dataViewFromRaw(const QString &raw)
{
    for (const DataViewEntry &entry : kDataViews) {
        if (raw == QStringView(entry.raw))
            return entry.view;
    }
    return std::nullopt;
}

QString DevicesScreen::dataViewTitle(const QString &raw)
{
    for (const DataViewEntry &entry : kDataViews) {
        if (raw == QStringView(entry.raw))
            return QString::fromUtf16(entry.title);
    }
    return {};
}

void DevicesScreen::appear()
{
    if (!m_vm)
        return;
    DeviceModel *vm = m_vm;
    vm->checkTools();
    // The devices are looked at after the backup list, and only while none is listed: an
    // existing list is refreshed by the user. The steps go on if the screen goes meanwhile.
    Continuation::after(vm->refreshBackups()).then(vm, [vm] {
        if (vm->toolsInstalled() && vm->devices().isEmpty())
            (void)vm->refreshDevices();
    });
}

DBItem DevicesScreen::makeDBItem(const QString &path)
{
    return {QUuid::createUuid(), QUrl::fromLocalFile(path)};
}

PlistItem DevicesScreen::makePlistItem(const QByteArray &data, const QString &name)
{
    return {QUuid::createUuid(), data, name};
}

GhostDetail DevicesScreen::makeGhostDetail(const QString &title, const QStringList &lines)
{
    return {QUuid::createUuid(), title, lines};
}

QString DevicesScreen::exportText(const QString &kind, const SQLResult &result)
{
    return kind == u"vcard" ? makeVCard(result) : makeICalendar(result);
}

bool DevicesScreen::writeText(const QString &text, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

void DevicesScreen::saveText(const QString &kind, const QueryResult &result, const QUrl &file)
{
    const QString path = file.toLocalFile();
    const SQLResult table = result.result;
    if (m_exporting++ == 0)
        emit exportingChanged();
    Continuation::after(QtConcurrent::run([kind, table, path] {
        return !path.isEmpty() && writeText(exportText(kind, table), path);
    })).then(this, [this, file](bool ok) {
        if (--m_exporting == 0)
            emit exportingChanged();
        emit exported(file, ok);
    });
}
