#include "ScanListModel.h"

#include "ScanUnavailable.h"

#include <QElapsedTimer>

#include "Continuation.h"
#include "Counted.h"
#include "Files.h"
#include "NativePath.h"
#include "ScanItemListModel.h"
#include "LinkFreePath.h"
#include "ListedRows.h"
#include "Shell.h"
#include "SystemJunkScanner.h"
#include "TrashError.h"
#include "WorkPool.h"

#include <QMetaObject>
#include <QPromise>
#include <QQmlEngine>
#include <QtConcurrent>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcScan, "korvane.scan")

namespace {

// Spaces and tabs around the filter text go; line breaks are not white space for this.
QString trimmedFilter(const QString &text)
{
    const auto isBlank = [](QChar c) {
        return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) &&
               c != QChar(0x2029) && c != QChar(0x0085) && c != u'\v' && c != u'\f';
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The path as QDir::cleanPath writes it, done on its bytes: no doubled or trailing "/", no
// "." and no ".." that a folder before it takes back.
QByteArray cleanedPath(const QByteArray &path)
{
    if (path.isEmpty())
        return path;
    const bool absolute = path.startsWith('/');
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == ".." && !parts.isEmpty() && parts.last() != "..")
            parts.removeLast();
        else if (part != ".." || !absolute)
            parts.append(part);
    }
    const QByteArray joined = parts.join('/');
    if (absolute)
        return '/' + joined;
    return joined.isEmpty() ? QByteArrayLiteral(".") : joined;
}

QStringList lastNonEmptyLines(const QString &output, int count)
{
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines;
}

} // namespace

ScanListModel::ScanListModel(Module module, QString blurb, QList<ScanOption> options,
                             Scanner scanner, QObject *parent)
    : QObject(parent), m_module(module), m_title(Modules::title(module)), m_blurb(std::move(blurb)),
      m_options(std::move(options)), m_scanner(std::move(scanner))
{
}

ScanListModel::~ScanListModel() = default;

void ScanListModel::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    emit symbolChanged();
}

void ScanListModel::setTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    emit tintChanged();
}

void ScanListModel::setOptions(const QList<ScanOption> &options)
{
    if (options == m_options)
        return;
    m_options = options;
    emit optionsChanged();
}

QVariantList ScanListModel::optionsVariant() const
{
    QVariantList list;
    list.reserve(m_options.size());
    for (const ScanOption &option : m_options)
        list.append(QVariant::fromValue(option));
    return list;
}

void ScanListModel::setOptionOn(const QString &id, bool on)
{
    QList<ScanOption> options = m_options;
    for (ScanOption &option : options) {
        if (option.id == id)
            option.isOn = on;
    }
    setOptions(options);
}

ScanOptionsMap ScanListModel::optionsMap() const
{
    ScanOptionsMap map;
    for (const ScanOption &option : m_options)
        map.insert(option.id, option.isOn);
    return map;
}

void ScanListModel::setItems(const QList<ScanItem> &items)
{
    if (items == m_items)
        return;
    const qint64 oldSelectedBytes = selectedBytes();
    m_items = items;
    emit itemsChanged();
    if (selectedBytes() != oldSelectedBytes)
        emit selectedBytesChanged();
    invalidateView();
}

QVariantList ScanListModel::itemsVariant() const
{
    QVariantList list;
    list.reserve(m_items.size());
    for (const ScanItem &item : m_items)
        list.append(QVariant::fromValue(item));
    return list;
}

qint64 ScanListModel::totalBytes() const
{
    qint64 total = 0;
    for (const ScanItem &item : m_items)
        total += item.bytes;
    return total;
}

void ScanListModel::setSelected(const QSet<QString> &selected)
{
    if (selected == m_selected)
        return;
    const qint64 oldSelectedBytes = selectedBytes();
    m_selected = selected;
    ++m_selectionRevision;
    for (ScanItemListModel *model : std::as_const(m_groupModels))
        model->setSelection(m_selected);
    if (m_groupedModel)
        m_groupedModel->setSelection(m_selected);
    emit selectedChanged();
    if (selectedBytes() != oldSelectedBytes)
        emit selectedBytesChanged();
}

QStringList ScanListModel::selectedList() const
{
    QStringList ids(m_selected.cbegin(), m_selected.cend());
    ids.sort();
    return ids;
}

void ScanListModel::setSelectedList(const QStringList &ids)
{
    setSelected(QSet<QString>(ids.cbegin(), ids.cend()));
}

bool ScanListModel::isSelected(const QString &id) const
{
    return m_selected.contains(id);
}

void ScanListModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
    invalidateView();
}

void ScanListModel::setActionVerb(const QString &verb)
{
    if (verb == m_actionVerb)
        return;
    m_actionVerb = verb;
    emit actionVerbChanged();
}

void ScanListModel::setBusy(bool busy)
{
    if (busy == m_isBusy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void ScanListModel::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

QStringList ScanListModel::log() const
{
    return m_log.shownLines();
}

void ScanListModel::appendLog(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    m_log.append(lines);
    emit logChanged();
}

QFuture<void> ScanListModel::scan()
{
    setBusy(true);
    setStatus(QStringLiteral("Scanning…"));
    if (!m_log.isEmpty()) {
        m_log.clear();
        emit logChanged();
    }

    const QString unavailable = m_availability ? m_availability() : QString();
    if (unavailable != m_unavailable) {
        m_unavailable = unavailable;
        emit unavailableChanged();
    }
    if (!unavailable.isEmpty()) {
        finishScan({});
        setStatus(QStringLiteral("Not available"));
        return QtFuture::makeReadyFuture();
    }

    QFuture<QList<ScanItem>> found =
        m_scanner ? m_scanner(optionsMap()) : QtFuture::makeReadyFuture(QList<ScanItem>());
    RunningWork::instance().cancelOnQuit(found);
    // A scanner reports rows; one that could not look, or failed, found nothing and says so
    // (an empty list would read as "already clean"); a cancelled one found nothing.
    // Each row keeps what stood at its path as it was listed, noted off the GUI thread: a
    // clean acts on a row only while that same item is there.
    return Continuation::after(found)
        .then(this,
              [](QList<ScanItem> rows) -> QFuture<QList<ScanItem>> {
                  if (!ListedRows::needNoting(rows))
                      return QtFuture::makeReadyFuture(std::move(rows));
                  return QtConcurrent::run(workPool(), [rows = std::move(rows)]() mutable {
                      ListedRows::note(rows);
                      return rows;
                  });
              })
        .unwrap()
        .then(this, [this](const QList<ScanItem> &rows) { finishScan(rows); })
        .onFailed(
            this,
            [this](const ScanUnavailable &unavailable) { finishUnavailable(unavailable.reason()); })
        .onFailed(this,
                  [this] {
                      qCWarning(lcScan) << "scanner of" << m_title << "failed";
                      finishUnavailable(QStringLiteral(
                          "The scan stopped with an error, so nothing could be listed."));
                  })
        .onCanceled(this, [this] { finishScan({}); });
}

void ScanListModel::finishUnavailable(const QString &reason)
{
    if (reason != m_unavailable) {
        m_unavailable = reason;
        emit unavailableChanged();
    }
    finishScan({});
    setStatus(QStringLiteral("Not available"));
}

void ScanListModel::finishScan(const QList<ScanItem> &found)
{
    // One path is one row: scanners that meet a folder twice (two roots that overlap) list
    // it once, as first met.
    QList<ScanItem> rows;
    rows.reserve(found.size());
    QSet<QByteArray> paths;
    for (const ScanItem &item : found) {
        if (item.path && !item.path->isEmpty()) {
            // By the bytes: a name that is not text may read exactly as a text one.
            const QByteArray path = cleanedPath(item.pathBytes());
            if (paths.contains(path))
                continue;
            paths.insert(path);
        }
        rows.append(item);
    }
    setItems(rows);
    QSet<QString> safePicks;
    qint64 total = 0;
    for (const ScanItem &item : std::as_const(rows)) {
        total += item.bytes;
        if (item.isSafePick())
            safePicks.insert(item.id);
    }
    setSelected(safePicks);
    setHasScanned(true);
    setStatus(counted(rows.size(), QStringLiteral("item")) + QStringLiteral(" · ") +
              formatBytes(total));
    setBusy(false);
}

void ScanListModel::setHasScanned(bool value)
{
    if (m_hasScanned == value)
        return;
    m_hasScanned = value;
    emit hasScannedChanged();
}

struct ScanListModel::CleanRun
{
    QList<ScanItem> rows;
    qsizetype next = 0;
    qint64 reclaimed = 0;
    int failed = 0;
    // Rows left alone because a link stands where a folder should be, and the first reason.
    int refused = 0;
    QString firstRefusal;
    // Rows moved to the Trash of their own drive: gone from here, but nothing freed yet.
    int elsewhere = 0;
    // Items that arrived in a row's folder since the scan, left for the next one.
    qint64 leftForNextScan = 0;
    QPromise<void> promise;
    // Rows done since the list last showed them, applied together: a pass over the whole
    // list per row would make a clean of many rows quadratic.
    QSet<QString> doneIds;
    QSet<QString> removedIds;
    QElapsedTimer sinceShown;
    // Paths this clean moved to the Trash, as their bytes, with the bytes each was counted
    // for.
    QHash<QByteArray, qint64> trashed;
    // Asked to stop: the row under way ends, no other is started.
    bool stopAsked = false;
    // Ended by a step of its own that failed: nothing more is done or said.
    bool ended = false;
};

namespace {

bool isPathWithin(const QByteArray &path, const QByteArray &folder)
{
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() &&
                              (folder.endsWith('/') || path.at(folder.size()) == '/'));
}

} // namespace

QFuture<void> ScanListModel::clean()
{
    QList<ScanItem> ticked = tickedItems();
    if (ticked.isEmpty())
        return QtFuture::makeReadyFuture();

    setBusy(true);
    auto run = std::make_shared<CleanRun>();
    run->rows = std::move(ticked);
    run->sinceShown.start();
    run->promise.start();
    // A stop ends the command a row runs as well, not only the rows after it.
    auto control = std::make_shared<ProcessControl>();
    m_cleanControl = control;
    m_cleanWork =
        RunningWork::begin({cleanName(),
                            [run] {
                                return QStringLiteral("%1 of %2 items done")
                                    .arg(run->doneIds.size())
                                    .arg(run->rows.size());
                            },
                            [run, control] {
                                run->stopAsked = true;
                                control->terminate();
                            },
                            [this, run](const QString &why) {
                                run->ended = true;
                                showCleanedRows(*run);
                                setStatus(QStringLiteral("The clean stopped: ") + why + u'.');
                                setBusy(false);
                                m_cleanWork.end();
                                run->promise.finish();
                            }});
    QFuture<void> future = run->promise.future();
    cleanNext(run);
    return future;
}

QString ScanListModel::cleanName() const
{
    // The tool's own name reads as the work ("Deep clean is running"), but for Duplicates.
    if (m_module == Module::Duplicates)
        return QStringLiteral("A duplicates removal");
    return m_title;
}

void ScanListModel::cleanNext(const std::shared_ptr<CleanRun> &run)
{
    if (run->ended)
        return;
    if (run->next >= run->rows.size() || run->stopAsked) {
        showCleanedRows(*run);
        if (run->reclaimed > 0) {
            m_reclaimedTotal += run->reclaimed;
            emit reclaimedTotalChanged();
        }
        QString status = QStringLiteral("Reclaimed ") + formatBytes(run->reclaimed);
        if (run->elsewhere > 0)
            status +=
                QStringLiteral(" · %1 moved to the Trash on %2 own drive, which frees "
                               "nothing until that Trash is emptied")
                    .arg(run->elsewhere)
                    .arg(run->elsewhere == 1 ? QStringLiteral("its") : QStringLiteral("their"));
        if (run->leftForNextScan > 0)
            status += QStringLiteral(" · ") +
                      countedAgreeing(run->leftForNextScan, QStringLiteral("item"),
                                      QStringLiteral(" that arrived since the scan was"),
                                      QStringLiteral(" that arrived since the scan were")) +
                      QStringLiteral(" left for the next scan");
        if (run->failed > 0)
            status += QStringLiteral(" · %1 failed (see log)").arg(run->failed);
        if (run->refused > 0)
            status += QStringLiteral(" · %1 left alone: ").arg(run->refused) + run->firstRefusal;
        // What the stop left: every row not reached is still there, as it was.
        if (const qsizetype left = run->rows.size() - run->next; left > 0)
            status = QStringLiteral("Stopped. ") + status +
                     QStringLiteral(" · %1 not reached, left as %2")
                         .arg(left)
                         .arg(left == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
        setStatus(status);
        setBusy(false);
        m_cleanWork.end();
        run->promise.finish();
        return;
    }

    const ScanItem row = run->rows.at(run->next++);
    const bool trashes =
        row.action == ScanItem::Action::Trash || row.action == ScanItem::Action::CommandThenTrash;
    // Matched by its bytes: a name that is not text and a text name may read alike.
    const QByteArray path = row.path ? cleanedPath(row.pathBytes()) : QByteArray();

    // Nested rows: a row whose path already went to the Trash inside a folder cleaned earlier
    // in this clean is cleaned too, and its bytes were counted with that folder.
    if (trashes && !path.isEmpty()) {
        for (auto it = run->trashed.cbegin(); it != run->trashed.cend(); ++it) {
            if (isPathWithin(path, it.key())) {
                appendLog({QStringLiteral("trashed ") + NativePath::shown(path) +
                           QStringLiteral(" (with ") + NativePath::shown(it.key()) +
                           QLatin1Char(')')});
                run->removedIds.insert(row.id);
                run->doneIds.insert(row.id);
                QMetaObject::invokeMethod(
                    this, [this, run] { cleanNext(run); }, Qt::QueuedConnection);
                return;
            }
        }
    }

    if (path.isEmpty() || row.action == ScanItem::Action::None) {
        cleanChecked(run, row, trashes, path);
        return;
    }
    // Looked at again just before it is acted on: a row's folder that is a link now, or lies
    // below one, leads to another folder than the one listed, and nothing there is touched.
    Continuation::after(QtConcurrent::run(workPool(), [row] {
        return ListedRows::refusal(row);
    })).then(this, [this, run, row, trashes, path](const QString &refused) {
        if (refused.isEmpty())
            return cleanChecked(run, row, trashes, path);
        leaveAlone(run, row, path, refused);
    });
}

void ScanListModel::leaveAlone(const std::shared_ptr<CleanRun> &run, const ScanItem &row,
                               const QByteArray &path, const QString &why)
{
    appendLog({QStringLiteral("refused ") + NativePath::shown(path) + QStringLiteral(": ") + why +
               QStringLiteral(", so it was left alone")});
    if (run->refused++ == 0)
        run->firstRefusal = why;
    run->doneIds.insert(row.id);
    QMetaObject::invokeMethod(
        this, [this, run] { cleanNext(run); }, Qt::QueuedConnection);
}

void ScanListModel::cleanChecked(const std::shared_ptr<CleanRun> &run, const ScanItem &row,
                                 bool trashes, const QByteArray &path)
{
    cleanRow(row, [this, run, row, trashes, path](const RowOutcome &outcome) {
        if (!outcome.refused.isEmpty())
            return leaveAlone(run, row, path, outcome.refused);
        if (outcome.freed && !outcome.succeeded)
            run->reclaimed += *outcome.freed; // part of it went for good all the same
        if (outcome.elsewhere)
            ++run->elsewhere;
        run->leftForNextScan += outcome.leftForNextScan;
        if (outcome.trashedInstead) {
            // The folder stayed; what went is named for the rows inside it that come later.
            for (const QByteArray &went : *outcome.trashedInstead)
                run->trashed.insert(went, 0);
        }
        if (outcome.succeeded) {
            qint64 bytes = outcome.freed.value_or(row.bytes);
            if (trashes && !path.isEmpty() && !outcome.trashedInstead) {
                // A folder whose rows inside it were trashed first: those bytes are counted.
                for (auto it = run->trashed.begin(); it != run->trashed.end();) {
                    if (isPathWithin(it.key(), path)) {
                        bytes -= it.value();
                        it = run->trashed.erase(it);
                    } else {
                        ++it;
                    }
                }
                bytes = std::max<qint64>(bytes, 0);
                run->trashed.insert(path, outcome.freed.value_or(row.bytes));
            }
            run->reclaimed += bytes;
            run->removedIds.insert(row.id);
        } else {
            ++run->failed;
        }
        run->doneIds.insert(row.id);
        // The screen still sees rows go as they are cleaned, a few times a second.
        if (run->sinceShown.elapsed() >= 100)
            showCleanedRows(*run);
        // Queued, so rows that finish at once never deepen the stack and the screen can
        // redraw between rows.
        QMetaObject::invokeMethod(
            this, [this, run] { cleanNext(run); }, Qt::QueuedConnection);
    });
}

void ScanListModel::cleanRow(const ScanItem &row, const RowDone &rowDone)
{
    if (emptiesATrash(row.id)) {
        emptyTrashRow(row, rowDone);
        return;
    }
    const std::function<void(bool)> done = [rowDone](bool succeeded) { rowDone({succeeded}); };
    switch (row.action) {
    case ScanItem::Action::Command:
        appendLog({QStringLiteral("$ ") + row.command});
        Continuation::after(runShellAsync(row.command, m_cleanControl))
            .then(this,
                  [this, row, done, control = m_cleanControl](const ShellResult &result) {
                      if (result.status == 0) {
                          noteUnreported(row.command);
                          return done(true);
                      }
                      appendLog(lastNonEmptyLines(result.output, 4));
                      // A command the stop ended is not tried again as the administrator.
                      if (!row.adminFallback.isEmpty() && !control->stopRequested())
                          return runAdmin(row.adminFallback, done);
                      done(false);
                  })
            .onFailed(this, [done] { done(false); });
        return;
    case ScanItem::Action::CommandThenTrash:
        appendLog({QStringLiteral("$ ") + row.command});
        // Only the Trash step decides: the command's outcome is not looked at.
        Continuation::after(runShellAsync(row.command, m_cleanControl))
            .then(this,
                  [this, row, rowDone](const ShellResult &) { trashRow(row, false, rowDone); })
            .onFailed(this, [this, row, rowDone] { trashRow(row, false, rowDone); });
        return;
    case ScanItem::Action::Admin:
        runAdmin(row.command, done);
        return;
    case ScanItem::Action::Trash:
        trashRow(row, true, rowDone);
        return;
    case ScanItem::Action::None:
        break;
    }
    done(false);
}

void ScanListModel::emptyTrashRow(const ScanItem &row, const RowDone &done)
{
    // Emptied by the app itself, through the Trash's own folders held open: a link or a mount
    // in their place is refused, and each record goes with its item.
    Continuation::after(QtConcurrent::run(workPool(), [row] { return emptyTrash(row); }))
        .then(this,
              [this, done](const EmptiedTrash &emptied) {
                  // Nothing of it was touched: named with the rows left alone.
                  if (!emptied.refusal.isEmpty())
                      return done({false, std::nullopt, false, emptied.refusal});
                  const TrashFolder::Removal &removal = emptied.removal;
                  QStringList lines{QStringLiteral("emptied the Trash: ") +
                                    counted(removal.items, QStringLiteral("item")) +
                                    QStringLiteral(" deleted for good")};
                  if (removal.gone > 0)
                      lines << countedAgreeing(removal.gone, QStringLiteral("listed item"),
                                               QStringLiteral(" was"), QStringLiteral(" were")) +
                                   QStringLiteral(" put back or deleted since the scan");
                  if (removal.arrived > 0)
                      lines << countedAgreeing(removal.arrived, QStringLiteral("item"),
                                               QStringLiteral(" trashed since the scan was"),
                                               QStringLiteral(" trashed since the scan were")) +
                                   QStringLiteral(" kept for the next scan");
                  if (removal.leftAlone > 0)
                      lines << counted(removal.leftAlone, QStringLiteral("file system")) +
                                   QStringLiteral(" mounted inside the Trash left as it was");
                  if (removal.failed > 0)
                      lines << counted(removal.failed, QStringLiteral("item")) +
                                   QStringLiteral(" could not be deleted: ") + removal.firstError;
                  appendLog(lines);
                  // A file system mounted inside the Trash is rightly left as it was: no
                  // failure of the row.
                  done({removal.failed == 0, removal.bytes, false, {}, removal.arrived});
              })
        .onFailed(this, [done] { done({false}); });
}

void ScanListModel::runAdmin(const QString &command, const std::function<void(bool)> &done)
{
    appendLog({QStringLiteral("# ") + command});
    Continuation::after(runShellAsAdmin(command))
        .then(this,
              [this, command, done](const ShellResult &result) {
                  if (result.status == 0) {
                      noteUnreported(command);
                      return done(true);
                  }
                  // The whole output as one line, as the administrator runner gave it.
                  appendLog({result.output});
                  done(false);
              })
        .onFailed(this, [done] { done(false); });
}

void ScanListModel::noteUnreported(const QString &command)
{
    // "; true" keeps a sequence from failing, so its status says only that it was started.
    if (command.trimmed().endsWith(QLatin1String("; true")))
        appendLog({QStringLiteral("ran (this command does not report whether it worked)")});
}

void ScanListModel::trashRow(const ScanItem &row, bool logSuccess, const RowDone &done)
{
    if (!row.path) {
        done({true});
        return;
    }
    // By the row's own bytes: its shown path may be no file's name, or a look-alike's.
    const QString path = *row.path;
    // Large files and duplicates are files the user picked from a search of a folder of their
    // choosing (which may be a drive of its own); every other list is of a tool's folders.
    const TrashPlace place = m_module == Module::LargeFiles || m_module == Module::Duplicates
                                 ? TrashPlace::ChosenItem
                                 : TrashPlace::ToolFolder;
    if (row.contents && row.action == ScanItem::Action::Trash)
        return trashContentsRow(row, place, logSuccess, done);
    Continuation::after(moveBytesToTrashTelling(row.pathBytes(), place, row.listed))
        .then(this,
              [this, path, logSuccess, done](TrashedInto into) {
                  if (into == TrashedInto::VolumeTrash) {
                      // Its space is still taken, on its drive, until that Trash is emptied.
                      appendLog({QStringLiteral("moved ") + path +
                                 QStringLiteral(" to the Trash on its own drive")});
                      return done({true, 0, true});
                  }
                  if (logSuccess)
                      appendLog({QStringLiteral("trashed ") + path});
                  done({true});
              })
        .onFailed(this,
                  [this, path, done](const TrashError &error) {
                      appendLog({QStringLiteral("failed ") + path + QStringLiteral(": ") +
                                 error.message()});
                      done({false});
                  })
        .onFailed(this,
                  [this, path, done] {
                      appendLog({QStringLiteral("failed ") + path +
                                 QStringLiteral(": the move to the Trash did not finish")});
                      done({false});
                  })
        .onCanceled(this, [this, path, done] {
            appendLog({QStringLiteral("failed ") + path +
                       QStringLiteral(": the move to the Trash was cancelled")});
            done({false});
        });
}

void ScanListModel::trashContentsRow(const ScanItem &row, TrashPlace place, bool logSuccess,
                                     const RowDone &done)
{
    const QByteArray path = row.pathBytes();
    Continuation::after(
        QtConcurrent::run(workPool(),
                          [row, place] { return ListedRows::trashContents(row, place); }))
        .then(
            this,
            [this, row, path, logSuccess, done](const ListedRows::TrashedContents &went) {
                if (!went.refusal.isEmpty())
                    return done({false, std::nullopt, false, went.refusal});
                const QString shown = NativePath::shown(path);
                const qint64 listed = qint64(row.contents->size());
                QStringList lines;
                if (went.whole && went.failed == 0 && logSuccess)
                    lines << (went.elsewhere ? QStringLiteral("moved ") + shown +
                                                   QStringLiteral(" to the Trash on its own drive")
                                             : QStringLiteral("trashed ") + shown);
                else if (!went.whole && went.moved > 0)
                    lines << QStringLiteral("trashed %1 of the %2 listed in ")
                                     .arg(went.moved)
                                     .arg(counted(listed, QStringLiteral("item"))) +
                                 shown;
                if (went.gone > 0)
                    lines << countedAgreeing(went.gone, QStringLiteral("listed item"),
                                             QStringLiteral(" was"), QStringLiteral(" were")) +
                                 QStringLiteral(" moved or deleted since the scan");
                if (went.replaced > 0)
                    lines << countedAgreeing(went.replaced, QStringLiteral("listed item"),
                                             QStringLiteral(" has"), QStringLiteral(" have")) +
                                 QStringLiteral(" another in its place now: left alone");
                if (went.arrived > 0)
                    lines << countedAgreeing(went.arrived, QStringLiteral("item"),
                                             QStringLiteral(" that arrived since the scan was"),
                                             QStringLiteral(" that arrived since the scan were")) +
                                 QStringLiteral(" left in ") + shown;
                if (went.failed > 0)
                    lines << QStringLiteral("failed ") + shown + QStringLiteral(": ") +
                                 (went.whole || listed == 1
                                      ? went.firstError
                                      : counted(went.failed, QStringLiteral("item")) +
                                            QStringLiteral(" could not be moved: ") +
                                            went.firstError);
                appendLog(lines);
                if (!went.whole && went.moved == 0 && went.failed == 0)
                    return done({false, std::nullopt, false,
                                 QStringLiteral("what it listed in \u201c") +
                                     LinkFreePath::shownPath(path) +
                                     QStringLiteral("\u201d was moved or deleted since the "
                                                    "scan; scan again")});
                RowOutcome outcome;
                outcome.succeeded = went.failed == 0;
                outcome.elsewhere = went.elsewhere;
                outcome.leftForNextScan = went.arrived;
                if (went.whole) {
                    if (went.elsewhere)
                        outcome.freed = 0;
                } else {
                    outcome.freed = went.bytes;
                    QList<QByteArray> moved;
                    for (const QByteArray &name : went.movedNames)
                        moved << path + '/' + name;
                    outcome.trashedInstead = moved;
                }
                done(outcome);
            })
        .onFailed(this, [this, path, done] {
            appendLog({QStringLiteral("failed ") + NativePath::shown(path) +
                       QStringLiteral(": the move to the Trash did not finish")});
            done({false});
        });
}

void ScanListModel::showCleanedRows(CleanRun &run)
{
    if (!run.removedIds.isEmpty()) {
        QList<ScanItem> items = m_items;
        items.removeIf([&run](const ScanItem &item) { return run.removedIds.contains(item.id); });
        setItems(items);
        run.removedIds.clear();
    }
    if (!run.doneIds.isEmpty()) {
        QSet<QString> selected = m_selected;
        selected.subtract(run.doneIds);
        setSelected(selected);
        run.doneIds.clear();
    }
    run.sinceShown.restart();
}

void ScanListModel::startScan()
{
    (void)scan();
}

void ScanListModel::startClean()
{
    (void)clean();
}

void ScanListModel::toggle(const ScanItem &item, bool on)
{
    if (!item.isTickable())
        return;
    QSet<QString> selected = m_selected;
    if (on)
        selected.insert(item.id);
    else
        selected.remove(item.id);
    setSelected(selected);
}

void ScanListModel::selectSafe()
{
    QSet<QString> ids;
    for (const ScanItem &item : m_items) {
        if (item.isSafePick())
            ids.insert(item.id);
    }
    setSelected(ids);
}

void ScanListModel::selectAll()
{
    QSet<QString> ids;
    for (const ScanItem &item : m_items) {
        if (item.isBulkPick())
            ids.insert(item.id);
    }
    setSelected(ids);
}

void ScanListModel::selectNone()
{
    setSelected({});
}

void ScanListModel::selectGroup(const QString &group, bool on)
{
    QSet<QString> selected = m_selected;
    for (const ScanItem &item : itemsInGroup(group)) {
        if (on ? !item.isBulkPick() : !item.isTickable())
            continue;
        if (on)
            selected.insert(item.id);
        else
            selected.remove(item.id);
    }
    setSelected(selected);
}

int ScanListModel::tickableCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(),
                             [](const ScanItem &item) { return item.isTickable(); }));
}

qint64 ScanListModel::selectedBytes() const
{
    qint64 total = 0;
    for (const ScanItem &item : m_items) {
        if (m_selected.contains(item.id))
            total += item.bytes;
    }
    return total;
}

QStringList ScanListModel::selectedPermanentTitles() const
{
    QStringList titles;
    for (const ScanItem &item : m_items) {
        if (item.permanent && m_selected.contains(item.id))
            titles.append(item.title);
    }
    return titles;
}

QList<ScanItem> ScanListModel::tickedItems() const
{
    QList<ScanItem> ticked;
    for (const ScanItem &item : m_items) {
        if (m_selected.contains(item.id))
            ticked.append(item);
    }
    return ticked;
}

QVariantList ScanListModel::tickedItemsVariant() const
{
    QVariantList list;
    for (const ScanItem &item : tickedItems())
        list.append(QVariant::fromValue(item));
    return list;
}

int ScanListModel::hiddenTickedCount() const
{
    ensureView();
    QSet<QString> visibleIds;
    for (const ScanItem &item : m_visible)
        visibleIds.insert(item.id);
    int hidden = 0;
    for (const ScanItem &item : m_items) {
        if (m_selected.contains(item.id) && !visibleIds.contains(item.id))
            ++hidden;
    }
    return hidden;
}

QList<ScanItem> ScanListModel::visibleItems() const
{
    ensureView();
    return m_visible;
}

int ScanListModel::visibleCount() const
{
    ensureView();
    return int(m_visible.size());
}

QStringList ScanListModel::groups() const
{
    ensureView();
    return m_groups;
}

QList<ScanItem> ScanListModel::itemsInGroup(const QString &group) const
{
    ensureView();
    QList<ScanItem> rows;
    for (const ScanItem &item : m_visible) {
        if (item.group == group)
            rows.append(item);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScanItem &a, const ScanItem &b) { return a.bytes > b.bytes; });
    return rows;
}

QVariantList ScanListModel::rowsInGroup(const QString &group) const
{
    QVariantList list;
    for (const ScanItem &item : itemsInGroup(group))
        list.append(QVariant::fromValue(item));
    return list;
}

qint64 ScanListModel::bytesInGroup(const QString &group) const
{
    qint64 total = 0;
    for (const ScanItem &item : itemsInGroup(group))
        total += item.bytes;
    return total;
}

ScanItemListModel *ScanListModel::groupRows(const QString &group)
{
    ScanItemListModel *&model = m_groupModels[group];
    if (!model) {
        model = new ScanItemListModel(this);
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
        model->setSelection(m_selected);
    }
    model->setRows(itemsInGroup(group));
    return model;
}

ScanItemListModel *ScanListModel::groupedRows()
{
    if (!m_groupedModel) {
        m_groupedModel = new ScanItemListModel(this);
        QQmlEngine::setObjectOwnership(m_groupedModel, QQmlEngine::CppOwnership);
        m_groupedModel->setSelection(m_selected);
    }
    m_groupedModel->setRows(groupedItems());
    return m_groupedModel;
}

QList<ScanItem> ScanListModel::groupedItems() const
{
    ensureView();
    // One pass into a bucket per group, so many small groups (duplicates) cost no more
    // than a few big ones.
    QHash<QString, qsizetype> bucketOf;
    QList<QList<ScanItem>> buckets;
    for (const ScanItem &item : std::as_const(m_visible)) {
        auto it = bucketOf.constFind(item.group);
        if (it == bucketOf.cend()) {
            it = bucketOf.insert(item.group, buckets.size());
            buckets.emplace_back();
        }
        buckets[*it].append(item);
    }
    QList<ScanItem> rows;
    rows.reserve(m_visible.size());
    for (QList<ScanItem> &bucket : buckets) {
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const ScanItem &a, const ScanItem &b) { return a.bytes > b.bytes; });
        rows.append(bucket);
    }
    return rows;
}

void ScanListModel::ensureView() const
{
    if (!m_viewDirty)
        return;
    m_viewDirty = false;
    const QString needle = trimmedFilter(m_search).toLower();
    m_visible.clear();
    m_groups.clear();
    QSet<QString> seen;
    for (const ScanItem &item : m_items) {
        if (!needle.isEmpty() && !item.title.toLower().contains(needle) &&
            !item.subtitle.toLower().contains(needle) &&
            !(item.path && item.path->toLower().contains(needle)))
            continue;
        m_visible.append(item);
        if (!seen.contains(item.group)) {
            seen.insert(item.group);
            m_groups.append(item.group);
        }
    }
}

void ScanListModel::invalidateView()
{
    m_viewDirty = true;
    if (m_refreshQueued)
        return;
    // Many changes in one turn of the event loop (a clean removing rows one by one, typing
    // in the filter) are shown once.
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &ScanListModel::refreshView, Qt::QueuedConnection);
}

void ScanListModel::refreshView()
{
    m_refreshQueued = false;
    ensureView();
    for (auto it = m_groupModels.cbegin(); it != m_groupModels.cend(); ++it)
        it.value()->setRows(itemsInGroup(it.key()));
    if (m_groupedModel)
        m_groupedModel->setRows(groupedItems());
    if (m_visible != m_shownVisible) {
        m_shownVisible = m_visible;
        ++m_viewRevision;
        emit viewChanged();
    }
    if (m_groups != m_shownGroups) {
        m_shownGroups = m_groups;
        emit groupsChanged();
    }
}
