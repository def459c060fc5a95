// The apps of the open backup through their domains, and the space each one's files hold.

#include "DeviceModel.h"

#include "AppDomains.h"
#include "Continuation.h"
#include "VariantList.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QtConcurrent>

QList<DeviceModel::AppEntry> DeviceModel::appEntries() const
{
    return AppDomains::entries(m_domains);
}

QVariantList DeviceModel::appEntriesValue() const
{
    if (!m_appEntriesValue)
        m_appEntriesValue = toVariantList(appEntries());
    return *m_appEntriesValue;
}

QList<DeviceModel::AppCacheRow> DeviceModel::appCacheRows() const
{
    return AppDomains::cacheRows(m_domains, m_appBytes);
}

QVariantList DeviceModel::appCacheRowsValue() const
{
    if (!m_appCacheRowsValue)
        m_appCacheRowsValue = toVariantList(appCacheRows());
    return *m_appCacheRowsValue;
}

QFuture<void> DeviceModel::measureAppSizes()
{
    if (m_isSizingApps)
        return QtFuture::makeReadyFuture();
    std::optional<QString> manifest = m_nativeManifestDB;
    if (!manifest && m_backupPath)
        manifest = *m_backupPath + QStringLiteral("/Manifest.db");
    const std::optional<QString> folder = m_nativeFolder ? m_nativeFolder : m_backupPath;
    if (!manifest || !folder || !QFileInfo::exists(*manifest))
        return QtFuture::makeReadyFuture();
    setSizingApps(true);
    setStatus(QStringLiteral("Measuring how much space each app is holding\u2026"));
    const std::optional<QString> backup = m_backupPath;
    const std::optional<QString> native = m_nativeManifestDB;
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [manifest = *manifest, folder = *folder] {
                                     return AppDomains::bytesByName(
                                         AppDomains::storedBytesByDomain(manifest, folder));
                                 }))
        .then(this, [this, backup, native](const QMap<QString, qint64> &bytes) {
            // Sizes of a backup closed or replaced meanwhile are not this one's.
            if (m_backupPath != backup || m_nativeManifestDB != native) {
                setSizingApps(false);
                return;
            }
            setAppBytes(bytes);
            setAppSizesReady(true);
            setSizingApps(false);
            setStatus(QStringLiteral("Measured ") + QString::number(bytes.size()) +
                      QStringLiteral(" apps."));
        });
}
