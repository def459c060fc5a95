#pragma once

#include "InspectorEntry.h"
#include "InspectorEntryListModel.h"
#include "InspectorPreview.h"
#include "InspectorRoot.h"
#include "InspectorTableModel.h"
#include "SQLResult.h"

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
    Q_PROPERTY(InspectorEntryListModel *entries READ entryList CONSTANT)
    Q_PROPERTY(bool hasSelected READ hasSelected NOTIFY selectedChanged)
    Q_PROPERTY(InspectorEntry selected READ selectedEntry NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY selectedChanged)
    Q_PROPERTY(PreviewKind previewKind READ previewKind NOTIFY previewChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    Q_PROPERTY(QImage previewImage READ previewImage NOTIFY previewChanged)
    Q_PROPERTY(QStringList previewTables READ previewTables NOTIFY previewChanged)
    // Empty while no table is chosen.
    Q_PROPERTY(QString selectedTable READ selectedTableText NOTIFY selectedTableChanged)
    Q_PROPERTY(bool hasTableResult READ hasTableResult NOTIFY tableResultChanged)
    Q_PROPERTY(QStringList tableColumns READ tableColumns NOTIFY tableResultChanged)
    Q_PROPERTY(QVariantList tableRows READ tableRows NOTIFY tableResultChanged)
    Q_PROPERTY(QString tableError READ tableError NOTIFY tableResultChanged)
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

public:
    enum class PreviewKind { Text, Image, Database, Unsupported, None };
    Q_ENUM(PreviewKind)

    explicit InspectorModel(QObject *parent = nullptr);

    // The eight fixed starting folders, the first being where the inspector starts.
    [[nodiscard]] static QList<InspectorRoot> roots();
    [[nodiscard]] QVariantList rootsVariant() const;

    [[nodiscard]] QString currentPath() const { return m_currentPath; }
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
    [[nodiscard]] QImage previewImage() const { return m_preview.image; }
    [[nodiscard]] QStringList previewTables() const { return m_preview.tables; }
    [[nodiscard]] const std::optional<QString> &selectedTable() const { return m_selectedTable; }
    [[nodiscard]] QString selectedTableText() const { return m_selectedTable.value_or(QString()); }
    [[nodiscard]] const std::optional<SQLResult> &tableResult() const { return m_tableResult; }
    [[nodiscard]] bool hasTableResult() const { return m_tableResult.has_value(); }
    [[nodiscard]] QStringList tableColumns() const;
    [[nodiscard]] QVariantList tableRows() const;
    [[nodiscard]] QString tableError() const;
    [[nodiscard]] InspectorTableModel *table() const { return m_table; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QString trashFailure() const { return m_trashFailure; }
    // False at a root and at "/": the up button is disabled there.
    [[nodiscard]] bool canGoUp() const;

    // Lists currentPath again; finishes once the listing is applied (or dropped because
    // another folder was opened meanwhile).
    QFuture<void> load();
    Q_INVOKABLE void startLoad();
    // Goes to a folder and lists it in the background.
    Q_INVOKABLE void open(const QString &path);
    Q_INVOKABLE void up();
    // A folder opens; a file is selected and previewed in the background.
    Q_INVOKABLE void select(const InspectorEntry &entry);
    // The entry of the listed row with that path, if any.
    Q_INVOKABLE void selectPath(const QString &path);
    // Chooses a table of the previewed database and reads its first rows.
    Q_INVOKABLE void selectTable(const QString &name);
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
    // unnamed, when given, counts the entries left out because their names are not text.
    [[nodiscard]] static QList<InspectorEntry> listFolder(const QString &path,
                                                          int *unnamed = nullptr);

signals:
    void currentPathChanged();
    void selectedChanged();
    void previewChanged();
    void selectedTableChanged();
    void tableResultChanged();
    void isBusyChanged();
    void statusChanged();
    void trashFailureChanged();

private:
    void setSelected(const std::optional<InspectorEntry> &entry);
    void setSelectedTable(const std::optional<QString> &table);
    void setTableResult(const std::optional<SQLResult> &result);
    void setBusy(bool busy);
    void setStatus(const QString &status);
    void setTrashFailure(const QString &failure);

    QString m_currentPath;
    InspectorEntryListModel *m_entries = nullptr;
    InspectorTableModel *m_table = nullptr;
    std::optional<InspectorEntry> m_selected;
    InspectorPreview m_preview;
    std::shared_ptr<DecodeCancel> m_previewCancel;
    std::optional<QString> m_selectedTable;
    std::optional<SQLResult> m_tableResult;
    bool m_isBusy = false;
    QString m_status;
    QString m_trashFailure;
    // Listings started so far; only the newest one may clear isBusy.
    quint64 m_listings = 0;
};
