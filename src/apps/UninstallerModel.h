#pragma once

#include "InstalledApp.h"
#include "ScanListModel.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The uninstaller: the installed apps, the one the user picked, every file it
// left outside its bundle as a cleaning list, and removing the ticked ones (and
// the app itself) with a Markdown list of what is there. Lives on the GUI
// thread.
class UninstallerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList apps READ appsVariant NOTIFY appsChanged)
    // apps filtered by search and sorted by name.
    Q_PROPERTY(QVariantList filteredApps READ filteredAppsVariant NOTIFY filteredAppsChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // The selected app's id (InstalledApp::id()); empty when nothing is selected.
    Q_PROPERTY(QString selectedAppID READ selectedAppIDText WRITE setSelectedAppIDText NOTIFY
                   selectedAppIDChanged)
    // The selected app as listed in apps; undefined without one.
    Q_PROPERTY(QVariant selectedApp READ selectedAppVariant NOTIFY selectedAppChanged)
    // The leftovers of the selected app; a new list for every search.
    Q_PROPERTY(ScanListModel *traces READ traces NOTIFY tracesChanged)
    Q_PROPERTY(qint64 appBytes READ appBytesValue NOTIFY appBytesChanged)
    Q_PROPERTY(bool appBytesKnown READ appBytesKnown NOTIFY appBytesChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool includeApp READ includeApp WRITE setIncludeApp NOTIFY includeAppChanged)
    // The app whose leftovers traces lists; empty for the list the model starts with.
    Q_PROPERTY(QString tracesAppID READ tracesAppID NOTIFY tracesChanged)

public:
    // Where apps and leftovers come from; tests give fixtures.
    using AppScan = std::function<QList<InstalledApp>()>;
    // unnamed gets how many files were left out because their names are not text.
    using LeftoversScan = std::function<QList<ScanItem>(const InstalledApp &, int *unnamed)>;

    explicit UninstallerModel(QObject *parent = nullptr);
    void setSources(AppScan appScan, LeftoversScan leftoversScan);

    [[nodiscard]] const QList<InstalledApp> &apps() const { return m_apps; }
    [[nodiscard]] QVariantList appsVariant() const;
    [[nodiscard]] QList<InstalledApp> filteredApps() const;
    [[nodiscard]] QVariantList filteredAppsVariant() const;
    [[nodiscard]] QString search() const { return m_search; }
    void setSearch(const QString &search);
    [[nodiscard]] std::optional<QString> selectedAppID() const { return m_selectedAppID; }
    void setSelectedAppID(const std::optional<QString> &id);
    [[nodiscard]] QString selectedAppIDText() const { return m_selectedAppID.value_or(QString()); }
    void setSelectedAppIDText(const QString &id);
    // The first listed app whose id is the selected one.
    [[nodiscard]] std::optional<InstalledApp> selectedApp() const;
    [[nodiscard]] QVariant selectedAppVariant() const;
    [[nodiscard]] ScanListModel *traces() const { return m_traces; }
    [[nodiscard]] std::optional<qint64> appBytes() const { return m_appBytes; }
    [[nodiscard]] qint64 appBytesValue() const { return m_appBytes.value_or(0); }
    [[nodiscard]] bool appBytesKnown() const { return m_appBytes.has_value(); }
    [[nodiscard]] bool isBusy() const
    {
        return m_loading || m_inspecting || m_searching || m_uninstalling;
    }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] bool includeApp() const { return m_includeApp; }
    void setIncludeApp(bool include);
    [[nodiscard]] QString tracesAppID() const { return m_tracesAppID; }

    // Reads the installed apps anew; the status becomes their count.
    QFuture<void> load();
    Q_INVOKABLE void startLoad();
    // Lists an app bundle handed in from outside (unless listed) and selects it.
    // Looking is all it does: removing anything always waits for the user.
    Q_INVOKABLE void inspect(const QUrl &url);
    // inspect() for an app that already lies in the Trash: only its leftovers are to go, so
    // includeApp is switched off until another app is picked.
    Q_INVOKABLE void inspectLeftoversOnly(const QUrl &url);
    // Files dropped on the screen: each app bundle among them is inspected, anything else
    // (a folder, a document, "Tool.APP") is passed over.
    Q_INVOKABLE void inspectDropped(const QList<QUrl> &urls);
    // What the three above start: the bundles' Info.plists are outside files, read on the
    // pool, and each bundle is listed (unless listed) in order, the last one selected, when
    // the future ends. A newer request drops the answer of an older one still running.
    QFuture<void> inspectBundles(const QList<QUrl> &urls, bool leftoversOnly = false);
    // A new leftovers list for the app, scanned, and the bundle's size. A later
    // search wins over an earlier one still running.
    QFuture<void> findLeftovers(const InstalledApp &app);
    // findLeftovers() for the selected app; nothing without one.
    Q_INVOKABLE void startFindLeftovers();
    // Removes the ticked leftovers, then the app itself when includeApp is on.
    QFuture<void> uninstall();
    Q_INVOKABLE void startUninstall();
    // uninstall(), only when the app, the list and its ticked rows are still the
    // ones the user confirmed; false (and nothing done) when any changed
    // meanwhile.
    Q_INVOKABLE bool confirmUninstall(const QString &appID, ScanListModel *list,
                                      const QStringList &ticked);
    // The selected app and its listed leftovers, as Markdown; empty without a
    // selection.
    Q_INVOKABLE [[nodiscard]] QString markdownReport() const;
    // Writes markdownReport() to a file, whole or not at all. A failure shows in
    // status.
    // Off the GUI thread (a save flushes the disk); true once saved.
    QFuture<bool> exportReport(const QUrl &file);
    Q_INVOKABLE void startExportReport(const QUrl &file) { (void)exportReport(file); }
    // The file name proposed for the export.
    Q_INVOKABLE [[nodiscard]] QString reportFileName() const;
    // Where the export dialog opens.
    Q_INVOKABLE [[nodiscard]] QUrl documentsFolder() const;
    // The file the save dialog proposes: reportFileName() in documentsFolder(), read when
    // the dialog opens so it names the selected app of that moment.
    Q_INVOKABLE [[nodiscard]] QUrl reportFileUrl() const;
    // The image source of an app's icon, by the app's id; empty when the bundle has none
    // that reads.
    Q_INVOKABLE [[nodiscard]] QString iconSource(const QString &appID) const;

signals:
    void appsChanged();
    void filteredAppsChanged();
    void searchChanged();
    void selectedAppIDChanged();
    void selectedAppChanged();
    void tracesChanged();
    void appBytesChanged();
    void isBusyChanged();
    void statusChanged();
    void includeAppChanged();

private:
    // The leftovers ticked in list, then the app when includeApp (see uninstall()).
    QFuture<void> cleanThenTrashApp(QPointer<ScanListModel> list, const InstalledApp &app,
                                    bool includeApp, const std::function<void()> &finish);
    void setApps(const QList<InstalledApp> &apps);
    void setAppBytes(std::optional<qint64> bytes);
    void setStatus(const QString &status);
    void setFlag(bool &flag, bool on);
    void replaceTraces(ScanListModel *list);
    [[nodiscard]] ScanListModel *makeTraces(std::function<QList<ScanItem>()> search);
    // Drops replaced lists once nothing runs on them any more.
    void purgeRetired();

    AppScan m_appScan;
    LeftoversScan m_leftoversScan;
    QList<InstalledApp> m_apps;
    QHash<QString, QString> m_icons;
    QString m_search;
    std::optional<QString> m_selectedAppID;
    ScanListModel *m_traces = nullptr;
    QString m_tracesAppID;
    // The app picked for its leftovers only; picking any other turns includeApp back on.
    std::optional<QString> m_leftoversOnlyID;
    QList<ScanListModel *> m_retired;
    QPointer<ScanListModel> m_cleaning;
    std::optional<qint64> m_appBytes;
    bool m_loading = false;
    bool m_inspecting = false;
    bool m_searching = false;
    bool m_uninstalling = false;
    QString m_status;
    bool m_includeApp = true;
    // The status that said files were left out, cleared by the next search without any.
    QString m_leftOutNote;
    // Bumped by every load and leftovers search, so a late result of an older one
    // is dropped instead of overwriting the newer one's.
    quint64 m_loadGeneration = 0;
    quint64 m_inspectGeneration = 0;
    quint64 m_searchGeneration = 0;
};

// The icon file of a bundle (its CFBundleIconFile in Contents/Resources); empty
// without one.
[[nodiscard]] QString bundleIconPath(const QString &bundlePath);
// The same as an image source for QML; empty without one.
[[nodiscard]] QString bundleIconSource(const QString &bundlePath);
