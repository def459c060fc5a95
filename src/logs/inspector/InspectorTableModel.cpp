#include "InspectorTableModel.h"

InspectorTableModel::InspectorTableModel(QObject *parent) : QAbstractTableModel(parent) {}

int InspectorTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_result.rows.size());
}

int InspectorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_result.columns.size());
}

QVariant InspectorTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_result.rows.size())
        return {};
    return m_result.rows.at(index.row()).value(index.column());
}

QVariant InspectorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_result.columns.value(section);
    return section + 1;
}

void InspectorTableModel::setResult(const SQLResult &result)
{
    beginResetModel();
    m_result = result;
    m_longest.fill(0, m_result.columns.size());
    for (qsizetype c = 0; c < m_result.columns.size(); ++c)
        m_longest[c] = int(m_result.columns.at(c).size());
    for (const QStringList &row : std::as_const(m_result.rows)) {
        for (qsizetype c = 0; c < row.size() && c < m_longest.size(); ++c) {
            const QString &cell = row.at(c);
            const qsizetype line = cell.indexOf(QLatin1Char('\n'));
            m_longest[c] = std::max(m_longest.at(c), int(line < 0 ? cell.size() : line));
        }
    }
    endResetModel();
}

int InspectorTableModel::longestText(int column) const
{
    return m_longest.value(column);
}
