#pragma once

#include "DBItem.h"
#include "DeviceModelArtifact.h"
#include "DeviceModelInstalledApp.h"
#include "GhostDetail.h"
#include "PlistItem.h"
#include "QueryResult.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DeviceModel;

// The device screen's helper: the start-up task it runs each time it appears, the records
// through which it opens sheets, and the text exports of its tables. It holds no state that
// outlives the screen.
class DevicesScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DeviceModel *vm READ vm WRITE setVm NOTIFY vmChanged)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    // Where device backups and crash logs are written: empty until appear() has looked at which
    // drives are there (on a worker).
    Q_PROPERTY(QString archiveFolder READ archiveFolder NOTIFY archiveFolderChanged)

public:
    // The screen's data views; raw values are the case names.
    enum class DataView {
        None,
        Messages,
        Links,
        Calls,
        Locations,
        Whatsapp,
        Contacts,
        Notes,
        Reminders,
        Journal,
        Calendar,
        Voicememos,
        Bookmarks,
        Mail
    };
    Q_ENUM(DataView)

    explicit DevicesScreen(QObject *parent = nullptr) : QObject(parent) {}
    ~DevicesScreen() override;

    [[nodiscard]] DeviceModel *vm() const { return m_vm; }
    void setVm(DeviceModel *vm);
    [[nodiscard]] bool exporting() const { return m_exporting > 0; }
    [[nodiscard]] QString archiveFolder() const { return m_archiveFolder; }

    [[nodiscard]] static QString toRaw(DataView view);
    [[nodiscard]] static std::optional<DataView> dataViewFromRaw(const QString &raw);
    // The table title of a data view given by its raw value; empty for "none" and unknown text.
    Q_INVOKABLE [[nodiscard]] static QString dataViewTitle(const QString &raw);

    // The tools are looked for, the backups listed, and only when the tools are there and no
    // device is listed, the devices listed, in that order.
    Q_INVOKABLE void appear();

    // Records with a fresh identity each time.
    Q_INVOKABLE [[nodiscard]] static DBItem makeDBItem(const QString &path);
    // name: the file's own name, shown as the viewer's title instead of the copy's.
    Q_INVOKABLE [[nodiscard]] static DBItem makeDBItemForUrl(const QUrl &file,
                                                             const QString &name = {});
    Q_INVOKABLE [[nodiscard]] static PlistItem makePlistItem(const QByteArray &data,
                                                             const QString &name);
    // An app to remove from a device, as the clean-up card names it (no version).
    Q_INVOKABLE [[nodiscard]] static DeviceModelInstalledApp
    makeInstalledApp(const QString &bundleId, const QString &name);
    // A database's traces for the fragments sheet. The deletions at mayBeEarlierAt are marked
    // as perhaps earlier copies of live rows; earlier says the lines are earlier versions of
    // rows the database still holds, not deletions.
    Q_INVOKABLE [[nodiscard]] static GhostDetail
    makeGhostDetail(const QString &title, const QStringList &lines,
                    const QList<int> &mayBeEarlierAt = {}, bool earlier = false);

    // The text an extra export writes for a whole result: "vcard" or "ics".
    [[nodiscard]] static QString exportText(const QString &kind, const SQLResult &result);
    // Writes it as UTF-8, replacing the file in one step, off the GUI thread; the answer
    // comes as exported(), with the sentence of a failed write.
    Q_INVOKABLE void saveText(const QString &kind, const QueryResult &result, const QUrl &file);

    // A result with nothing in it, for a table that is to show nothing.
    Q_INVOKABLE [[nodiscard]] static QueryResult emptyResult() { return {}; }

    // Starts the query of a data view ("messages", "calls", ...); the answer comes as
    // dataViewLoaded(), only for the latest request.
    Q_INVOKABLE void loadDataView(const QString &view);
    // Reads the camera-roll photo with this file name (a location pin's) off the GUI thread;
    // answered by photoFetched, with found false when the backup doesn't hold it.
    Q_INVOKABLE void fetchPhoto(const QString &name);
    // Opens the backup in a folder chosen in a folder panel.
    Q_INVOKABLE void openBackupFolder(const QUrl &folder);
    // Extracts every file of the app's domain into the chosen folder's subfolder named after
    // the app, then shows that subfolder in the file manager whatever came of it.
    Q_INVOKABLE void extractApp(const QString &domain, const QString &name, const QUrl &folder);
    // Where the extraction panel opens: the Downloads folder of the home folder.
    Q_INVOKABLE [[nodiscard]] static QUrl downloadsFolder();
    // Reads a property-list file (a private copy of a backup's file) off the GUI thread;
    // answered by plistRead with the item, or ok false when it could not be read.
    Q_INVOKABLE void readPlist(const QUrl &file, const QString &name);
    // How a known personal-data file opens: "sqlite", "plist" or "audio".
    Q_INVOKABLE [[nodiscard]] static QString artifactKind(const DeviceModelArtifact &artifact);
    // The alert's text when the file of an artifact could not be had.
    Q_INVOKABLE [[nodiscard]] static QString
    artifactMissingText(const DeviceModelArtifact &artifact);
    // Bytes of a property list read at most; a larger file is not read.
    static constexpr qint64 kPlistReadLimit = 64LL * 1024 * 1024;
    [[nodiscard]] static std::optional<QByteArray> readPlistBytes(const QString &path);

signals:
    void vmChanged();
    void exportingChanged();
    void archiveFolderChanged();
    void exported(const QUrl &file, bool ok, const QString &error);
    void dataViewLoaded(const QString &view, const QueryResult &result);
    void plistRead(bool ok, const PlistItem &item);
    void photoFetched(const QString &name, const QByteArray &data, bool found);
    // An extraction ended; its folder has been handed to the file manager.
    void extracted(const QString &destination);

private:
    // Lets go of the last data view's table (QueryResult::release): its view has closed.
    void releaseShown();

    QPointer<DeviceModel> m_vm;
    // The data view the page asked for last, and the last table it was answered with.
    QString m_asked;
    QueryResult m_shown;
    int m_exporting = 0;
    QString m_archiveFolder;
};
