#pragma once

#include "SQLResult.h"

#include <QAbstractTableModel>
#include <QtQml/qqmlregistration.h>

// The rows of a table read for the preview, for a grid that makes only the cells in view.
class InspectorTableModel : public QAbstractTableModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the inspector model")

public:
    explicit InspectorTableModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    void setResult(const SQLResult &result);
    // The longest text of a column, name included, in characters (a cell's first line
    // only): what the grid sizes the column by, up to its widest.
    Q_INVOKABLE [[nodiscard]] int longestText(int column) const;

private:
    SQLResult m_result;
    QList<int> m_longest;
};
