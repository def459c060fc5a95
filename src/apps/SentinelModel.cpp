#include "SentinelModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "Files.h"
#include "LinkFreePath.h"
#include "OwnFiles.h"
#include "UninstallerModel.h"
#include "VariantList.h"
#include "WorkPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QtConcurrent>

SentinelModel::SentinelModel(QObject *parent) : QObject(parent) {}

void SentinelModel::setTrashFolder(const QString &folder)
{
    m_trashFolder = folder;
}

QString SentinelModel::folder() const
{
    return m_trashFolder.isEmpty() ? trashFolder() : m_trashFolder;
}

QVariantList SentinelModel::trashedAppsVariant() const
{
    return toVariantList(m_trashedApps);
}

void SentinelModel::setEnabled(bool enabled)
{
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    emit isEnabledChanged();
}

void SentinelModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

QList<QByteArray> SentinelModel::appsInTrash() const
{
    const QString trash = folder();
    if (!QFileInfo(trash).isDir())
        return {};
    QByteArray prefix = QFile::encodeName(trash);
    if (!prefix.endsWith('/'))
        prefix += '/';
    QList<QByteArray> apps;
    // Read by bytes: a name that is not text is listed as itself, never as a look-alike.
    // Hidden items are left out; only bundles at the top count, named in lower case. The
    // folder is opened with no link followed and no mount in a folder's place: what a link or
    // a mount there shows is not what was trashed.
    for (const QByteArray &name : LinkFreePath::namesIn(QFile::encodeName(trash))) {
        if (!name.startsWith('.') && name.endsWith(".app"))
            apps.append(prefix + name);
    }
    return apps;
}

void SentinelModel::start()
{
    const QString trash = folder();
    // The freedesktop Trash folder appears only with the first trashed file; the user asked
    // to watch it from now on, so it is made ready (on macOS ~/.Trash always exists).
    if (m_trashFolder.isEmpty()) {
        // Made with no link followed: a link on the way leads to a folder that is no Trash.
        if (const QString refused = OwnFiles::makeFolder(trash); !refused.isEmpty()) {
            setStatus(QStringLiteral("Cannot watch ") + trash + QStringLiteral(": ") + refused);
            return;
        }
    }
    auto *source = new QFileSystemWatcher(this);
    if (!QFileInfo(trash).isDir() || !source->addPath(trash)) {
        delete source;
        setStatus(QStringLiteral("Cannot watch ") + trash);
        return;
    }
    m_seen.clear();
    for (const QByteArray &path : appsInTrash())
        m_seen.insert(path);
    connect(source, &QFileSystemWatcher::directoryChanged, this, [this] { (void)trashChanged(); });
    if (m_source)
        m_source->deleteLater();
    m_source = source;
    setEnabled(true);
    setStatus(QStringLiteral("Watching ") + prettyPath(trash));
}

void SentinelModel::stop()
{
    if (m_source) {
        // Not deleted at once: stop() may be reached from the watcher's own signal.
        m_source->disconnect(this);
        m_source->deleteLater();
        m_source = nullptr;
    }
    setEnabled(false);
    setStatus(QStringLiteral("Off"));
}

void SentinelModel::dismiss(const QString &appID)
{
    const qsizetype removed =
        m_trashedApps.removeIf([&appID](const InstalledApp &app) { return app.id() == appID; });
    if (removed > 0)
        emit trashedAppsChanged();
}

QFuture<void> SentinelModel::trashChanged()
{
    QList<QByteArray> fresh;
    for (const QByteArray &native : appsInTrash()) {
        if (m_seen.contains(native))
            continue;
        m_seen.insert(native);
        fresh.append(native);
    }
    using Read = QList<std::pair<InstalledApp, QString>>;
    const QFuture<Read> read = QtConcurrent::run(workPool(), [fresh] {
        Read apps;
        for (const QByteArray &native : fresh) {
            InstalledApp app = InstalledApp::fromNativeBundle(native);
            // Only a path that is text is read as one; a bundle whose path isn't shows no icon.
            QString icon = app.pathIsText() ? bundleIconSource(app.path()) : QString();
            apps.append({std::move(app), std::move(icon)});
        }
        return apps;
    });
    m_listed =
        Continuation::after(Continuation::allEnded(this, m_listed, read)).then(this, [this, read] {
            const Read apps = read.result();
            for (const auto &[app, icon] : apps) {
                m_icons.insert(app.id(), icon);
                m_trashedApps.append(app);
            }
            if (!apps.isEmpty())
                emit trashedAppsChanged();
            // A watch stopped meanwhile keeps saying so.
            if (m_isEnabled && !m_trashedApps.isEmpty())
                setStatus(counted(m_trashedApps.size(), QStringLiteral("app")) +
                          QStringLiteral(" trashed since watching began"));
        });
    return m_listed;
}

QString SentinelModel::iconSource(const QString &appID) const
{
    for (const InstalledApp &app : m_trashedApps) {
        if (app.id() == appID)
            return m_icons.value(appID);
    }
    return {};
}
