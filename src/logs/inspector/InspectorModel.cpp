#include "InspectorModel.h"

#include "AdvisorModel.h"
#include "Continuation.h"
#include "DecodeCancel.h"
#include "Counted.h"
#include "Files.h"
#include "HomeFolder.h"
#include "NativePath.h"
#include "SQLite.h"
#include "Shell.h"
#include "TrashError.h"
#include "WorkPool.h"

#include <QCollator>
#include <QFile>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include <sys/stat.h>

#include <algorithm>

namespace {

const QStringList &logExtensions()
{
    static const QStringList extensions{"log",  "txt",  "json",  "ips",    "crash",
                                        "diag", "spin", "panic", QString()};
    return extensions;
}

} // namespace

const QString InspectorModel::logAnalystPrompt = QStringLiteral(
    "You are a macOS log and security analyst. You are given excerpts from log and diagnostic "
    "files on one Mac. In plain language and short sections, tell the user: what the logs "
    "reveal is happening (including any personal information being recorded), any warnings or "
    "errors worth attention, which apps appear to be failing or crashing repeatedly and might "
    "be removed, and a short checklist of what to clear. Be specific to the excerpts. Never "
    "invent file names. Local only.");

InspectorModel::InspectorModel(QObject *parent)
    : QObject(parent), m_currentPath(roots().first().path),
      m_entries(new InspectorEntryListModel(this)), m_table(new InspectorTableModel(this))
{
}

QList<InspectorRoot> InspectorModel::roots()
{
    const QString home = homeFolder();
    return {
        {QStringLiteral("User logs"), home + QStringLiteral("/Library/Logs")},
        {QStringLiteral("Crash reports"), home + QStringLiteral("/Library/Logs/DiagnosticReports")},
        {QStringLiteral("System logs"), QStringLiteral("/Library/Logs")},
        {QStringLiteral("Firewall"), QStringLiteral("/var/log")},
        {QStringLiteral("Thumbnail cache"),
         home + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache")},
        {QStringLiteral("User caches"), home + QStringLiteral("/Library/Caches")},
        {QStringLiteral("App containers"), home + QStringLiteral("/Library/Containers")},
        {QStringLiteral("Saved app state"),
         home + QStringLiteral("/Library/Saved Application State")}};
}

QVariantList InspectorModel::rootsVariant() const
{
    QVariantList list;
    for (const InspectorRoot &root : roots())
        list << QVariant::fromValue(root);
    return list;
}

// Setters: only a real change notifies, except the preview and the table rows, whose
// every write does.

void InspectorModel::setCurrentPath(const QString &path)
{
    if (m_currentPath == path)
        return;
    m_currentPath = path;
    emit currentPathChanged();
}

void InspectorModel::setEntries(const QList<InspectorEntry> &entries)
{
    m_entries->setEntries(entries);
}

void InspectorModel::setSelected(const std::optional<InspectorEntry> &entry)
{
    if (m_selected == entry)
        return;
    m_selected = entry;
    emit selectedChanged();
}

void InspectorModel::setPreview(const InspectorPreview &preview)
{
    m_preview = preview;
    emit previewChanged();
}

void InspectorModel::setSelectedTable(const std::optional<QString> &table)
{
    if (m_selectedTable == table)
        return;
    m_selectedTable = table;
    emit selectedTableChanged();
}

void InspectorModel::setTableResult(const std::optional<SQLResult> &result)
{
    m_tableResult = result;
    m_table->setResult(result.value_or(SQLResult()));
    emit tableResultChanged();
}

void InspectorModel::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void InspectorModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void InspectorModel::setTrashFailure(const QString &failure)
{
    if (m_trashFailure == failure)
        return;
    m_trashFailure = failure;
    emit trashFailureChanged();
}

QStringList InspectorModel::tableColumns() const
{
    return m_tableResult ? m_tableResult->columns : QStringList();
}

QVariantList InspectorModel::tableRows() const
{
    QVariantList rows;
    if (!m_tableResult)
        return rows;
    rows.reserve(m_tableResult->rows.size());
    for (const QStringList &row : m_tableResult->rows)
        rows << QVariant(row);
    return rows;
}

QString InspectorModel::tableError() const
{
    return m_tableResult ? m_tableResult->error : QString();
}

bool InspectorModel::canGoUp() const
{
    if (m_currentPath == QLatin1String("/"))
        return false;
    const QList<InspectorRoot> all = roots();
    return std::none_of(all.cbegin(), all.cend(),
                        [this](const InspectorRoot &root) { return root.path == m_currentPath; });
}

// Listing.

QList<InspectorEntry> InspectorModel::listFolder(const QString &path, int *unnamed)
{
    QList<InspectorEntry> entries;
    // Read as bytes: a name that is not text would come back from QDir with U+FFFD in it, and
    // a preview or a move to the Trash would then act on a look-alike. Such names are left
    // out and counted.
    const QByteArray folder = QFile::encodeName(path);
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const QByteArray &name : NativePath::namesIn(folder)) {
        if (!NativePath::isText(name)) {
            if (unnamed)
                ++*unnamed;
            continue;
        }
        InspectorEntry entry;
        const QByteArray native = prefix + name;
        entry.path = QFile::decodeName(native);
        struct stat followed
        {
        };
        entry.isDir = ::stat(native.constData(), &followed) == 0 && S_ISDIR(followed.st_mode);
        struct stat own
        {
        };
        if (::lstat(native.constData(), &own) == 0) {
            if (!entry.isDir)
                entry.bytes = qint64(own.st_size);
            entry.modified = QDateTime::fromMSecsSinceEpoch(qint64(own.st_mtim.tv_sec) * 1000 +
                                                            own.st_mtim.tv_nsec / 1000000);
        }
        entries << entry;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(),
                     [&collator](const InspectorEntry &a, const InspectorEntry &b) {
                         if (a.isDir != b.isDir)
                             return a.isDir;
                         return collator.compare(a.name(), b.name()) < 0;
                     });
    return entries;
}

QFuture<void> InspectorModel::load()
{
    setBusy(true);
    const QString path = m_currentPath;
    const quint64 listing = ++m_listings;
    struct Listing
    {
        QList<InspectorEntry> entries;
        int unnamed = 0;
    };
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [path] {
                                                     Listing listed;
                                                     listed.entries =
                                                         listFolder(path, &listed.unnamed);
                                                     return listed;
                                                 }))
        .then(this, [this, path, listing](const Listing &listed) {
            // A listing of a folder the user has left never replaces the newer one.
            if (path == m_currentPath) {
                setEntries(listed.entries);
                QString status = counted(listed.entries.size(), QStringLiteral("item"));
                if (listed.unnamed > 0)
                    status += QStringLiteral(" · ") + NativePath::leftOutText(listed.unnamed);
                setStatus(status);
            }
            if (listing == m_listings)
                setBusy(false);
        });
}

void InspectorModel::startLoad()
{
    (void)load();
}

void InspectorModel::open(const QString &path)
{
    setCurrentPath(path);
    setSelected(std::nullopt);
    setPreview({});
    setSelectedTable(std::nullopt);
    setTableResult(std::nullopt);
    setTrashFailure(QString());
    (void)load();
}

void InspectorModel::up()
{
    QString path = m_currentPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString parent;
    if (path == QLatin1String("/")) {
        parent = path;
    } else {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        parent = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : path.left(slash);
    }
    if (!parent.isEmpty() && parent != m_currentPath)
        open(parent);
}

// Previews and actions.

void InspectorModel::select(const InspectorEntry &entry)
{
    if (entry.isDir)
        return open(entry.path);
    setSelected(entry);
    setSelectedTable(std::nullopt);
    setTableResult(std::nullopt);
    const QString path = entry.path;
    const QString extension = entry.extension();
    const qint64 bytes = entry.bytes;
    // The picture of a file no longer selected is not decoded on.
    if (m_previewCancel)
        m_previewCancel->cancel();
    m_previewCancel = std::make_shared<DecodeCancel>();
    Continuation::after(QtConcurrent::run(processPool(), [path, extension, bytes,
                                                          cancel = m_previewCancel] {
        return InspectorPreview::build(path, extension, bytes, cancel);
    })).then(this, [this, path](const InspectorPreview &preview) {
        // Only the file still selected gets its preview.
        if (m_selected && m_selected->path == path)
            setPreview(preview);
    });
}

void InspectorModel::selectPath(const QString &path)
{
    const QList<InspectorEntry> &all = entries();
    const auto it = std::find_if(all.cbegin(), all.cend(),
                                 [&path](const InspectorEntry &e) { return e.path == path; });
    if (it != all.cend())
        select(*it);
}

void InspectorModel::selectTable(const QString &name)
{
    setSelectedTable(name);
    if (!m_selected)
        return;
    const QString path = m_selected->path;
    Continuation::after(QtConcurrent::run(workPool(), [path, name] {
        return SQLite::preview(path, name, 200);
    })).then(this, [this, name](const SQLResult &result) {
        if (m_selectedTable == name)
            setTableResult(result);
    });
}

QFuture<void> InspectorModel::trash(const InspectorEntry &entry)
{
    const QString path = entry.path;
    const QString name = entry.name();
    return Continuation::after(moveToTrash(path))
        .then(this,
              [this, path, name] {
                  m_entries->removePath(path);
                  if (m_selected && m_selected->path == path) {
                      setSelected(std::nullopt);
                      setPreview({});
                  }
                  setTrashFailure(QString());
                  setStatus(QStringLiteral("Moved ") + name + QStringLiteral(" to the Trash"));
              })
        .onFailed(this, [this](const TrashError &error) {
            const QString message = QStringLiteral("Could not delete: ") + error.message();
            setStatus(message);
            setTrashFailure(message);
        });
}

void InspectorModel::startTrash(const InspectorEntry &entry)
{
    (void)trash(entry);
}

QString InspectorModel::folderLogText(const QString &folder, const QList<InspectorEntry> &entries,
                                      int maxFiles, int bytesPerFile)
{
    QList<InspectorEntry> logs;
    for (const InspectorEntry &entry : entries) {
        if (!entry.isDir && logExtensions().contains(entry.extension()))
            logs << entry;
    }
    // Newest first; an entry without a date is the oldest.
    std::stable_sort(logs.begin(), logs.end(),
                     [](const InspectorEntry &a, const InspectorEntry &b) {
                         if (!b.modified)
                             return a.modified.has_value();
                         return a.modified && *a.modified > *b.modified;
                     });
    QString text = QStringLiteral("Folder: ") + folder + QStringLiteral("\n\n");
    bool any = false;
    for (qsizetype i = 0; i < logs.size() && i < maxFiles; ++i) {
        const InspectorEntry &entry = logs.at(i);
        // Read here, only from a regular file: `tail` would wait for ever on a named pipe
        // called "x.log", and with it every later request of the advisor.
        const QString tail =
            QString::fromUtf8(readFileTail(entry.path, bytesPerFile).value_or(QByteArray()));
        if (tail.trimmed().isEmpty())
            continue;
        any = true;
        text += QStringLiteral("=== ") + entry.name() + QStringLiteral(" ===\n") + tail +
                QStringLiteral("\n\n");
    }
    return any ? text : QStringLiteral("No readable log text in this folder.");
}

QString InspectorModel::folderLogText(int maxFiles, int bytesPerFile) const
{
    return folderLogText(m_currentPath, entries(), maxFiles, bytesPerFile);
}

QFuture<QString> InspectorModel::folderLogTextAsync(int maxFiles, int bytesPerFile) const
{
    const QString folder = m_currentPath;
    const QList<InspectorEntry> listed = entries();
    return QtConcurrent::run(processPool(), [folder, listed, maxFiles, bytesPerFile] {
        return folderLogText(folder, listed, maxFiles, bytesPerFile);
    });
}

void InspectorModel::analyseFolderLogs(AdvisorModel *advisor, const QString &system)
{
    if (!advisor)
        return;
    (void)advisor->analyse(system, [this] { return folderLogTextAsync(14, 4000); });
}

QString InspectorModel::clip(const QString &text, int maxChars, int maxLines)
{
    QString result = text;
    // Characters as the user sees them: a cut never falls inside one.
    if (text.size() > maxChars) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        graphemes.toEnd();
        qsizetype counted = 0;
        qsizetype start = text.size();
        while (counted < maxChars && graphemes.toPreviousBoundary() >= 0) {
            start = graphemes.position();
            ++counted;
        }
        if (start > 0)
            result = QStringLiteral("… (truncated) …\n") + text.mid(start);
    }
    const qsizetype lines = result.count(QLatin1Char('\n')) + 1;
    if (lines <= maxLines)
        return result;
    // Keep what follows the maxLines-th line feed from the end.
    qsizetype cut = result.size();
    for (int seen = 0; seen < maxLines; ++seen)
        cut = result.lastIndexOf(QLatin1Char('\n'), cut - 1);
    return QStringLiteral("… (showing the last ") + QString::number(maxLines) +
           QStringLiteral(" lines) …\n") + result.mid(cut + 1);
}
