#include "StorageModel.h"

#include "Continuation.h"
#include "FolderSizer.h"
#include "Treemap.h"

#include "Counted.h"
#include "DescriptorWalk.h"
#include "Files.h"
#include "FolderListing.h"
#include "HomeFolder.h"
#include "NativePath.h"
#include "TypedPath.h"
#include "WorkPool.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>

#include <fcntl.h>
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

qint64 ownBlocks(const QByteArray &path)
{
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0)
        return 0;
    return qint64(info.st_blocks) * 512;
}

// One item of a folder, by its name's own bytes.
struct Child
{
    QByteArray path;
    QByteArray name;
    bool isDir = false; // a real folder, not a link to one
};

// A folder's items read through one descriptor, by their bytes: a name that is not text is
// its own item, never collapsed into the look-alike its text would name.
QList<Child> childrenOf(const QByteArray &folder, bool followLink)
{
    QList<Child> children;
    const DescriptorWalk::UniqueFd dir(::open(
        folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
    std::vector<std::string> names;
    int error = 0;
    if (!dir.valid() || !DescriptorWalk::readNames(dir.get(), names, &error))
        return children;
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        Child child;
        child.name = QByteArray::fromStdString(name);
        child.path = FolderListing::joined(folder, child.name);
        const std::optional<DescriptorWalk::ItemStat> item =
            DescriptorWalk::statEntry(dir.get(), name, &error);
        child.isDir = item && item->isFolder();
        children.append(child);
    }
    return children;
}

// A name as every screen shows one kept as bytes: escaped where it is not text.
QString shownName(const QByteArray &name)
{
    return NativePath::shown('/' + name).mid(1);
}

Measured measureFolder(const QList<Child> &children, const std::atomic<bool> *cancel,
                       const QByteArray &container)
{
    QList<QByteArray> roots;
    for (const Child &child : children)
        roots.append(child.path);
    const QList<qint64> sizes = FolderSizer::measureNative(roots, cancel);
    Measured measured;
    for (qsizetype i = 0; i < children.size(); ++i) {
        const Child &child = children.at(i);
        StorageSlice slice;
        slice.name = child.name.isEmpty() ? NativePath::shown(child.path) : shownName(child.name);
        slice.bytes = sizes.value(i);
        // The path a row drills into carries its bytes (NativePath::key).
        slice.path = NativePath::key(child.path);
        slice.isDir = child.isDir;
        measured.slices.append(slice);
        measured.total += slice.bytes;
    }
    if (!container.isEmpty())
        measured.total += ownBlocks(container);
    return measured;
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
    return trailTo(NativePath::fromKey(path), QFile::encodeName(home));
}

QList<StorageCrumb> StorageModel::trailTo(const QByteArray &path, const QByteArray &home)
{
    const QByteArray clean = TypedPath::cleaned(path);
    const QByteArray cleanHome = TypedPath::cleaned(home);
    QList<StorageCrumb> trail;
    QByteArray base;
    QByteArray rest;
    if (clean == cleanHome || clean.startsWith(cleanHome + '/')) {
        trail.append({QStringLiteral("Home"), NativePath::key(cleanHome)});
        base = cleanHome;
        rest = clean.mid(cleanHome.size());
    } else {
        trail.append({QStringLiteral("/"), QStringLiteral("/")});
        rest = clean;
    }
    for (const QByteArray &part : rest.split('/')) {
        if (part.isEmpty())
            continue;
        base += '/' + part;
        trail.append({shownName(part), NativePath::key(base)});
    }
    return trail;
}

void StorageModel::scan()
{
    setDrillPath(QString());
    setBreadcrumbList({});
    measure(QFile::encodeName(homeFolder()), true);
}

void StorageModel::showOverview()
{
    scan();
}

void StorageModel::drill(const QString &path)
{
    // The path a row or a crumb hands over carries the folder's own bytes.
    QByteArray native = NativePath::fromKey(path);
    if (native.isEmpty())
        return;
    if (!native.startsWith('/'))
        native = QFile::encodeName(QDir::currentPath()) + '/' + native;
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    const QByteArray clean = TypedPath::cleaned(native);
    setDrillPath(NativePath::key(clean));
    setBreadcrumbList(trailTo(clean, QFile::encodeName(homeFolder())));
    measure(clean, false);
}

void StorageModel::measure(const QByteArray &folder, bool overview)
{
    // Drilling elsewhere stops the walk that is still measuring the old place.
    if (m_cancel)
        m_cancel->store(true);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const quint64 generation = ++m_generation;

    const QString name = overview ? QStringLiteral("your home folder")
                                  : shownName(folder.mid(folder.lastIndexOf('/') + 1));
    setIsBusy(true);
    setEntryList({});
    setDrillContainerBytes(0);
    setStatus(QStringLiteral("Measuring ") + name + QStringLiteral("…"));

    const QByteArray applications = QFile::encodeName(m_applications);
    Continuation::after(QtConcurrent::run(workPool(), [folder, overview, applications, cancel] {
        // The home folder itself may be reached through a link; a folder drilled into may not.
        QList<Child> children = childrenOf(folder, overview);
        struct stat info = {};
        if (overview && ::stat(applications.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            struct stat own = {};
            children.append({applications, applications.mid(applications.lastIndexOf('/') + 1),
                             ::lstat(applications.constData(), &own) == 0 && S_ISDIR(own.st_mode)});
        }
        return measureFolder(children, cancel.get(), overview ? QByteArray() : folder);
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
