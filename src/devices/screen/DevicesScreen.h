#pragma once

#include "DBItem.h"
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
    // Where device backups and crash logs are written.
    Q_PROPERTY(QString archiveFolder READ archiveFolder CONSTANT)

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

    [[nodiscard]] DeviceModel *vm() const { return m_vm; }
    void setVm(DeviceModel *vm);
    [[nodiscard]] bool exporting() const { return m_exporting > 0; }
    [[nodiscard]] static QString archiveFolder();

    [[nodiscard]] static QString toRaw(DataView view);
    [[nodiscard]] static std::optional<DataView> dataViewFromRaw(const QString &raw);
    // The table title of a data view given by its raw value; empty for "none" and unknown text.
    Q_INVOKABLE [[nodiscard]] static QString dataViewTitle(const QString &raw);

    // The tools are looked for, the backups listed, and only when the tools are there and no
    // device is listed, the devices listed, in that order.
    Q_INVOKABLE void appear();

    // Records with a fresh identity each time.
    Q_INVOKABLE [[nodiscard]] static DBItem makeDBItem(const QString &path);
    Q_INVOKABLE [[nodiscard]] static PlistItem makePlistItem(const QByteArray &data,
                                                             const QString &name);
    Q_INVOKABLE [[nodiscard]] static GhostDetail makeGhostDetail(const QString &title,
                                                                 const QStringList &lines);

    // The text an extra export writes for a whole result: "vcard" or "ics".
    [[nodiscard]] static QString exportText(const QString &kind, const SQLResult &result);
    // Writes it as UTF-8, replacing the file in one step, off the GUI thread; the answer
    // comes as exported().
    Q_INVOKABLE void saveText(const QString &kind, const QueryResult &result, const QUrl &file);
    [[nodiscard]] static bool writeText(const QString &text, const QString &path);

signals:
    void vmChanged();
    void exportingChanged();
    void exported(const QUrl &file, bool ok);

private:
    QPointer<DeviceModel> m_vm;
    int m_exporting = 0;
};
