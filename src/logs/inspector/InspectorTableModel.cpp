#include "InspectorTableModel.h"

#include "Files.h"
#include "VisibleText.h"

InspectorTableModel::InspectorTableModel(QObject *parent) : QAbstractTableModel(parent) {}

int InspectorTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_heads.size());
}

int InspectorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant InspectorTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cells.size() ||
        index.column() >= m_cells.at(index.row()).size())
        return {};
    const Cell &cell = m_cells.at(index.row()).at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_heads.at(index.row()).at(index.column());
    case int(Role::ShownText):
        return cell.shown;
    case int(Role::IsCut):
        return cell.cut;
    case int(Role::ShownSize):
        return cell.size;
    default:
        return {};
    }
}

QVariant InspectorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(role)
    if (orientation == Qt::Horizontal)
        return shownColumn(section);
    return section + 1;
}

QString InspectorTableModel::shownColumn(int column) const
{
    return shownLabel(m_columns.value(column));
}

QHash<int, QByteArray> InspectorTableModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"},
            {int(Role::ShownText), "shownText"},
            {int(Role::IsCut), "isCut"},
            {int(Role::ShownSize), "shownSize"}};
}

void InspectorTableModel::setResult(const SQLite::PreviewHeads &result)
{
    beginResetModel();
    m_columns = result.heads.columns;
    m_heads = result.heads.rows;
    m_cells.clear();
    m_cells.reserve(m_heads.size());
    m_longest.fill(0, m_columns.size());
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        m_longest[c] = int(shownLabel(m_columns.at(c)).size());
    for (qsizetype r = 0; r < m_heads.size(); ++r) {
        const QStringList &row = m_heads.at(r);
        QList<Cell> cells;
        cells.reserve(row.size());
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QString &head = row.at(c);
            Cell cell;
            // A head is short already: its first lines, with what would act marked.
            const QString lines = shownPart(QStringView(head), kShownCodePoints, kCellLines);
            cell.shown = visibleBody(lines);
            cell.cut = lines.size() != head.size() || result.cut.value(r).value(c);
            if (cell.cut)
                cell.size = formatBytes(result.bytes.value(r).value(c));
            cells.append(cell);
            if (c < m_longest.size()) {
                const qsizetype line = cell.shown.indexOf(QLatin1Char('\n'));
                m_longest[c] = std::max(m_longest.at(c), int(line < 0 ? cell.shown.size() : line));
            }
        }
        m_cells.append(cells);
    }
    endResetModel();
}

int InspectorTableModel::longestText(int column) const
{
    return m_longest.value(column);
}
