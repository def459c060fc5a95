#include "DevicesScreen.h"

#include "TextFileSaver.h"

#include "ContactsCalendar.h"
#include "Continuation.h"
#include "DeviceModel.h"
#include "FileReveal.h"
#include "Files.h"
#include "HomeFolder.h"
#include "Volumes.h"
#include "WorkPool.h"

#include <QFile>
#include <QFileInfo>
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
    if (m_vm)
        disconnect(m_vm, nullptr, this, nullptr);
    m_vm = vm;
    if (vm) {
        connect(vm, &DeviceModel::queryAnswered, this,
                [this](const QString &view, const SQLResult &result) {
                    const QueryResult answer(result);
                    // Only an answer for the view asked for last is shown (the page drops
                    // others): it takes the place of the table shown before.
                    if (view == m_asked) {
                        releaseShown();
                        m_shown = answer;
                    }
                    emit dataViewLoaded(view, answer);
                });
        connect(vm, &DeviceModel::backupForgotten, this, [this] {
            m_asked.clear();
            releaseShown();
        });
    }
    emit vmChanged();
}

DevicesScreen::~DevicesScreen()
{
    releaseShown();
}

void DevicesScreen::releaseShown()
{
    m_shown.release();
    m_shown = {};
}

void DevicesScreen::loadDataView(const QString &view)
{
    // The page clears the table it showed as it asks for another.
    m_asked = view;
    releaseShown();
    if (m_vm)
        m_vm->startQuery(view);
}

void DevicesScreen::fetchPhoto(const QString &name)
{
    if (!m_vm) {
        emit photoFetched(name, {}, false);
        return;
    }
    // A read that never ends (the backup went away) still answers, so the pin's spinner stops.
    // A photo of a backup closed or replaced meanwhile is not shown: the pins that asked for it
    // went with that backup.
    const quint64 generation = m_vm->backupGeneration();
    Continuation::after(m_vm->photoFile(name))
        .onCanceled(this, [] { return std::optional<QByteArray>(); })
        .then(this, [this, name, generation](const std::optional<QByteArray> &bytes) {
            if (!m_vm || m_vm->backupGeneration() != generation)
                return;
            emit photoFetched(name, bytes.value_or(QByteArray()), bytes.has_value());
        });
}

void DevicesScreen::openBackupFolder(const QUrl &folder)
{
    if (m_vm && folder.isLocalFile())
        (void)m_vm->openBackupFolder(folder.toLocalFile());
}

void DevicesScreen::extractApp(const QString &domain, const QString &name, const QUrl &folder)
{
    if (!m_vm || !folder.isLocalFile())
        return;
    // The apps list gives the domain as it shows it: its own domain is extracted, and nothing
    // when the list can't tell which one that is.
    const std::optional<QString> whole = m_vm->appDomainShownAs(domain);
    if (!whole)
        return;
    const QString destination = DeviceModel::appDataDestination(folder.toLocalFile(), name);
    // A refused extraction (a folder inside the backup, one that can't be used) made no
    // folder: there is nothing to show, and the file manager's fallback would open the folder
    // around it instead. Whether there is one is looked at on a worker.
    Continuation::after(m_vm->extractAppData(*whole, destination))
        .then(this,
              [destination] {
                  return QtConcurrent::run(
                      workPool(), [destination] { return QFileInfo(destination).isDir(); });
              })
        .unwrap()
        .then(this, [this, destination](bool made) {
            if (made)
                revealInFileManager(destination);
            emit extracted(destination);
        });
}

QUrl DevicesScreen::downloadsFolder()
{
    return QUrl::fromLocalFile(homeFolder() + QStringLiteral("/Downloads"));
}

std::optional<QByteArray> DevicesScreen::readPlistBytes(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    return readWholeFile(file.handle(), kPlistReadLimit);
}

void DevicesScreen::readPlist(const QUrl &file, const QString &name)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    Continuation::after(QtConcurrent::run(workPool(), [path] {
        return readPlistBytes(path);
    })).then(this, [this, name](const std::optional<QByteArray> &bytes) {
        if (bytes)
            emit plistRead(true, makePlistItem(*bytes, name));
        else
            emit plistRead(false, PlistItem{});
    });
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
    // Which drive is the archive's depends on which are there now.
    Continuation::after(QtConcurrent::run(workPool(), [] {
        return archiveDriveRoot() + QStringLiteral("/DeviceArchives");
    })).then(this, [this](const QString &folder) {
        if (folder != m_archiveFolder) {
            m_archiveFolder = folder;
            emit archiveFolderChanged();
        }
    });
    if (!m_vm)
        return;
    DeviceModel *vm = m_vm;
    const QFuture<void> toolsChecked = vm->checkTools();
    // The devices are looked at after the backup list and the look for the tools, and only
    // while none is listed: an existing list is refreshed by the user. The steps go on if the
    // screen goes meanwhile.
    Continuation::after(vm->refreshBackups()).then(vm, [vm, toolsChecked] {
        Continuation::after(toolsChecked).then(vm, [vm] {
            if (vm->toolsInstalled() && vm->devices().isEmpty())
                (void)vm->refreshDevices();
        });
    });
}

DBItem DevicesScreen::makeDBItem(const QString &path)
{
    return {QUuid::createUuid(), QUrl::fromLocalFile(path), {}};
}

DBItem DevicesScreen::makeDBItemForUrl(const QUrl &file, const QString &name)
{
    return {QUuid::createUuid(), file, name};
}

QString DevicesScreen::artifactKind(const DeviceModelArtifact &artifact)
{
    return DeviceModelArtifact::toRaw(artifact.kind);
}

QString DevicesScreen::artifactMissingText(const DeviceModelArtifact &artifact)
{
    // Two system databases that ordinary backups leave out.
    if (artifact.id == u"knowledge" || artifact.id == u"routined")
        return artifact.name +
               QStringLiteral(" isn't in this backup. Apple leaves this system database out of "
                              "normal iOS backups. Reading it needs a full file-system "
                              "extraction, not a standard backup.");
    const QString file = artifact.path.section(u'/', -1);
    return artifact.name +
           QStringLiteral(" isn't in this backup, or its file couldn't be decrypted. (Searched "
                          "the whole backup for %1.)")
               .arg(file);
}

PlistItem DevicesScreen::makePlistItem(const QByteArray &data, const QString &name)
{
    return {QUuid::createUuid(), data, name};
}

DeviceModelInstalledApp DevicesScreen::makeInstalledApp(const QString &bundleId,
                                                        const QString &name)
{
    DeviceModelInstalledApp app;
    app.id = bundleId;
    app.name = name;
    return app;
}

GhostDetail DevicesScreen::makeGhostDetail(const QString &title, const QStringList &lines,
                                           const QList<int> &mayBeEarlierAt, bool earlier)
{
    QStringList shown = lines;
    for (const int at : mayBeEarlierAt) {
        if (at >= 0 && at < shown.size())
            shown[at].prepend(QStringLiteral("[May be an earlier copy] "));
    }
    return {QUuid::createUuid(), title, shown, earlier};
}

QString DevicesScreen::exportText(const QString &kind, const SQLResult &result)
{
    return kind == u"vcard" ? makeVCard(result) : makeICalendar(result);
}

void DevicesScreen::saveText(const QString &kind, const QueryResult &result, const QUrl &file)
{
    const QString path = file.toLocalFile();
    const SQLResult table = result.table();
    if (m_exporting++ == 0)
        emit exportingChanged();
    Continuation::after(QtConcurrent::run(workPool(), [kind, table, path] {
        return TextFileSaver::writeTextFile(exportText(kind, table), path);
    })).then(this, [this, file](const QString &error) {
        if (--m_exporting == 0)
            emit exportingChanged();
        emit exported(file, error.isEmpty(), error);
    });
}
