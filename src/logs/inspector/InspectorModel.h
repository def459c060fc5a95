#pragma once

#include "InspectorEntry.h"
#include "InspectorEntryListModel.h"
#include "InspectorPreview.h"
#include "InspectorRoot.h"
#include "InspectorTableModel.h"
#include "SQLResult.h"
#include "SQLite.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AdvisorModel;
class DecodeCancel;

// The read-only inspector of log, cache and container folders: the folder being listed and
// its listing, the selected file with its preview, and the table chosen in a database
// preview. Listing, previews and table reads run off the GUI thread; a result that arrives
// after the user moved on (another folder, file or table) is dropped.
class InspectorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QString currentPath READ currentPath WRITE setCurrentPath NOTIFY currentPathChanged)
    // The same as a label shows it.
    Q_PROPERTY(QString shownCurrentPath READ shownCurrentPath NOTIFY currentPathChanged)
    Q_PROPERTY(InspectorEntryListModel *entries READ entryList CONSTANT)
    Q_PROPERTY(bool hasSelected READ hasSelected NOTIFY selectedChanged)
    Q_PROPERTY(InspectorEntry selected READ selectedEntry NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY selectedChanged)
    Q_PROPERTY(PreviewKind previewKind READ previewKind NOTIFY previewChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    // What the pane draws of previewText: its lines cut and marked.
    Q_PROPERTY(QString shownPreviewText READ shownPreviewText NOTIFY previewChanged)
    Q_PROPERTY(QImage previewImage READ previewImage NOTIFY previewChanged)
    Q_PROPERTY(QStringList previewTables READ previewTables NOTIFY previewChanged)
    // The table names as chips show them; the same order as previewTables.
    Q_PROPERTY(QStringList shownPreviewTables READ shownPreviewTables NOTIFY previewChanged)
    // Empty while no table is chosen.
    Q_PROPERTY(QString selectedTable READ selectedTableText NOTIFY selectedTableChanged)
    // Its place in previewTables; -1 while none is chosen.
    Q_PROPERTY(int selectedTableIndex READ selectedTableIndex NOTIFY selectedTableChanged)
    Q_PROPERTY(bool hasTableResult READ hasTableResult NOTIFY tableResultChanged)
    Q_PROPERTY(QStringList tableColumns READ tableColumns NOTIFY tableResultChanged)
    Q_PROPERTY(QVariantList tableRows READ tableRows NOTIFY tableResultChanged)
    Q_PROPERTY(QString tableError READ tableError NOTIFY tableResultChanged)
    Q_PROPERTY(QString shownTableError READ shownTableError NOTIFY tableResultChanged)
    // The rows of tableResult for the grid.
    Q_PROPERTY(InspectorTableModel *table READ table CONSTANT)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // The last failed Move to Trash, shown until the next one succeeds or another folder
    // opens; empty when there is none.
    Q_PROPERTY(QString trashFailure READ trashFailure NOTIFY trashFailureChanged)
    Q_PROPERTY(QVariantList roots READ rootsVariant CONSTANT)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY currentPathChanged)
    Q_PROPERTY(QString logAnalystPrompt READ analystPrompt CONSTANT)
    // One cell of the grid opened whole: read again off the GUI thread and shown cut to
    // kCellShownCodePoints and kCellShownLines, with its size; Copy takes the whole value.
    Q_PROPERTY(bool hasCell READ hasCell NOTIFY cellChanged)
    Q_PROPERTY(bool isReadingCell READ isReadingCell NOTIFY cellChanged)
    Q_PROPERTY(QString shownCellTitle READ shownCellTitle NOTIFY cellChanged)
    Q_PROPERTY(QString shownCell READ shownCell NOTIFY cellChanged)
    Q_PROPERTY(QString shownCellSize READ shownCellSize NOTIFY cellChanged)
    // Empty unless reading the cell failed.
    Q_PROPERTY(QString shownCellError READ shownCellError NOTIFY cellChanged)

public:
    enum class PreviewKind { Text, Image, Database, Unsupported, None };
    Q_ENUM(PreviewKind)

    // The rows a table preview reads, and the code points of each cell it keeps.
    static constexpr int kTableRows = 200;
    // The most of a cell opened whole that is drawn.
    static constexpr qsizetype kCellShownCodePoints = 20000;
    static constexpr qsizetype kCellShownLines = 400;

    explicit InspectorModel(QObject *parent = nullptr);

    // The eight fixed starting folders, the first being where the inspector starts.
    [[nodiscard]] static QList<InspectorRoot> roots();
    [[nodiscard]] QVariantList rootsVariant() const;

    [[nodiscard]] QString currentPath() const { return m_currentPath; }
    [[nodiscard]] QString shownCurrentPath() const;
    void setCurrentPath(const QString &path);
    [[nodiscard]] const QList<InspectorEntry> &entries() const { return m_entries->entries(); }
    void setEntries(const QList<InspectorEntry> &entries);
    [[nodiscard]] InspectorEntryListModel *entryList() const { return m_entries; }
    [[nodiscard]] const std::optional<InspectorEntry> &selected() const { return m_selected; }
    [[nodiscard]] bool hasSelected() const { return m_selected.has_value(); }
    [[nodiscard]] InspectorEntry selectedEntry() const
    {
        return m_selected.value_or(InspectorEntry());
    }
    [[nodiscard]] QString selectedPath() const { return m_selected ? m_selected->path : QString(); }
    [[nodiscard]] const InspectorPreview &preview() const { return m_preview; }
    void setPreview(const InspectorPreview &preview);
    [[nodiscard]] PreviewKind previewKind() const { return PreviewKind(m_preview.kind); }
    [[nodiscard]] QString previewText() const { return m_preview.text; }
    [[nodiscard]] QString shownPreviewText() const { return m_preview.shownText; }
    [[nodiscard]] QImage previewImage() const { return m_preview.image; }
    [[nodiscard]] QStringList previewTables() const { return m_preview.tables; }
    [[nodiscard]] QStringList shownPreviewTables() const { return m_preview.shownTables; }
    [[nodiscard]] const std::optional<QString> &selectedTable() const { return m_selectedTable; }
    [[nodiscard]] QString selectedTableText() const { return m_selectedTable.value_or(QString()); }
    [[nodiscard]] int selectedTableIndex() const
    {
        return m_selectedTable ? int(m_preview.tables.indexOf(*m_selectedTable)) : -1;
    }
    [[nodiscard]] const std::optional<SQLResult> &tableResult() const { return m_tableResult; }
    [[nodiscard]] bool hasTableResult() const { return m_tableResult.has_value(); }
    [[nodiscard]] QStringList tableColumns() const;
    [[nodiscard]] QVariantList tableRows() const;
    [[nodiscard]] QString tableError() const;
    [[nodiscard]] QString shownTableError() const;
    [[nodiscard]] InspectorTableModel *table() const { return m_table; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QString trashFailure() const { return m_trashFailure; }
    // False at a root and at "/": the up button is disabled there.
    [[nodiscard]] bool canGoUp() const;
    [[nodiscard]] bool hasCell() const { return m_cell.has_value(); }
    [[nodiscard]] bool isReadingCell() const { return m_cell && m_cell->reading; }
    [[nodiscard]] QString shownCellTitle() const { return m_cell ? m_cell->title : QString(); }
    [[nodiscard]] QString shownCell() const { return m_cell ? m_cell->shown : QString(); }
    [[nodiscard]] QString shownCellSize() const { return m_cell ? m_cell->size : QString(); }
    [[nodiscard]] QString shownCellError() const { return m_cell ? m_cell->error : QString(); }
    // The whole value of the opened cell; empty while none is read.
    [[nodiscard]] QString cellValue() const { return m_cell ? m_cell->value : QString(); }

    // Lists currentPath again; finishes once the listing is applied (or dropped because
    // another folder was opened meanwhile).
    QFuture<void> load();
    Q_INVOKABLE void startLoad();
    // Goes to a folder and lists it in the background.
    Q_INVOKABLE void open(const QString &path);
    Q_INVOKABLE void up();
    // A folder opens; a file is selected and previewed in the background.
    Q_INVOKABLE void select(const InspectorEntry &entry);
    // The entry of the listed row with that key (InspectorEntry::id: its path where that is
    // text), if any.
    Q_INVOKABLE void selectPath(const QString &key);
    // Chooses a table of the previewed database and reads its first rows.
    Q_INVOKABLE void selectTable(const QString &name);
    // The same for the table at this place of previewTables.
    Q_INVOKABLE void selectTableAt(int index);
    // Reads one cell of the chosen table's rows again, whole, off the GUI thread.
    Q_INVOKABLE void openCell(int row, int column);
    Q_INVOKABLE void closeCell();
    // The opened cell's whole value on the clipboard.
    Q_INVOKABLE void copyCell() const;
    QFuture<void> trash(const InspectorEntry &entry);
    Q_INVOKABLE void startTrash(const InspectorEntry &entry);

    // The newest log-like files of the listing, their ends joined for the local AI. Blocks
    // while tail runs for each file; folderLogTextAsync does the same off the GUI thread.
    [[nodiscard]] QString folderLogText(int maxFiles, int bytesPerFile) const;
    [[nodiscard]] QFuture<QString> folderLogTextAsync(int maxFiles, int bytesPerFile) const;
    [[nodiscard]] static QString folderLogText(const QString &folder,
                                               const QList<InspectorEntry> &entries, int maxFiles,
                                               int bytesPerFile);
    // The log and security analysis: asks the advisor with the listed folder's log text,
    // made off the GUI thread when the request starts.
    Q_INVOKABLE void analyseFolderLogs(AdvisorModel *advisor, const QString &system);
    static const QString logAnalystPrompt;
    [[nodiscard]] QString analystPrompt() const { return logAnalystPrompt; }

    // A text cut to its last maxChars characters and last maxLines lines, with a marker line
    // saying so. Linear in the text's length; never splits a character.
    [[nodiscard]] static QString clip(const QString &text, int maxChars, int maxLines);
    // One folder's items, folders first, then by name (case-insensitive). Blocks; safe on
    // any thread. Empty for a missing, unreadable or non-folder path.
    // A name that is not text is listed too, kept as its bytes and shown escaped.
    [[nodiscard]] static QList<InspectorEntry> listFolder(const QString &path);
    [[nodiscard]] static QList<InspectorEntry> listFolder(const QByteArray &folder);

signals:
    void currentPathChanged();
    void selectedChanged();
    void previewChanged();
    void selectedTableChanged();
    void tableResultChanged();
    void isBusyChanged();
    void statusChanged();
    void trashFailureChanged();
    void cellChanged();

private:
    struct Cell
    {
        int row = 0;
        int column = 0;
        bool reading = true;
        QString title;
        QString value;
        QString shown;
        QString size;
        QString error;
    };

    // Lists a folder by its bytes, shown as display.
    void openFolder(const QByteArray &native, const QString &display);
    void setCurrentFolder(const QByteArray &native, const QString &display);
    void setCell(const std::optional<Cell> &cell);
    void setSelected(const std::optional<InspectorEntry> &entry);
    void setSelectedTable(const std::optional<QString> &table);
    void setTableResult(const std::optional<SQLite::PreviewHeads> &result);
    void setBusy(bool busy);
    void setStatus(const QString &status);
    void setTrashFailure(const QString &failure);

    QString m_currentPath;
    // The listed folder's own bytes: a folder whose name is not text is listed by them.
    QByteArray m_currentNative;
    InspectorEntryListModel *m_entries = nullptr;
    InspectorTableModel *m_table = nullptr;
    std::optional<InspectorEntry> m_selected;
    InspectorPreview m_preview;
    std::shared_ptr<DecodeCancel> m_previewCancel;
    std::optional<QString> m_selectedTable;
    std::optional<SQLResult> m_tableResult;
    std::optional<Cell> m_cell;
    bool m_isBusy = false;
    QString m_status;
    QString m_trashFailure;
    // Listings started so far; only the newest one may clear isBusy.
    quint64 m_listings = 0;
};
