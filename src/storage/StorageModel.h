#pragma once

#include "StorageSlice.h"
#include "SystemRoot.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

// The storage map: what fills the disk, as ranked slices of the overview or of one folder,
// measured off the GUI thread.
class StorageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QVariantList breadcrumb READ breadcrumb NOTIFY breadcrumbChanged)
    // empty: the overview of the home folder's categories
    Q_PROPERTY(QString drillPath READ drillPath WRITE setDrillPath NOTIFY drillPathChanged)
    Q_PROPERTY(qint64 drillContainerBytes READ drillContainerBytes WRITE setDrillContainerBytes
                   NOTIFY drillContainerBytesChanged)
    Q_PROPERTY(QVariantList drillEntries READ drillEntries WRITE setDrillEntries NOTIFY
                   drillEntriesChanged)

public:
    // The largest slices shown one by one; the rest are one "smaller items" slice.
    static constexpr int kShownSlices = 40;

    explicit StorageModel(QObject *parent = nullptr);
    ~StorageModel() override;

    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] QVariantList breadcrumb() const;
    void setBreadcrumbList(const QList<StorageCrumb> &value);
    [[nodiscard]] QString drillPath() const { return m_drillPath; }
    void setDrillPath(const QString &value);
    [[nodiscard]] qint64 drillContainerBytes() const { return m_drillContainerBytes; }
    void setDrillContainerBytes(qint64 value);
    [[nodiscard]] QVariantList drillEntries() const;
    void setDrillEntries(const QVariantList &value);
    [[nodiscard]] const QList<StorageSlice> &entryList() const { return m_entries; }
    void setEntryList(const QList<StorageSlice> &value);

    // Measures the overview: the home folder's top-level items and the Applications folder.
    Q_INVOKABLE void scan();
    // Measures one folder's contents; a walk still running for another place is cancelled.
    // path: as a slice or crumb carries it (NativePath::key: its bytes where it is not text).
    Q_INVOKABLE void drill(const QString &path);
    // Back to the overview.
    Q_INVOKABLE void showOverview();
    // Tiles of the current entries in a width x height area: {x, y, width, height}.
    Q_INVOKABLE QVariantList tiles(qreal width, qreal height) const;

    // Test seam: the folders the overview measures besides the home folder's items.
    void setApplicationsFolder(const QString &path) { m_applications = path; }

    // The slices of measured items: ranked largest first, small ones grouped.
    [[nodiscard]] static QList<StorageSlice> rankedSlices(QList<StorageSlice> slices);
    // The trail from the home folder (or the root) down to path (a path as the slices and
    // crumbs carry it, NativePath::key, or its bytes); each crumb's path carries its bytes too.
    [[nodiscard]] static QList<StorageCrumb> trailTo(const QString &path, const QString &home);
    [[nodiscard]] static QList<StorageCrumb> trailTo(const QByteArray &path,
                                                     const QByteArray &home);

signals:
    void statusChanged();
    void isBusyChanged();
    void breadcrumbChanged();
    void drillPathChanged();
    void drillContainerBytesChanged();
    void drillEntriesChanged();

private:
    void measure(const QByteArray &folder, bool overview);
    void setIsBusy(bool value);

    QString m_status = QStringLiteral("See where your space goes.");
    bool m_isBusy = false;
    QList<StorageCrumb> m_breadcrumb;
    QString m_drillPath;
    qint64 m_drillContainerBytes = 0;
    QList<StorageSlice> m_entries;
    QString m_applications = systemRootPath(QStringLiteral("/Applications"));
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0;
};
