#include "SentinelModel.h"

#include "Files.h"
#include "UninstallerModel.h"
#include "VariantList.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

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

QStringList SentinelModel::appsInTrash() const
{
    const QString trash = folder();
    if (!QFileInfo(trash).isDir())
        return {};
    const QDir dir(trash);
    QStringList apps;
    // Hidden items are left out; only bundles at the top count, named in lower case.
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted)) {
        if (QFileInfo(name).suffix() == u"app")
            apps.append(dir.filePath(name));
    }
    return apps;
}

void SentinelModel::start()
{
    const QString trash = folder();
    // The freedesktop Trash folder appears only with the first trashed file; the user asked
    // to watch it from now on, so it is made ready (on macOS ~/.Trash always exists).
    if (m_trashFolder.isEmpty())
        QDir().mkpath(trash);
    auto *source = new QFileSystemWatcher(this);
    if (!QFileInfo(trash).isDir() || !source->addPath(trash)) {
        delete source;
        setStatus(QStringLiteral("Cannot watch ") + trash);
        return;
    }
    const QStringList present = appsInTrash();
    m_seen = QSet<QString>(present.cbegin(), present.cend());
    connect(source, &QFileSystemWatcher::directoryChanged, this, &SentinelModel::trashChanged);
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

void SentinelModel::dismiss(const QString &appPath)
{
    const qsizetype removed = m_trashedApps.removeIf(
        [&appPath](const InstalledApp &app) { return app.path() == appPath; });
    if (removed > 0)
        emit trashedAppsChanged();
}

void SentinelModel::trashChanged()
{
    bool added = false;
    for (const QString &path : appsInTrash()) {
        if (m_seen.contains(path))
            continue;
        m_seen.insert(path);
        m_trashedApps.append(InstalledApp::fromBundle(path));
        added = true;
    }
    if (added)
        emit trashedAppsChanged();
    if (!m_trashedApps.isEmpty())
        setStatus(QString::number(m_trashedApps.size()) +
                  QStringLiteral(" app(s) trashed since watching began"));
}

QString SentinelModel::iconSource(const QString &appPath) const
{
    return bundleIconSource(appPath);
}
