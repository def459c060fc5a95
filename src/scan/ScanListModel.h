#pragma once

#include "ConsoleTail.h"
#include "Files.h"
#include "Module.h"
#include "ScanItem.h"
#include "ScanOption.h"
#include "RunningWork.h"

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ProcessControl;
class ScanItemListModel;

Q_DECLARE_LOGGING_CATEGORY(lcScan)

// The engine behind one cleaning list: its switches and scanner, the rows of the last scan,
// which of them are ticked, the filter and groups shown on screen, and cleaning the ticked
// rows by their action with a log, a status line and a running total of reclaimed bytes.
// Lives on the GUI thread; scanners and cleaning do their blocking work elsewhere.
class ScanListModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Cleaning lists are created by the app model")

    Q_PROPERTY(Module module READ module CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString blurb READ blurb CONSTANT)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)
    Q_PROPERTY(QVariantList options READ optionsVariant NOTIFY optionsChanged)
    Q_PROPERTY(QVariantList items READ itemsVariant NOTIFY itemsChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY itemsChanged)
    Q_PROPERTY(int tickableCount READ tickableCount NOTIFY itemsChanged)
    Q_PROPERTY(QStringList selected READ selectedList WRITE setSelectedList NOTIFY selectedChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedChanged)
    Q_PROPERTY(int selectionRevision READ selectionRevision NOTIFY selectedChanged)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY selectedBytesChanged)
    Q_PROPERTY(QStringList selectedPermanent READ selectedPermanentTitles NOTIFY selectedChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // Why the last scan could not look at all (a tool or script this machine lacks); empty
    // when it could.
    Q_PROPERTY(QString unavailable READ unavailable NOTIFY unavailableChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(qint64 reclaimedTotal READ reclaimedTotal NOTIFY reclaimedTotalChanged)
    Q_PROPERTY(QString actionVerb READ actionVerb WRITE setActionVerb NOTIFY actionVerbChanged)
    Q_PROPERTY(QStringList groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY viewChanged)
    Q_PROPERTY(int viewRevision READ viewRevision NOTIFY viewChanged)

public:
    // Asynchronous and never failing: whatever rows it returns become the list.
    using Scanner = std::function<QFuture<QList<ScanItem>>(const ScanOptionsMap &options)>;
    // Asked on the GUI thread before every scan, so it must be quick: a sentence saying why
    // the scanner can't run here, or empty when it can.
    using Availability = std::function<QString()>;

    // The list belongs to one tool, whose title it shows.
    ScanListModel(Module module, QString blurb, QList<ScanOption> options, Scanner scanner,
                  QObject *parent = nullptr);
    ~ScanListModel() override;

    [[nodiscard]] Module module() const { return m_module; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString blurb() const { return m_blurb; }
    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    [[nodiscard]] QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);

    [[nodiscard]] const QList<ScanOption> &options() const { return m_options; }
    void setOptions(const QList<ScanOption> &options);
    [[nodiscard]] QVariantList optionsVariant() const;
    // The switch of one option; the new state is used by the next scan.
    Q_INVOKABLE void setOptionOn(const QString &id, bool on);
    [[nodiscard]] ScanOptionsMap optionsMap() const;

    [[nodiscard]] const QList<ScanItem> &items() const { return m_items; }
    void setItems(const QList<ScanItem> &items);
    [[nodiscard]] QVariantList itemsVariant() const;
    [[nodiscard]] int itemCount() const { return int(m_items.size()); }
    [[nodiscard]] qint64 totalBytes() const;

    [[nodiscard]] const QSet<QString> &selected() const { return m_selected; }
    void setSelected(const QSet<QString> &selected);
    [[nodiscard]] QStringList selectedList() const;
    void setSelectedList(const QStringList &ids);
    [[nodiscard]] int selectedCount() const { return int(m_selected.size()); }
    // Bumped on every change of the selection, so QML bindings that ask isSelected() update.
    [[nodiscard]] int selectionRevision() const { return m_selectionRevision; }
    Q_INVOKABLE [[nodiscard]] bool isSelected(const QString &id) const;

    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    void setHasScanned(bool value);
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QString unavailable() const { return m_unavailable; }
    void setAvailability(Availability check) { m_availability = std::move(check); }
    [[nodiscard]] QStringList log() const;

    [[nodiscard]] QString search() const { return m_search; }
    void setSearch(const QString &search);

    [[nodiscard]] qint64 reclaimedTotal() const { return m_reclaimedTotal; }

    [[nodiscard]] QString actionVerb() const { return m_actionVerb; }
    void setActionVerb(const QString &verb);

    // Runs the scanner with the switches' states and replaces the rows; ticks the safe picks.
    QFuture<void> scan();
    // Handles every ticked row by its action, one after another.
    QFuture<void> clean();
    // The same, for QML buttons that start the work and return at once.
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void startClean();

    // Adds lines to the log, for owners that report steps of their own after a clean.
    void appendLog(const QStringList &lines);

    Q_INVOKABLE void toggle(const ScanItem &item, bool on);
    Q_INVOKABLE void selectSafe();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    // Ticks or unticks the tickable rows of one group that pass the filter.
    Q_INVOKABLE void selectGroup(const QString &group, bool on);

    [[nodiscard]] int tickableCount() const;
    [[nodiscard]] qint64 selectedBytes() const;
    // Titles of the ticked rows that delete for good, for the confirmation.
    [[nodiscard]] QStringList selectedPermanentTitles() const;
    // The ticked rows in list order, hidden by the filter or not: what a clean would handle.
    [[nodiscard]] QList<ScanItem> tickedItems() const;
    Q_INVOKABLE [[nodiscard]] QVariantList tickedItemsVariant() const;
    // Ticked rows that the filter hides right now.
    Q_INVOKABLE [[nodiscard]] int hiddenTickedCount() const;

    [[nodiscard]] QList<ScanItem> visibleItems() const;
    [[nodiscard]] int visibleCount() const;
    [[nodiscard]] QStringList groups() const;
    // Bumped whenever the rows that pass the filter change, so QML bindings that ask
    // bytesInGroup() or rowsInGroup() update.
    [[nodiscard]] int viewRevision() const { return m_viewRevision; }
    [[nodiscard]] QList<ScanItem> itemsInGroup(const QString &group) const;
    Q_INVOKABLE [[nodiscard]] QVariantList rowsInGroup(const QString &group) const;
    Q_INVOKABLE [[nodiscard]] qint64 bytesInGroup(const QString &group) const;
    // The visible rows of one group, largest first, as a list model that is only reset
    // when those rows change. Owned by this list.
    Q_INVOKABLE ScanItemListModel *groupRows(const QString &group);
    // The visible rows of every group, group after group in the order of groups(), each
    // largest first: one list model for a view that creates rows only near its viewport.
    // Changes row by row like groupRows(); owned by this list.
    Q_INVOKABLE ScanItemListModel *groupedRows();

signals:
    void symbolChanged();
    void tintChanged();
    void optionsChanged();
    void itemsChanged();
    void selectedChanged();
    void selectedBytesChanged();
    void isBusyChanged();
    void hasScannedChanged();
    void statusChanged();
    void unavailableChanged();
    void logChanged();
    void searchChanged();
    void reclaimedTotalChanged();
    void actionVerbChanged();
    void groupsChanged();
    void viewChanged();

private:
    struct CleanRun;

    void setBusy(bool busy);
    void setStatus(const QString &status);
    // The clean as the user knows it, for the record of running work.
    [[nodiscard]] QString cleanName() const;
    void finishScan(const QList<ScanItem> &rows);
    // Ends a scan that could not look: no rows, and the reason in unavailable.
    void finishUnavailable(const QString &reason);
    void cleanNext(const std::shared_ptr<CleanRun> &run);
    // The row's clean once its path was found free of links.
    void cleanChecked(const std::shared_ptr<CleanRun> &run, const ScanItem &row, bool trashes,
                      const QByteArray &path);
    // A row left alone for why, counted and logged, and the clean goes on with the next.
    void leaveAlone(const std::shared_ptr<CleanRun> &run, const ScanItem &row,
                    const QByteArray &path, const QString &why);
    // How cleaning one row went: whether it was cleaned, the bytes really freed where they
    // were measured while cleaning (else the row's own count stands), and whether it went to
    // its own drive's Trash, where it frees nothing until that Trash is emptied.
    struct RowOutcome
    {
        bool succeeded = false;
        std::optional<qint64> freed = std::nullopt;
        bool elsewhere = false;
        // Why the row was left alone before anything of it was touched (another Trash than the
        // one listed stands at its place); empty when it was acted on.
        QString refused = {};
        // Items that arrived in the row's folder (or Trash) since the scan, left where they are.
        qint64 leftForNextScan = 0;
        // What went to the Trash in place of the row's own path, when its folder stayed and its
        // listed items went one by one.
        std::optional<QList<QByteArray>> trashedInstead = std::nullopt;
    };
    using RowDone = std::function<void(const RowOutcome &)>;
    void cleanRow(const ScanItem &row, const RowDone &done);
    void emptyTrashRow(const ScanItem &row, const RowDone &done);
    void runAdmin(const QString &command, const std::function<void(bool)> &done);
    void noteUnreported(const QString &command);
    void trashRow(const ScanItem &row, bool logSuccess, const RowDone &done);
    // A folder row's move to the Trash of exactly the items it listed.
    void trashContentsRow(const ScanItem &row, TrashPlace place, bool logSuccess,
                          const RowDone &done);
    void showCleanedRows(CleanRun &run);
    void ensureView() const;
    [[nodiscard]] QList<ScanItem> groupedItems() const;
    void invalidateView();
    void refreshView();

    Module m_module;
    QString m_title;
    QString m_blurb;
    QString m_symbol;
    QColor m_tint;
    QList<ScanOption> m_options;
    Scanner m_scanner;
    Availability m_availability;
    QString m_unavailable;
    QList<ScanItem> m_items;
    QSet<QString> m_selected;
    int m_selectionRevision = 0;
    bool m_isBusy = false;
    // The clean under way, in the record of running work.
    RunningWork::Registration m_cleanWork;
    std::shared_ptr<ProcessControl> m_cleanControl; // the clean under way's commands
    bool m_hasScanned = false;
    QString m_status;
    ConsoleTail m_log;
    QString m_search;
    qint64 m_reclaimedTotal = 0;
    QString m_actionVerb = QStringLiteral("Remove");

    // Filter and grouping, recomputed when the rows or the filter change.
    mutable bool m_viewDirty = true;
    mutable QList<ScanItem> m_visible;
    mutable QStringList m_groups;
    bool m_refreshQueued = false;
    QStringList m_shownGroups;
    QList<ScanItem> m_shownVisible;
    int m_viewRevision = 0;
    QHash<QString, ScanItemListModel *> m_groupModels;
    ScanItemListModel *m_groupedModel = nullptr;
};
