#pragma once

#include "FolderListing.h"

#include <QAbstractTableModel>
#include <QIcon>

// The rows of the app's own chooser: name, size and date of each entry of the folder shown.
// A listing is handed over whole (made and sorted off the GUI thread) and shown in parts, a
// few thousand rows a turn of the event loop, so a folder of tens of thousands of entries
// never holds the window; a new listing drops what is left of the old one.
class FolderRowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Name, Size, Modified, Columns };
    // The rows shown in one turn.
    static constexpr int kRowsPerTurn = 2000;

    explicit FolderRowsModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces the rows with a new listing, shown part by part from now on.
    void setEntries(const QList<FolderListing::Entry> &entries);
    void clear();
    [[nodiscard]] const FolderListing::Entry &entry(int row) const { return m_entries.at(row); }
    // Whether rows of the listing are still to be shown.
    [[nodiscard]] bool isFilling() const { return m_shown < m_entries.size(); }
    // The row of a name, once it is shown; -1 when none.
    [[nodiscard]] int rowOf(const QByteArray &name) const;
    // Rows of names that are not text can be shown but not chosen (a tool that takes paths
    // as text only).
    void setTextOnly(bool textOnly);

signals:
    // Every row of the listing is shown.
    void filled();

private:
    void showMore();

    QList<FolderListing::Entry> m_entries;
    qsizetype m_shown = 0;
    quint64 m_generation = 0;
    bool m_textOnly = false;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
};
