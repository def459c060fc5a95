#pragma once

#include "StoreAccess.h"
#include "AdvisorModel.h"
#include "ClipboardTool.h"
#include "PermissionGrant.h"
#include "PrivacyFiles.h"
#include "PrivacyScanner.h"
#include "PrivacyServiceGroup.h"
#include "ScanListModel.h"
#include "Shell.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The privacy tool: the data-store inventory, the apps' permission grants with revoke, the
// clipboard, Voice Memos recordings, diagnostic reports, the firewall's recent activity and
// the Markdown report. GUI thread only; blocking reads run on worker threads.
class PrivacyModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(ScanListModel *inventory READ inventory CONSTANT)
    Q_PROPERTY(QVariantList grants READ grantsVariant NOTIFY grantsChanged)
    Q_PROPERTY(QVariantList serviceGroups READ serviceGroupsVariant NOTIFY serviceGroupsChanged)
    Q_PROPERTY(QStringList firewallLines READ firewallLines WRITE setFirewallLines NOTIFY
                   firewallLinesChanged)
    Q_PROPERTY(bool loadedPermissions READ loadedPermissions NOTIFY loadedPermissionsChanged)
    Q_PROPERTY(bool fdaGranted READ fdaGranted NOTIFY fdaGrantedChanged)
    Q_PROPERTY(QString permissionStatus READ permissionStatus NOTIFY permissionStatusChanged)
    Q_PROPERTY(AdvisorModel *advisor READ advisor CONSTANT)
    Q_PROPERTY(ClipboardInfo clipboard READ clipboard WRITE setClipboard NOTIFY clipboardChanged)
    Q_PROPERTY(QVariantList recordings READ recordingsVariant NOTIFY recordingsChanged)
    Q_PROPERTY(int recordingCount READ recordingCount NOTIFY recordingsChanged)
    Q_PROPERTY(QVariantList dataLogs READ dataLogsVariant NOTIFY dataLogsChanged)
    Q_PROPERTY(int dataLogCount READ dataLogCount NOTIFY dataLogsChanged)
    Q_PROPERTY(bool extrasLoaded READ extrasLoaded NOTIFY extrasLoadedChanged)
    // Why a recording or report is still listed after the user removed it.
    Q_PROPERTY(QString fileStatus READ fileStatus NOTIFY fileStatusChanged)

public:
    using Grant = PermissionGrant;
    using ServiceGroup = PrivacyServiceGroup;

    explicit PrivacyModel(QObject *parent = nullptr);

    // Where the catalogue, the consent databases, the recordings, the reports and the
    // firewall log are looked for. Tests point it at a fixture tree.
    void setRoots(const PrivacyScanner::Roots &roots) { m_roots = roots; }
    [[nodiscard]] const PrivacyScanner::Roots &roots() const { return m_roots; }

    [[nodiscard]] ScanListModel *inventory() const { return m_inventory; }
    [[nodiscard]] AdvisorModel *advisor() const { return m_advisor; }

    [[nodiscard]] const QList<Grant> &grants() const { return m_grants; }
    [[nodiscard]] QVariantList grantsVariant() const;
    [[nodiscard]] const QList<ServiceGroup> &serviceGroups() const { return m_serviceGroups; }
    [[nodiscard]] QVariantList serviceGroupsVariant() const;
    [[nodiscard]] QStringList firewallLines() const { return m_firewallLines; }
    void setFirewallLines(const QStringList &lines);
    [[nodiscard]] bool loadedPermissions() const { return m_loadedPermissions; }
    [[nodiscard]] bool fdaGranted() const { return m_fdaGranted; }
    [[nodiscard]] QString permissionStatus() const { return m_permissionStatus; }
    [[nodiscard]] ClipboardInfo clipboard() const { return m_clipboard; }
    void setClipboard(const ClipboardInfo &info);
    [[nodiscard]] const QList<Recording> &recordings() const { return m_recordings; }
    [[nodiscard]] QVariantList recordingsVariant() const;
    [[nodiscard]] int recordingCount() const { return int(m_recordings.size()); }
    [[nodiscard]] const QList<DataLog> &dataLogs() const { return m_dataLogs; }
    [[nodiscard]] QVariantList dataLogsVariant() const;
    [[nodiscard]] int dataLogCount() const { return int(m_dataLogs.size()); }
    [[nodiscard]] bool extrasLoaded() const { return m_extrasLoaded; }
    [[nodiscard]] QString fileStatus() const { return m_fileStatus; }

    // Tests Full Disk Access, reads and groups the grants, sets the status. Only the newest
    // of overlapping loads publishes; each finishes when its read has.
    QFuture<void> loadPermissions();
    // Reads the clipboard, lists recordings and reports.
    QFuture<void> loadExtras();
    // The recent firewall lines: the firewall log's tail, else the unified log's. Blocks.
    [[nodiscard]] static QStringList firewallActivity(const QString &logPath);
    [[nodiscard]] QString firewallLogPath() const;
    // Resets one grant with tccutil and reloads; a failure stays in the status.
    QFuture<void> revoke(const Grant &grant);
    // The Markdown report at a given moment.
    [[nodiscard]] QString report(const QDateTime &now) const;
    Q_INVOKABLE [[nodiscard]] QString report() const;

    // The screen's sequences, which start the work and return at once.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void startRevoke(const PermissionGrant &grant);
    Q_INVOKABLE void refreshClipboard();
    Q_INVOKABLE void clearClipboard();
    // Moves files to the Trash; entries whose move failed stay listed and fileStatus says why.
    Q_INVOKABLE void deleteRecording(const QString &id);
    Q_INVOKABLE void deleteDataLog(const QString &id);
    Q_INVOKABLE void clearDataLogs();
    // Reads a listed report's first bytes off the GUI thread; answers with shownDataLogRead,
    // the text as the sheet shows it (each line cut, what would act marked).
    Q_INVOKABLE void readDataLog(const QString &id);
    // Writes the report atomically, off the GUI thread (a save flushes the disk); false, with
    // fileStatus set, when it could not.
    QFuture<bool> saveReport(const QUrl &location);
    Q_INVOKABLE void startSaveReport(const QUrl &location) { (void)saveReport(location); }

    Q_INVOKABLE [[nodiscard]] static QString settingsURL(const QString &rawService);
    Q_INVOKABLE void openSettings(const QString &rawService) const;
    Q_INVOKABLE void openLink(const QString &link) const;

    // Pure pieces, tested on their own.
    [[nodiscard]] static ServiceGroup group(const QString &rawService, const QList<Grant> &grants);
    [[nodiscard]] static QList<ServiceGroup> groups(const QList<Grant> &grants);
    [[nodiscard]] static QString statusText(bool fdaGranted, const QList<Grant> &grants,
                                            int groupCount);
    // The tccutil line for a grant; empty when the service is not a plain identifier (it
    // comes from another program's database, so it never reaches the shell otherwise).
    [[nodiscard]] static QString revokeCommand(const Grant &grant);
    [[nodiscard]] static QString revokeFailure(const QString &output);
    [[nodiscard]] static QString unifiedLogCommand();

    // The firewall log's lines shown, and the most of its end read for them.
    static constexpr int kFirewallLines = 60;
    static constexpr qint64 kFirewallReadLimit = 256 * 1024;
    // The most of a failed revoke's output the status line repeats.
    static constexpr qsizetype kRevokeOutputLength = 80;
    // The limit of a report's bytes shown in the sheet.
    static constexpr qint64 kReportReadLimit = 200000;
    // The longest line of a report the sheet lays out.
    static constexpr qsizetype kShownReportLineCodePoints = 2000;

signals:
    void grantsChanged();
    void serviceGroupsChanged();
    void firewallLinesChanged();
    void loadedPermissionsChanged();
    void fdaGrantedChanged();
    void permissionStatusChanged();
    void clipboardChanged();
    void recordingsChanged();
    void dataLogsChanged();
    void extrasLoadedChanged();
    void fileStatusChanged();
    void shownDataLogRead(const QString &id, const QString &text);

private:
    void setPermissionStatus(const QString &status);
    void setFileStatus(const QString &status);
    void trashNextDataLog();
    // By value: the row these name may be erased (by `removed`) before the move's follow-ups
    // are all attached, when the move ends at once.
    void trashEntry(QByteArray path, std::optional<ListedItem::Identity> listed, QString name,
                    std::function<void()> removed);

    PrivacyScanner::Roots m_roots = PrivacyScanner::Roots::current();
    ScanListModel *m_inventory = nullptr;
    QList<Grant> m_grants;
    QList<ServiceGroup> m_serviceGroups;
    QStringList m_firewallLines;
    bool m_loadedPermissions = false;
    // Where the system has no such permission there is nothing to wait for: the card asking
    // for it never shows, not even before the first check ends.
    bool m_fdaGranted = !StoreAccess::hasFullDiskAccess();
    QString m_permissionStatus;
    AdvisorModel *m_advisor = nullptr;
    ClipboardInfo m_clipboard;
    QList<Recording> m_recordings;
    QList<DataLog> m_dataLogs;
    bool m_extrasLoaded = false;
    QString m_fileStatus;
    QList<DataLog> m_clearQueue; // reports "Clear all" is still moving, the current first
    int m_clearFailures = 0;
    QString m_clearReason; // why the first of them was not moved
    // Why the last listing left the reports or recordings folders unread; empty when it didn't.
    QString m_refusedFolders;
    int m_permissionLoads = 0;
    int m_extrasLoads = 0;
};
