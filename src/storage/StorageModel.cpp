#include "StorageModel.h"

#include "Continuation.h"
#include "FolderSizer.h"
#include "Treemap.h"

#include "Counted.h"
#include "Files.h"
#include "HomeFolder.h"
#include "WorkPool.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>

#include <sys/stat.h>

namespace {

struct Measured
{
    QList<StorageSlice> slices;
    qint64 total = 0;
};

const QStringList &palette()
{
    static const QStringList colors = {QStringLiteral("blue"),   QStringLiteral("purple"),
                                       QStringLiteral("pink"),   QStringLiteral("orange"),
                                       QStringLiteral("green"),  QStringLiteral("teal"),
                                       QStringLiteral("indigo"), QStringLiteral("yellow"),
                                       QStringLiteral("red"),    QStringLiteral("mint")};
    return colors;
}

qint64 ownBlocks(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return qint64(info.st_blocks) * 512;
}

Measured measureFolder(const QStringList &roots, const std::atomic<bool> *cancel,
                       const QString &container)
{
    const QList<qint64> sizes = FolderSizer::measure(roots, cancel);
    Measured measured;
    for (qsizetype i = 0; i < roots.size(); ++i) {
        const QFileInfo info(roots.at(i));
        StorageSlice slice;
        slice.name = info.fileName().isEmpty() ? roots.at(i) : info.fileName();
        slice.bytes = sizes.value(i);
        slice.path = roots.at(i);
        slice.isDir = info.isDir() && !info.isSymLink();
        measured.slices.append(slice);
        measured.total += slice.bytes;
    }
    if (!container.isEmpty())
        measured.total += ownBlocks(container);
    return measured;
}

QStringList childrenOf(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        paths.append(dir.filePath(name));
    return paths;
}

} // namespace

StorageModel::StorageModel(QObject *parent) : QObject(parent) {}

StorageModel::~StorageModel()
{
    if (m_cancel)
        m_cancel->store(true);
}

void StorageModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

void StorageModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    emit isBusyChanged();
}

QVariantList StorageModel::breadcrumb() const
{
    QVariantList list;
    for (const StorageCrumb &crumb : m_breadcrumb)
        list.append(QVariant::fromValue(crumb));
    return list;
}

void StorageModel::setBreadcrumbList(const QList<StorageCrumb> &value)
{
    if (m_breadcrumb == value)
        return;
    m_breadcrumb = value;
    emit breadcrumbChanged();
}

void StorageModel::setDrillPath(const QString &value)
{
    if (m_drillPath == value)
        return;
    m_drillPath = value;
    emit drillPathChanged();
}

void StorageModel::setDrillContainerBytes(qint64 value)
{
    if (m_drillContainerBytes == value)
        return;
    m_drillContainerBytes = value;
    emit drillContainerBytesChanged();
}

QVariantList StorageModel::drillEntries() const
{
    QVariantList list;
    for (const StorageSlice &slice : m_entries)
        list.append(QVariant::fromValue(slice));
    return list;
}

void StorageModel::setDrillEntries(const QVariantList &value)
{
    QList<StorageSlice> list;
    for (const QVariant &item : value) {
        if (item.canConvert<StorageSlice>())
            list.append(item.value<StorageSlice>());
    }
    setEntryList(list);
}

void StorageModel::setEntryList(const QList<StorageSlice> &value)
{
    if (m_entries == value)
        return;
    m_entries = value;
    emit drillEntriesChanged();
}

QList<StorageSlice> StorageModel::rankedSlices(QList<StorageSlice> slices)
{
    std::stable_sort(
        slices.begin(), slices.end(),
        [](const StorageSlice &a, const StorageSlice &b) { return a.bytes > b.bytes; });
    QList<StorageSlice> ranked;
    StorageSlice rest;
    int grouped = 0;
    int folders = 0;
    for (const StorageSlice &slice : std::as_const(slices)) {
        if (ranked.size() < kShownSlices) {
            StorageSlice shown = slice;
            shown.colorName =
                slice.isDir ? palette().at(folders++ % palette().size()) : QStringLiteral("gray");
            ranked.append(shown);
        } else {
            rest.bytes += slice.bytes;
            ++grouped;
        }
    }
    if (grouped > 0) {
        rest.name = counted(grouped, QStringLiteral("smaller item"));
        rest.colorName = QStringLiteral("gray");
        ranked.append(rest);
    }
    return ranked;
}

QList<StorageCrumb> StorageModel::trailTo(const QString &path, const QString &home)
{
    const QString clean = QDir::cleanPath(path);
    const QString cleanHome = QDir::cleanPath(home);
    QList<StorageCrumb> trail;
    QString base;
    QString rest;
    if (clean == cleanHome || clean.startsWith(cleanHome + u'/')) {
        trail.append({QStringLiteral("Home"), cleanHome});
        base = cleanHome;
        rest = clean.mid(cleanHome.size());
    } else {
        trail.append({QStringLiteral("/"), QStringLiteral("/")});
        base = QString();
        rest = clean;
    }
    for (const QString &part : rest.split(u'/', Qt::SkipEmptyParts)) {
        base += u'/' + part;
        trail.append({part, base});
    }
    return trail;
}

void StorageModel::scan()
{
    setDrillPath(QString());
    setBreadcrumbList({});
    measure(homeFolder(), true);
}

void StorageModel::showOverview()
{
    scan();
}

void StorageModel::drill(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir() || info.isSymLink())
        return;
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    setDrillPath(clean);
    setBreadcrumbList(trailTo(clean, homeFolder()));
    measure(clean, false);
}

void StorageModel::measure(const QString &folder, bool overview)
{
    // Drilling elsewhere stops the walk that is still measuring the old place.
    if (m_cancel)
        m_cancel->store(true);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const quint64 generation = ++m_generation;

    const QString name =
        overview ? QStringLiteral("your home folder") : QFileInfo(folder).fileName();
    setIsBusy(true);
    setEntryList({});
    setDrillContainerBytes(0);
    setStatus(QStringLiteral("Measuring ") + name + QStringLiteral("…"));

    QStringList roots = childrenOf(folder);
    if (overview && QFileInfo(m_applications).isDir())
        roots.append(m_applications);
    Continuation::after(QtConcurrent::run(workPool(), [roots, cancel,
                                                       container = overview ? QString() : folder] {
        return measureFolder(roots, cancel.get(), container);
    })).then(this, [this, generation, name](const Measured &measured) {
        if (generation != m_generation)
            return; // a newer measurement owns the screen
        setEntryList(rankedSlices(measured.slices));
        setDrillContainerBytes(measured.total);
        setStatus(formatBytes(measured.total) + QStringLiteral(" in ") + name + u'.');
        setIsBusy(false);
    });
}

QVariantList StorageModel::tiles(qreal width, qreal height) const
{
    QList<qint64> sizes;
    for (const StorageSlice &slice : m_entries)
        sizes.append(slice.bytes);
    const QList<QRectF> rects = Treemap::squarify(sizes, QRectF(0, 0, width, height));
    QVariantList list;
    for (const QRectF &rect : rects)
        list.append(QVariantMap{{QStringLiteral("x"), rect.x()},
                                {QStringLiteral("y"), rect.y()},
                                {QStringLiteral("width"), rect.width()},
                                {QStringLiteral("height"), rect.height()}});
    return list;
}
