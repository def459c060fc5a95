// The apps of the open backup through their domains, and the space each one's files hold.

#include "DeviceModel.h"

#include "AppDomains.h"
#include "BackupPath.h"
#include "Continuation.h"
#include "Counted.h"
#include "DomainLists.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QtConcurrent>

namespace {

// The bytes each app's files hold in the manifest's folder. Blocks.
QMap<QString, qint64> appBytesIn(const std::optional<QString> &native,
                                 const std::optional<QString> &backup, const QString &folder)
{
    // The backup's own list is read only when it is reached without a link; a decrypted copy
    // is ours.
    const auto manifest =
        native ? native : BackupPath::realFile(*backup, QStringLiteral("Manifest.db"));
    if (!manifest)
        return {};
    return AppDomains::bytesByName(AppDomains::storedBytesByDomain(
        *manifest, folder, native ? SQLite::Links::Follow : SQLite::Links::Refuse));
}

} // namespace

QList<DeviceModel::AppEntry> DeviceModel::appEntries() const
{
    if (!m_appEntries)
        m_appEntries = AppDomains::entries(m_domains);
    return *m_appEntries;
}

QVariantList DeviceModel::appEntriesValue() const
{
    if (!m_appEntriesValue)
        m_appEntriesValue = DomainLists::shown(appEntries());
    return *m_appEntriesValue;
}

QList<DeviceModel::AppCacheRow> DeviceModel::appCacheRows() const
{
    if (!m_appCacheRows)
        m_appCacheRows = AppDomains::cacheRows(m_domains, m_appBytes);
    return *m_appCacheRows;
}

QVariantList DeviceModel::appCacheRowsValue() const
{
    if (!m_appCacheRowsValue)
        m_appCacheRowsValue = DomainLists::shown(appCacheRows());
    return *m_appCacheRowsValue;
}

std::optional<QString> DeviceModel::appDomainShownAs(const QString &shown) const
{
    std::optional<QString> found;
    for (const AppEntry &entry : appEntries()) {
        if (shownPart(entry.domain) != shown)
            continue;
        // Two domains that are shown alike can't be told apart: neither is chosen.
        if (found)
            return std::nullopt;
        found = entry.domain;
    }
    return found ? found : shown;
}

void DeviceModel::startDeepScan(const QString &domain, const QString &name)
{
    if (const std::optional<QString> whole = appDomainShownAs(domain))
        (void)deepScan(*whole, name);
}

QFuture<void> DeviceModel::measureAppSizes()
{
    if (m_isSizingApps)
        return QtFuture::makeReadyFuture();
    std::optional<QString> manifest = m_nativeManifestDB;
    if (!manifest && m_backupPath)
        manifest = *m_backupPath + QStringLiteral("/Manifest.db");
    const std::optional<QString> folder = m_nativeFolder ? m_nativeFolder : m_backupPath;
    if (!manifest || !folder)
        return QtFuture::makeReadyFuture();
    // Held from now (one measure at a time); said only once there is a list of files to
    // measure from, which is looked for on a worker.
    setSizingApps(true);
    const std::optional<QString> backup = m_backupPath;
    const std::optional<QString> native = m_nativeManifestDB;
    using Measured = std::pair<QMap<QString, qint64>, DomainLists>;
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [manifest = *manifest] { return QFileInfo::exists(manifest); }))
        .then(this,
              [this, native, backup, folder = *folder](bool listed) -> QFuture<void> {
                  if (!listed) {
                      setSizingApps(false);
                      return QtFuture::makeReadyFuture();
                  }
                  setStatus(QStringLiteral("Measuring how much space each app is holding\u2026"));
                  return Continuation::after(
                             QtConcurrent::run(
                                 workPool(),
                                 [native, backup, folder, domains = m_domains] {
                                     QMap<QString, qint64> bytes =
                                         appBytesIn(native, backup, folder);
                                     // The rows ranked by them, made here too.
                                     DomainLists rows;
                                     rows.domains = domains;
                                     rows.appBytes = bytes;
                                     rows.appCacheRows = AppDomains::cacheRows(domains, bytes);
                                     rows.appCacheRowsValue = DomainLists::shown(rows.appCacheRows);
                                     return Measured(std::move(bytes), std::move(rows));
                                 }))
                      .then(this, [this, backup, native](const Measured &measured) {
                          const QMap<QString, qint64> &bytes = measured.first;
                          // Sizes of a backup closed or replaced meanwhile are not this one's.
                          if (m_backupPath != backup || m_nativeManifestDB != native) {
                              setSizingApps(false);
                              return;
                          }
                          setAppBytes(bytes, measured.second);
                          setAppSizesReady(true);
                          setSizingApps(false);
                          setStatus(QStringLiteral("Measured ") +
                                    counted(bytes.size(), QStringLiteral("app")) + u'.');
                      });
              })
        .unwrap();
}
