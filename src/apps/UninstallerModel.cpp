#include "UninstallerModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "Files.h"
#include "FolderSizer.h"
#include "LeftoversSearch.h"
#include "Module.h"
#include "NativePath.h"
#include "ReportText.h"
#include "SaveAs.h"
#include "SaveFolder.h"
#include "TrashError.h"
#include "WorkPool.h"

#include <QCollator>
#include <QFileInfo>
#include <QtConcurrent>

#include <atomic>
#include <memory>

namespace {

QVariantList toVariantList(const QList<InstalledApp> &apps)
{
    QVariantList list;
    list.reserve(apps.size());
    for (const InstalledApp &app : apps)
        list.append(QVariant::fromValue(app));
    return list;
}

using IconMap = QHash<QString, QString>;

IconMap iconsOf(const QList<InstalledApp> &apps)
{
    IconMap icons;
    for (const InstalledApp &app : apps)
        icons.insert(app.id(), app.pathIsText() ? bundleIconPath(app.path()) : QString());
    return icons;
}

// The bundle's size; one whose path is not text is measured by its bytes.
qint64 bundleBytes(const InstalledApp &app)
{
    return app.pathIsText() ? diskUsageBytes(app.path())
                            : FolderSizer::nativeAllocatedBytes(app.nativePath(), nullptr, 1);
}

} // namespace

QString bundleIconPath(const QString &bundlePath)
{
    const std::optional<QVariantMap> info = bundleInfo(bundlePath);
    if (!info)
        return {};
    const QVariant value = info->value(QStringLiteral("CFBundleIconFile"));
    if (value.typeId() != QMetaType::QString)
        return {};
    // The key names a file of Contents/Resources, with or without ".icns"; a name
    // that reaches outside that folder is not followed.
    const QString name = value.toString();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == u"..")
        return {};
    const QString resources = bundlePath + QStringLiteral("/Contents/Resources/");
    for (const QString &candidate : {name, name + QStringLiteral(".icns")}) {
        if (QFileInfo(resources + candidate).isFile())
            return resources + candidate;
    }
    return {};
}

QString bundleIconSource(const QString &bundlePath)
{
    const QString icon = bundleIconPath(bundlePath);
    return icon.isEmpty() ? QString() : QUrl::fromLocalFile(icon).toString();
}

UninstallerModel::UninstallerModel(QObject *parent)
    : QObject(parent), m_appScan([] { return InstalledApp::scanApplications(); }),
      m_leftoversScan([](const InstalledApp &app, int *unnamed) {
          return ::findLeftovers(app, LeftoversRoots::current(), unnamed);
      })
{
    m_traces = makeTraces({});
}

void UninstallerModel::setSources(AppScan appScan, LeftoversScan leftoversScan)
{
    m_appScan = std::move(appScan);
    m_leftoversScan = std::move(leftoversScan);
}

ScanListModel *UninstallerModel::makeTraces(std::function<QList<ScanItem>()> search)
{
    ScanListModel::Scanner scanner = [](const ScanOptionsMap &) {
        return QtFuture::makeReadyFuture(QList<ScanItem>());
    };
    if (search)
        scanner = [search](const ScanOptionsMap &) {
            return QtConcurrent::run(workPool(), search);
        };
    auto *list = new ScanListModel(Module::Uninstaller, QString(), {}, std::move(scanner), this);
    list->setActionVerb(QStringLiteral("Remove"));
    return list;
}

QVariantList UninstallerModel::appsVariant() const
{
    return toVariantList(m_apps);
}

QList<InstalledApp> UninstallerModel::filteredApps() const
{
    const QString query = trimmedBlanks(m_search).toLower();
    QList<InstalledApp> shown;
    for (const InstalledApp &app : m_apps) {
        if (query.isEmpty() || app.name.toLower().contains(query) ||
            (app.bundleID && app.bundleID->toLower().contains(query)))
            shown.append(app);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(shown.begin(), shown.end(),
                     [&collator](const InstalledApp &a, const InstalledApp &b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return shown;
}

QVariantList UninstallerModel::filteredAppsVariant() const
{
    return toVariantList(filteredApps());
}

void UninstallerModel::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    emit searchChanged();
    emit filteredAppsChanged();
}

void UninstallerModel::setSelectedAppID(const std::optional<QString> &id)
{
    if (m_selectedAppID == id)
        return;
    if (m_leftoversOnlyID && id && *id != *m_leftoversOnlyID) {
        m_leftoversOnlyID.reset();
        setIncludeApp(true);
    }
    m_selectedAppID = id;
    emit selectedAppIDChanged();
    emit selectedAppChanged();
}

void UninstallerModel::setSelectedAppIDText(const QString &id)
{
    setSelectedAppID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

std::optional<InstalledApp> UninstallerModel::selectedApp() const
{
    if (!m_selectedAppID)
        return std::nullopt;
    for (const InstalledApp &app : m_apps) {
        if (app.id() == *m_selectedAppID)
            return app;
    }
    return std::nullopt;
}

QVariant UninstallerModel::selectedAppVariant() const
{
    const std::optional<InstalledApp> app = selectedApp();
    return app ? QVariant::fromValue(*app) : QVariant();
}

void UninstallerModel::setIncludeApp(bool include)
{
    if (m_includeApp == include)
        return;
    m_includeApp = include;
    emit includeAppChanged();
}

void UninstallerModel::setApps(const QList<InstalledApp> &apps)
{
    if (m_apps == apps)
        return;
    m_apps = apps;
    emit appsChanged();
    emit filteredAppsChanged();
    emit selectedAppChanged();
}

void UninstallerModel::setAppBytes(std::optional<qint64> bytes)
{
    if (m_appBytes == bytes)
        return;
    m_appBytes = bytes;
    emit appBytesChanged();
}

void UninstallerModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void UninstallerModel::setFlag(bool &flag, bool on)
{
    const bool before = isBusy();
    flag = on;
    if (isBusy() != before)
        emit isBusyChanged();
}

QFuture<void> UninstallerModel::load()
{
    const quint64 generation = ++m_loadGeneration;
    setFlag(m_loading, true);
    AppScan scan = m_appScan;
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [scan] {
                                                     const QList<InstalledApp> apps =
                                                         scan ? scan() : QList<InstalledApp>();
                                                     return std::make_pair(apps, iconsOf(apps));
                                                 }))
        .then(this, [this, generation](const std::pair<QList<InstalledApp>, IconMap> &found) {
            if (generation != m_loadGeneration)
                return;
            m_icons = found.second;
            setApps(found.first);
            setStatus(counted(m_apps.size(), QStringLiteral("application")));
            setFlag(m_loading, false);
        });
}

void UninstallerModel::startLoad()
{
    (void)load();
}

void UninstallerModel::inspect(const QUrl &url)
{
    (void)inspectBundles({url});
}

void UninstallerModel::inspectLeftoversOnly(const QUrl &url)
{
    (void)inspectBundles({url}, true);
}

void UninstallerModel::inspectDropped(const QList<QUrl> &urls)
{
    QList<QUrl> bundles;
    for (const QUrl &url : urls) {
        // By the name's own bytes, which the URL carries: a bundle whose name is not text is
        // inspected as itself, never as a look-alike.
        QByteArray path = NativePath::fromUrl(url);
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        if (!path.isEmpty() && path.endsWith(".app"))
            bundles.append(InstalledApp::urlOf(path));
    }
    if (!bundles.isEmpty())
        (void)inspectBundles(bundles);
}

QFuture<void> UninstallerModel::inspectBundles(const QList<QUrl> &urls, bool leftoversOnly)
{
    const quint64 generation = ++m_inspectGeneration;
    setFlag(m_inspecting, true);
    using Read = QList<std::pair<InstalledApp, QString>>;
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [urls] {
                                                     Read read;
                                                     for (const QUrl &url : urls) {
                                                         InstalledApp app =
                                                             InstalledApp::fromBundle(url);
                                                         QString icon =
                                                             app.pathIsText()
                                                                 ? bundleIconPath(app.path())
                                                                 : QString();
                                                         read.append({app, icon});
                                                     }
                                                     return read;
                                                 }))
        .then(this, [this, generation, leftoversOnly](const Read &read) {
            if (generation != m_inspectGeneration)
                return;
            for (const auto &[app, icon] : read) {
                if (app.path().isEmpty())
                    continue;
                const QString id = app.id();
                if (leftoversOnly) {
                    m_leftoversOnlyID = id;
                    setIncludeApp(false);
                }
                const bool listed =
                    std::any_of(m_apps.cbegin(), m_apps.cend(),
                                [&id](const InstalledApp &a) { return a.id() == id; });
                if (!listed) {
                    m_icons.insert(id, icon);
                    QList<InstalledApp> apps = m_apps;
                    apps.append(app);
                    setApps(apps);
                }
                setSelectedAppID(id);
            }
            setFlag(m_inspecting, false);
        });
}

void UninstallerModel::replaceTraces(ScanListModel *list)
{
    if (m_traces)
        m_retired.append(m_traces);
    m_traces = list;
    emit tracesChanged();
    purgeRetired();
}

void UninstallerModel::purgeRetired()
{
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        ScanListModel *list = *it;
        if (list->isBusy() || list == m_cleaning) {
            ++it;
            continue;
        }
        list->deleteLater();
        it = m_retired.erase(it);
    }
}

QFuture<void> UninstallerModel::findLeftovers(const InstalledApp &app)
{
    const quint64 generation = ++m_searchGeneration;
    setFlag(m_searching, true);
    setAppBytes(std::nullopt);

    LeftoversScan scan = m_leftoversScan;
    m_tracesAppID = app.id();
    // The list's scanner ignores its switches; it always searches this one app. The count of
    // files left out is written on the pool and read once the scan has ended.
    auto unnamed = std::make_shared<std::atomic<int>>(0);
    replaceTraces(makeTraces([scan, app, unnamed] {
        int leftOut = 0;
        QList<ScanItem> rows = scan ? scan(app, &leftOut) : QList<ScanItem>();
        unnamed->store(leftOut);
        return rows;
    }));
    ScanListModel *list = m_traces;
    QFuture<qint64> size = QtConcurrent::run(workPool(), [app] { return bundleBytes(app); });
    QFuture<void> scanned = list->scan();
    return Continuation::after(Continuation::allEnded(this, scanned, size))
        .then(this, [this, generation, size, unnamed] {
            if (generation != m_searchGeneration) {
                purgeRetired();
                return;
            }
            const int leftOut = unnamed->load();
            if (leftOut > 0) {
                m_leftOutNote = NativePath::leftOutText(leftOut);
                setStatus(m_leftOutNote);
            } else if (!m_leftOutNote.isEmpty() && m_status == m_leftOutNote) {
                m_leftOutNote.clear();
                setStatus(QString());
            }
            setAppBytes(size.isValid() && size.resultCount() > 0 ? size.result() : 0);
            setFlag(m_searching, false);
            purgeRetired();
        });
}

void UninstallerModel::startFindLeftovers()
{
    if (const std::optional<InstalledApp> app = selectedApp())
        (void)findLeftovers(*app);
}

QFuture<void> UninstallerModel::uninstall()
{
    const std::optional<InstalledApp> app = selectedApp();
    if (!app)
        return QtFuture::makeReadyFuture();
    setFlag(m_uninstalling, true);
    // The list being cleaned reports the result, even if a new search replaces it
    // meanwhile.
    QPointer<ScanListModel> list = m_traces;
    m_cleaning = list;
    auto finish = [this] {
        m_cleaning = nullptr;
        setFlag(m_uninstalling, false);
        purgeRetired();
    };
    // The app and its leftovers go together or not at all: the app is looked at before any
    // leftover moves (an updater may have replaced it since the list was made), and a refusal
    // stops the whole act with why.
    const bool includeApp = m_includeApp;
    const QByteArray bundle = app->nativePath();
    const std::optional<ListedItem::Identity> listedApp = app->listed;
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [includeApp, bundle, listedApp] {
                                                     return includeApp ? listedMoveRefusal(
                                                                             bundle, listedApp)
                                                                       : QString();
                                                 }))
        .then(
            this,
            [this, list, app = *app, includeApp, finish](const QString &refusal) -> QFuture<void> {
                if (!list) {
                    finish();
                    return QtFuture::makeReadyFuture();
                }
                if (!refusal.isEmpty()) {
                    setStatus(QStringLiteral("Nothing was uninstalled: ") + refusal);
                    finish();
                    return QtFuture::makeReadyFuture();
                }
                return cleanThenTrashApp(list, app, includeApp, finish);
            })
        .unwrap();
}

QFuture<void> UninstallerModel::cleanThenTrashApp(QPointer<ScanListModel> list,
                                                  const InstalledApp &app, bool includeApp,
                                                  const std::function<void()> &finish)
{
    return Continuation::after(list->clean())
        .then(this,
              [this, list, app, includeApp, finish]() -> QFuture<void> {
                  const QString listStatus = list ? list->status() : QString();
                  // The app goes only when it was included, and looked at, before the act.
                  if (!includeApp) {
                      setStatus(listStatus);
                      finish();
                      return QtFuture::makeReadyFuture();
                  }
                  // By the bundle's own bytes: its path as text may name a look-alike; and
                  // only the bundle listed there.
                  const QString id = app.id();
                  return Continuation::after(moveListedToTrash(app.nativePath(), app.listed))
                      .then(this,
                            [this, listStatus, id, finish] {
                                setStatus(listStatus + QStringLiteral(" · app moved to Trash"));
                                QList<InstalledApp> apps = m_apps;
                                apps.removeIf(
                                    [&id](const InstalledApp &a) { return a.id() == id; });
                                setApps(apps);
                                if (m_selectedAppID == id)
                                    setSelectedAppID(std::nullopt);
                                finish();
                            })
                      .onFailed(this,
                                [this, list, listStatus, finish](const TrashError &error) {
                                    if (list)
                                        list->appendLog({QStringLiteral("failed to trash app: ") +
                                                         error.message()});
                                    // The leftovers went; the app did not (it changed
                                    // after it was looked at), and the status says which
                                    // steps were done rather than reading as done.
                                    setStatus(QStringLiteral("Only the leftovers were moved "
                                                             "(") +
                                              listStatus +
                                              QStringLiteral("); the app was not moved to the "
                                                             "Trash: ") +
                                              error.message());
                                    finish();
                                })
                      .onFailed(this, [this, listStatus, finish] {
                          setStatus(QStringLiteral("Only the leftovers were moved (") + listStatus +
                                    QStringLiteral("); the app was not moved to the Trash: the "
                                                   "move did not finish"));
                          finish();
                      });
              })
        .unwrap();
}

void UninstallerModel::startUninstall()
{
    (void)uninstall();
}

bool UninstallerModel::confirmUninstall(const QString &appID, ScanListModel *list,
                                        const QStringList &ticked)
{
    if (!m_selectedAppID || *m_selectedAppID != appID || list != m_traces)
        return false;
    QStringList now = m_traces->selectedList();
    QStringList confirmed = ticked;
    now.sort();
    confirmed.sort();
    if (now != confirmed)
        return false;
    startUninstall();
    return true;
}

QString UninstallerModel::markdownReport() const
{
    const std::optional<InstalledApp> app = selectedApp();
    if (!app)
        return {};
    // The app's name, identifier and paths are the app's own text: shown, never laid out.
    using ReportText::markdownEscaped;
    QString text = QStringLiteral("# ") + markdownEscaped(app->name) + QLatin1Char('\n');
    if (app->bundleID && !app->bundleID->isEmpty())
        text += markdownEscaped(*app->bundleID) + QLatin1Char('\n');
    text += markdownEscaped(app->path()) + QStringLiteral("\n\n");
    for (const QString &group : m_traces->groups()) {
        text += QStringLiteral("## ") + markdownEscaped(group) + QLatin1Char('\n');
        for (const ScanItem &row : m_traces->itemsInGroup(group)) {
            text += QStringLiteral("- ") + markdownEscaped(row.path ? *row.path : row.title) +
                    QStringLiteral("  (") + formatBytes(row.bytes) + QStringLiteral(")\n");
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString UninstallerModel::reportFileName() const
{
    const std::optional<InstalledApp> app = selectedApp();
    // The name comes from the app's own files: one name in the dialog's folder, never a path.
    return ReportText::proposedFileName(app ? app->name : QString(), QStringLiteral("-files.md"),
                                        QStringLiteral("app"));
}

QFuture<bool> UninstallerModel::exportReport(const QUrl &file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    return Continuation::after(saveLater(path, markdownReport().toUtf8()))
        .then(this, [this](const QString &problem) {
            if (!problem.isEmpty())
                setStatus(QStringLiteral("Could not save the file list: ") + problem);
            return problem.isEmpty();
        });
}

QUrl UninstallerModel::documentsFolder() const
{
    return QUrl::fromLocalFile(saveFolder());
}

QUrl UninstallerModel::reportFileUrl() const
{
    return proposedSaveFile(reportFileName());
}

QString UninstallerModel::iconSource(const QString &appID) const
{
    const QString icon = m_icons.value(appID);
    return icon.isEmpty() ? QString() : QUrl::fromLocalFile(icon).toString();
}
