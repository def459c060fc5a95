#pragma once

#include "SQLite.h"

#include <QAbstractTableModel>
#include <QtQml/qqmlregistration.h>

// The rows of a table read for the preview, for a grid that makes only the cells in view.
// A cell holds only its head (SQLite::untrustedPreviewHeads): what the grid draws of it is that
// head's first lines, marked (shownText), and a cell that leaves something out says so (isCut)
// with its whole size (shownSize), for the whole value to be read on demand.
class InspectorTableModel : public QAbstractTableModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the inspector model")

public:
    enum class Role { ShownText = Qt::UserRole + 1, IsCut, ShownSize };
    Q_ENUM(Role)

    // The lines of a cell the grid shows.
    static constexpr qsizetype kCellLines = 2;

    explicit InspectorTableModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    // Qt::DisplayRole is a cell's head as read; the grid draws ShownText.
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    // A column's name, cut and marked, for any role.
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    Q_INVOKABLE [[nodiscard]] QString shownColumn(int column) const;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setResult(const SQLite::PreviewHeads &result);
    // The longest shown text of a column, name included, in characters (a cell's first line
    // only): what the grid sizes the column by, up to its widest.
    Q_INVOKABLE [[nodiscard]] int longestText(int column) const;

private:
    struct Cell
    {
        QString shown;
        QString size;
        bool cut = false;
    };

    QStringList m_columns;
    QList<QStringList> m_heads;
    QList<QList<Cell>> m_cells;
    QList<int> m_longest;
};
