#include "PicturesModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "Files.h"
#include "Shell.h"
#include "TrashError.h"
#include "WorkPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>

#include <sys/stat.h>

#include <algorithm>

namespace {

const QString kDrivePrefix = QStringLiteral("Drive · ");

// How often the list shrinks while pictures are moved to the Trash.
constexpr qint64 kListRefreshMs = 150;

// Packages in which a photo app keeps its library: their files belong to that app's database.
bool isLibraryPackageName(const QString &name)
{
    static const QStringList suffixes = {
        QStringLiteral(".photoslibrary"), QStringLiteral(".photolibrary"),
        QStringLiteral(".aplibrary"),     QStringLiteral(".migratedphotolibrary"),
        QStringLiteral(".lrlibrary"),     QStringLiteral(".lrdata"),
    };
    for (const QString &suffix : suffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The app-data roots (containers, attachments, app support folders) hold files another app's
// database points at. The cache folder holds copies apps make again when they miss them.
bool holdsAppData(const PicturesModelRoot &root)
{
    return root.cache && !root.path.endsWith(QStringLiteral("/Library/Caches"));
}

// The size of a regular file, without following a final link; 0 when it can't be read.
qint64 pictureFileSize(const QByteArray &path)
{
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return qint64(info.st_size);
}

} // namespace

PicturesModel::PicturesModel(QObject *parent) : QObject(parent)
{
    // The app waits for its background work when it ends: a search still running would keep
    // it alive, window closed, until the search had run its course.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_searches.stopAll(); });
}

PicturesModel::~PicturesModel() = default;

QList<PicturesModel::Root> PicturesModel::roots(bool includeCaches)
{
    return PictureSearch::roots(includeCaches);
}

QList<PicturesModel::Root> PicturesModel::externalRoots()
{
    return PictureSearch::externalRoots(PictureSearch::mountedVolumes());
}

QStringList PicturesModel::externalDriveNames() const
{
    QStringList names;
    for (const Root &root : externalRoots())
        names.append(QString(root.name).remove(kDrivePrefix));
    return names;
}

bool PicturesModel::isInsideLibraryPackage(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // The last part is the file itself.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (isLibraryPackageName(parts.at(i)))
            return true;
    }
    return false;
}

QList<PicturesModel::Picture>
PicturesModel::findPictures(const QList<Root> &roots, int minKB,
                            const std::shared_ptr<ProcessControl> &control, QStringList *refused,
                            QString *notRun)
{
    const qint64 threshold = qint64(minKB) * 1024;
    QList<Picture> found;
    QSet<QByteArray> seen;
    bool anyRan = false;
    QString firstNotRun;
    for (const Root &root : PictureSearch::searchable(roots, homeFolder(), refused)) {
        if (control && control->stopRequested())
            break;
        // A root that is not there is no search, run or not.
        if (!QFileInfo::exists(root.path))
            continue;
        // Paths as bytes: a name that is not text is found, sized and acted on by its own.
        QString rootNotRun;
        const QList<QByteArray> paths = findFiles(root.path, PictureSearch::mediaExtensions(),
                                                  fileCap, control, refused, &rootNotRun);
        if (rootNotRun.isEmpty())
            anyRan = true;
        else if (firstNotRun.isEmpty())
            firstNotRun = rootNotRun;
        for (const QByteArray &path : paths) {
            const qint64 size = pictureFileSize(path);
            if (size < threshold)
                continue;
            // The first root that reaches a file names it (the Mail downloads lie inside the
            // app containers).
            if (seen.contains(path))
                continue;
            seen.insert(path);
            Picture picture = Picture::found(path);
            picture.bytes = size;
            picture.source = root.name;
            picture.caution = holdsAppData(root) || isInsideLibraryPackage(picture.path);
            picture.listed = ListedItem::ofPath(path);
            found.append(picture);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Picture &a, const Picture &b) { return a.bytes > b.bytes; });
    if (notRun && !anyRan)
        *notRun = firstNotRun;
    return found;
}

QList<PicturesModel::Group> PicturesModel::groupsOf(const QList<Picture> &pictures)
{
    QList<Group> groups;
    QHash<QString, qsizetype> index;
    for (const Picture &picture : pictures) {
        auto at = index.constFind(picture.source);
        if (at == index.cend()) {
            at = index.insert(picture.source, groups.size());
            groups.append({picture.source, {}});
        }
        groups[*at].items.append(picture);
    }
    QList<std::pair<qint64, Group>> totals;
    for (Group &group : groups) {
        qint64 sum = 0;
        for (const Picture &picture : group.items)
            sum += picture.bytes;
        totals.append({sum, std::move(group)});
    }
    std::stable_sort(totals.begin(), totals.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<Group> sorted;
    for (auto &[sum, group] : totals)
        sorted.append(std::move(group));
    return sorted;
}

void PicturesModel::scan()
{
    setIsBusy(true);
    m_searchProblem.clear();
    setStatus(QStringLiteral("Scanning for pictures…"));
    setPictures({});
    setSelectedSet({});
    setTrashFailures({});
    // The options as they are now: switches flipped during the scan count for the next one.
    const bool includeCaches = m_includeCaches;
    const bool includeExternal = m_includeExternal;
    const int minKB = m_minKB;
    const std::shared_ptr<ProcessControl> control = m_searches.start();
    const quint64 number = ++m_scanNumber;
    struct Found
    {
        QList<Picture> pictures;
        QStringList refused;
        QString notRun;
        QString unread; // kinds not looked for, as no reader for them is here
    };
    Continuation::after(QtConcurrent::run(workPool(), [includeCaches, includeExternal, minKB,
                                                       control] {
        // Read here: the lists of the user's folders and of the mounts are files.
        QList<Root> list = roots(includeCaches);
        if (includeExternal)
            list += externalRoots();
        Found found;
        found.pictures = findPictures(list, minKB, control, &found.refused, &found.notRun);
        found.unread = PictureSearch::unreadableKinds();
        return found;
    })).then(this, [this, control, number](const Found &result) {
        m_searches.finished(control);
        // A scan started since (scanned again before this one answered) is the one shown.
        if (number != m_scanNumber)
            return;
        setPictures(result.pictures);
        setHasScanned(true);
        // Nothing found by a search that never ran is no empty folder.
        m_searchProblem = result.notRun;
        if (!result.notRun.isEmpty()) {
            setStatus(QStringLiteral("The search did not run: ") + result.notRun + u'.');
            setIsBusy(false);
            return;
        }
        QString status = counted(result.pictures.size(), QStringLiteral("picture")) +
                         QStringLiteral(" · ") + sharedByteFormatter().string(m_totalBytes);
        QStringList notes = result.refused;
        if (!result.unread.isEmpty())
            notes.append(result.unread);
        for (const QString &why : std::as_const(notes))
            status += QStringLiteral(". ") + why;
        setStatus(notes.isEmpty() ? status : status + u'.');
        setIsBusy(false);
    });
}

void PicturesModel::showPictures(const QList<Picture> &pictures)
{
    setPictures(pictures);
    setHasScanned(true);
}

void PicturesModel::trashSelected()
{
    QList<Picture> items;
    for (const Picture &picture : std::as_const(m_pictures)) {
        if (m_selected.contains(picture.id()))
            items.append(picture);
    }
    if (items.isEmpty())
        return;
    setIsBusy(true);
    m_trashStop = false;
    m_trashWork = RunningWork::begin(
        {QStringLiteral("A move of pictures to the Trash"),
         [this, total = items.size()] {
             return QStringLiteral("%1 of %2 left").arg(m_selected.size()).arg(total);
         },
         [this] { m_trashStop = true; },
         [this](const QString &why) {
             dropTrashedFromList();
             setStatus(QStringLiteral("The move to the Trash stopped: ") + why + u'.');
             setIsBusy(false);
         }});
    setTrashFailures({});
    m_trashedPending.clear();
    m_sinceListShown.start();
    trashNext(items, 0, 0, 0);
}

void PicturesModel::dropTrashedFromList()
{
    if (m_trashedPending.isEmpty())
        return;
    QList<Picture> rest = m_pictures;
    rest.removeIf([this](const Picture &p) { return m_trashedPending.contains(p.id()); });
    m_trashedPending.clear();
    m_sinceListShown.start();
    setPictures(rest);
}

void PicturesModel::trashNext(const QList<Picture> &items, qsizetype index, qint64 freed,
                              int failed)
{
    if (!m_isBusy)
        return; // ended by a failed step of its own
    if (index >= items.size() || m_trashStop) {
        dropTrashedFromList();
        QString text = QStringLiteral("Moved ") + sharedByteFormatter().string(freed) +
                       QStringLiteral(" of pictures to the Trash");
        if (failed > 0)
            text += QStringLiteral(" · %1 failed").arg(failed);
        // What a stop left: the pictures not reached are where they were.
        if (const qsizetype left = items.size() - index; left > 0)
            text = QStringLiteral("Stopped. ") + text + QStringLiteral(" · %1 not moved").arg(left);
        setStatus(text);
        setIsBusy(false);
        return;
    }
    const Picture item = items.at(index);
    // By the name's own bytes: a name that is not text would name a look-alike as text.
    Continuation::after(moveListedToTrash(item.pathBytes(), item.listed, TrashPlace::ChosenItem))
        .then(this,
              [this, items, index, freed, failed, item] {
                  // The tick goes at once; the list shrinks a few times a second, since every
                  // change of it lays the grid out anew.
                  m_trashedPending.insert(item.id());
                  if (m_sinceListShown.elapsed() >= kListRefreshMs)
                      dropTrashedFromList();
                  QSet<QString> ticks = m_selected;
                  ticks.remove(item.id());
                  setSelectedSet(ticks);
                  trashNext(items, index + 1, freed + item.bytes, failed);
              })
        .onFailed(this, [this, items, index, freed, failed, item](const TrashError &error) {
            setTrashFailures(m_trashFailures +
                             QStringList{item.name() + QStringLiteral(": ") + error.message()});
            QSet<QString> ticks = m_selected;
            ticks.remove(item.id());
            setSelectedSet(ticks);
            trashNext(items, index + 1, freed, failed + 1);
        });
}

void PicturesModel::setSelected(const QString &id, bool on)
{
    QSet<QString> ticks = m_selected;
    if (on)
        ticks.insert(id);
    else
        ticks.remove(id);
    setSelectedSet(ticks);
}

void PicturesModel::setSelectedForSource(const QString &source, bool on)
{
    QSet<QString> ticks = m_selected;
    for (const Picture &picture : std::as_const(m_pictures)) {
        if (picture.source != source)
            continue;
        if (!on)
            ticks.remove(picture.id());
        else if (!picture.caution)
            ticks.insert(picture.id());
    }
    setSelectedSet(ticks);
}

QStringList PicturesModel::selectedList() const
{
    QStringList list(m_selected.cbegin(), m_selected.cend());
    list.sort();
    return list;
}

void PicturesModel::setSelectedList(const QStringList &paths)
{
    setSelectedSet(QSet<QString>(paths.cbegin(), paths.cend()));
}

qint64 PicturesModel::selectedBytes() const
{
    qint64 sum = 0;
    for (const Picture &picture : m_pictures) {
        if (m_selected.contains(picture.id()))
            sum += picture.bytes;
    }
    return sum;
}

int PicturesModel::selectedCautionCount() const
{
    int count = 0;
    for (const Picture &picture : m_pictures) {
        if (picture.caution && m_selected.contains(picture.id()))
            ++count;
    }
    return count;
}

void PicturesModel::setPictures(const QList<Picture> &pictures)
{
    if (pictures == m_pictures)
        return;
    m_pictures = pictures;
    m_totalBytes = 0;
    for (const Picture &picture : m_pictures)
        m_totalBytes += picture.bytes;
    m_groupList.clear();
    for (const Group &group : groupsOf(m_pictures)) {
        qint64 bytes = 0;
        int caution = 0;
        QVariantList items;
        for (const Picture &picture : group.items) {
            bytes += picture.bytes;
            caution += picture.caution ? 1 : 0;
            if (items.size() < shownPerGroup)
                items.append(QVariant::fromValue(picture));
        }
        m_groupList.append(QVariantMap{{QStringLiteral("source"), group.source},
                                       {QStringLiteral("count"), int(group.items.size())},
                                       {QStringLiteral("bytes"), bytes},
                                       {QStringLiteral("cautionCount"), caution},
                                       {QStringLiteral("items"), items}});
    }
    emit picturesChanged();
    emit selectionTotalsChanged();
}

void PicturesModel::setSelectedSet(const QSet<QString> &paths)
{
    if (paths == m_selected)
        return;
    m_selected = paths;
    emit selectedChanged();
    emit selectionTotalsChanged();
}

void PicturesModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    if (!value)
        m_trashWork.end();
    m_isBusy = value;
    emit isBusyChanged();
}

void PicturesModel::setHasScanned(bool value)
{
    if (m_hasScanned == value)
        return;
    m_hasScanned = value;
    emit hasScannedChanged();
}

void PicturesModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

void PicturesModel::setTrashFailures(const QStringList &value)
{
    if (m_trashFailures == value)
        return;
    m_trashFailures = value;
    emit trashFailuresChanged();
}

void PicturesModel::setIncludeCaches(bool value)
{
    if (m_includeCaches == value)
        return;
    m_includeCaches = value;
    emit includeCachesChanged();
}

void PicturesModel::setIncludeExternal(bool value)
{
    if (m_includeExternal == value)
        return;
    m_includeExternal = value;
    emit includeExternalChanged();
}

void PicturesModel::setMinKB(int value)
{
    if (m_minKB == value)
        return;
    m_minKB = value;
    emit minKBChanged();
}
