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
#include "SystemRoot.h"
#include "TrashError.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QCollator>
#include <QFile>
#include <QGuiApplication>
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
      m_currentNative(QFile::encodeName(m_currentPath)),
      m_entries(new InspectorEntryListModel(this)), m_table(new InspectorTableModel(this))
{
}

QList<InspectorRoot> InspectorModel::roots()
{
    const QString home = homeFolder();
    return {
        {QStringLiteral("User logs"), home + QStringLiteral("/Library/Logs")},
        {QStringLiteral("Crash reports"), home + QStringLiteral("/Library/Logs/DiagnosticReports")},
        {QStringLiteral("System logs"), systemRootPath(QStringLiteral("/Library/Logs"))},
        {QStringLiteral("Firewall"), systemRootPath(QStringLiteral("/var/log"))},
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
    setCurrentFolder(QFile::encodeName(path), path);
}

void InspectorModel::setCurrentFolder(const QByteArray &native, const QString &display)
{
    if (m_currentNative == native && m_currentPath == display)
        return;
    m_currentNative = native;
    m_currentPath = display;
    emit currentPathChanged();
}

QString InspectorModel::shownCurrentPath() const
{
    return shownLabel(m_currentPath);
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
    // The chosen table's place is in the new list.
    emit selectedTableChanged();
}

void InspectorModel::setSelectedTable(const std::optional<QString> &table)
{
    if (m_selectedTable == table)
        return;
    m_selectedTable = table;
    emit selectedTableChanged();
}

void InspectorModel::setTableResult(const std::optional<SQLite::PreviewHeads> &result)
{
    m_tableResult = result ? std::optional<SQLResult>(result->heads) : std::nullopt;
    m_table->setResult(result.value_or(SQLite::PreviewHeads()));
    emit tableResultChanged();
}

void InspectorModel::setCell(const std::optional<Cell> &cell)
{
    if (!cell && !m_cell)
        return;
    m_cell = cell;
    emit cellChanged();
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

QString InspectorModel::shownTableError() const
{
    return shownLabel(tableError());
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

QList<InspectorEntry> InspectorModel::listFolder(const QString &path)
{
    return listFolder(QFile::encodeName(path));
}

QList<InspectorEntry> InspectorModel::listFolder(const QByteArray &folder)
{
    QList<InspectorEntry> entries;
    // Read as bytes: a name that is not text would come back from QDir with U+FFFD in it, and
    // a preview or a move to the Trash would then act on a look-alike. Such a name is kept as
    // its bytes, which whatever acts on it uses, and shown escaped.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const QByteArray &name : NativePath::namesIn(folder)) {
        InspectorEntry entry;
        const QByteArray native = prefix + name;
        if (NativePath::readsAsItself(native)) {
            entry.path = QFile::decodeName(native);
        } else {
            entry.path = NativePath::shown(native);
            entry.native = native;
        }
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
        entry.listed = ListedItem::ofPath(native);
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
    const QByteArray folder = m_currentNative;
    const quint64 listing = ++m_listings;
    return Continuation::after(
               QtConcurrent::run(workPool(), [folder] { return listFolder(folder); }))
        .then(this, [this, folder, listing](const QList<InspectorEntry> &listed) {
            // A listing of a folder the user has left never replaces the newer one.
            if (folder == m_currentNative) {
                setEntries(listed);
                setStatus(counted(listed.size(), QStringLiteral("item")));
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
    openFolder(QFile::encodeName(path), path);
}

void InspectorModel::openFolder(const QByteArray &native, const QString &display)
{
    setCurrentFolder(native, display);
    setSelected(std::nullopt);
    setPreview({});
    setSelectedTable(std::nullopt);
    setTableResult(std::nullopt);
    setCell(std::nullopt);
    setTrashFailure(QString());
    (void)load();
}

void InspectorModel::up()
{
    // By the folder's bytes: a folder whose name is not text has a parent all the same.
    QByteArray path = m_currentNative;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    QByteArray parent;
    if (path == "/") {
        parent = path;
    } else {
        const qsizetype slash = path.lastIndexOf('/');
        parent = slash < 0 ? QByteArray() : slash == 0 ? QByteArray("/") : path.left(slash);
    }
    if (parent.isEmpty() || parent == m_currentNative)
        return;
    openFolder(parent, NativePath::shown(parent));
}

// Previews and actions.

void InspectorModel::select(const InspectorEntry &entry)
{
    if (entry.isDir)
        return openFolder(entry.nativePath(), entry.path);
    setSelected(entry);
    setSelectedTable(std::nullopt);
    setTableResult(std::nullopt);
    setCell(std::nullopt);
    const QString id = entry.id();
    // The picture of a file no longer selected is not decoded on.
    if (m_previewCancel)
        m_previewCancel->cancel();
    m_previewCancel = std::make_shared<DecodeCancel>();
    Continuation::after(QtConcurrent::run(processPool(), [entry, cancel = m_previewCancel] {
        return InspectorPreview::build(entry, cancel);
    })).then(this, [this, id](const InspectorPreview &preview) {
        // Only the file still selected gets its preview.
        if (m_selected && m_selected->id() == id)
            setPreview(preview);
    });
}

void InspectorModel::selectPath(const QString &key)
{
    const QList<InspectorEntry> &all = entries();
    const auto it = std::find_if(all.cbegin(), all.cend(),
                                 [&key](const InspectorEntry &e) { return e.id() == key; });
    if (it != all.cend())
        select(*it);
}

void InspectorModel::selectTable(const QString &name)
{
    setSelectedTable(name);
    setCell(std::nullopt);
    if (!m_selected)
        return;
    const InspectorEntry entry = *m_selected;
    Continuation::after(QtConcurrent::run(workPool(), [entry, name] {
        QFile held;
        const QString path = InspectorPreview::readablePath(entry, held);
        if (path.isEmpty()) {
            SQLite::PreviewHeads none;
            none.heads.error = QStringLiteral("Could not open the database.");
            return none;
        }
        // Each cell's head only: a cell of megabytes is read whole only when it is opened.
        return SQLite::untrustedPreviewHeads(path, name, kTableRows, kShownCodePoints);
    })).then(this, [this, name](const SQLite::PreviewHeads &result) {
        if (m_selectedTable == name)
            setTableResult(result);
    });
}

void InspectorModel::selectTableAt(int index)
{
    if (index >= 0 && index < m_preview.tables.size())
        selectTable(m_preview.tables.at(index));
}

void InspectorModel::openCell(int row, int column)
{
    if (!m_selected || !m_selectedTable || !m_tableResult || row < 0 || column < 0 ||
        row >= m_tableResult->rows.size() || column >= m_tableResult->columns.size())
        return;
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.title = shownLabel(m_tableResult->columns.at(column)) + QStringLiteral(" · row ") +
                 QString::number(row + 1);
    setCell(cell);
    const InspectorEntry entry = *m_selected;
    const QString table = *m_selectedTable;
    struct Read
    {
        SQLite::PreviewCell cell;
        QString shown;
        bool cut = false;
    };
    Continuation::after(QtConcurrent::run(workPool(), [entry, table, row, column] {
        Read read;
        QFile held;
        const QString path = InspectorPreview::readablePath(entry, held);
        if (path.isEmpty()) {
            read.cell.error = QStringLiteral("Could not open the database.");
            return read;
        }
        read.cell = SQLite::untrustedPreviewCell(path, table, kTableRows, row, column);
        // The value is laid out only as far as a reader scrolls through it at once: its
        // first part, each line cut, what would act marked. Copy takes it whole.
        const QString part =
            shownPart(QStringView(read.cell.value), kCellShownCodePoints, kCellShownLines);
        read.cut = part.size() != read.cell.value.size();
        read.shown = visibleBody(shownLines(part, InspectorPreview::kShownLineCodePoints));
        return read;
    })).then(this, [this, id = entry.id(), table, row, column](const Read &read) {
        // Dropped when another cell, table or file was chosen meanwhile.
        if (!m_cell || m_cell->row != row || m_cell->column != column || !m_selected ||
            m_selected->id() != id || m_selectedTable != table)
            return;
        Cell cell = *m_cell;
        cell.reading = false;
        cell.value = read.cell.value;
        cell.shown = read.shown;
        cell.error = shownLabel(read.cell.error);
        if (read.cell.error.isEmpty())
            cell.size = formatBytes(read.cell.bytes) +
                        (read.cut ? QStringLiteral(" · only its beginning is shown; Copy takes "
                                                   "all of it")
                                  : QString());
        setCell(cell);
    });
}

void InspectorModel::closeCell()
{
    setCell(std::nullopt);
}

void InspectorModel::copyCell() const
{
    if (m_cell && !m_cell->reading && m_cell->error.isEmpty())
        QGuiApplication::clipboard()->setText(m_cell->value);
}

QFuture<void> InspectorModel::trash(const InspectorEntry &entry)
{
    const QString id = entry.id();
    const QString name = entry.name();
    // By the name's own bytes, and only the item listed there: the folder a text name lies in
    // is reached as its path says, as the user went there.
    return Continuation::after(moveListedToTrash(entry.nativePath(), entry.listed,
                                                 entry.hasTextName() ? TrashPlace::BrowsedItem
                                                                     : TrashPlace::ChosenItem))
        .then(this,
              [this, id, name] {
                  m_entries->removeKey(id);
                  if (m_selected && m_selected->id() == id) {
                      setSelected(std::nullopt);
                      setPreview({});
                  }
                  setTrashFailure(QString());
                  setStatus(QStringLiteral("Moved ") + name + QStringLiteral(" to the Trash"));
              })
        .onFailed(this, [this, name](const TrashError &error) {
            // What happened, in the words of the act: nothing was deleted.
            QString why = error.message();
            while (why.endsWith(u'.'))
                why.chop(1);
            const QString message =
                QStringLiteral("Could not move %1 to the Trash: %2.").arg(name, why);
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
        QFile held;
        const QString readable = InspectorPreview::readablePath(entry, held);
        const QString tail =
            readable.isEmpty()
                ? QString()
                : QString::fromUtf8(readFileTail(readable, bytesPerFile).value_or(QByteArray()));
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
