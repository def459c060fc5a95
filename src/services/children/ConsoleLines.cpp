#include "ConsoleLines.h"

#include "VisibleText.h"

ConsoleLines::ConsoleLines(QObject *parent) : QAbstractListModel(parent) {}

int ConsoleLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ConsoleLines::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role != int(Role::ShownLine))
        return {};
    return shownLabel(m_lines.at(index.row()));
}

QHash<int, QByteArray> ConsoleLines::roleNames() const
{
    return {{int(Role::ShownLine), QByteArrayLiteral("shownLine")}};
}

void ConsoleLines::append(const QString &line)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_lines.append(line);
    endInsertRows();
    emit countChanged();
}

void ConsoleLines::replaceLast(const QString &line)
{
    if (m_lines.isEmpty()) {
        append(line);
        return;
    }
    if (m_lines.constLast() == line)
        return;
    m_lines.last() = line;
    const QModelIndex changed = index(count() - 1);
    emit dataChanged(changed, changed, {int(Role::ShownLine)});
}

void ConsoleLines::reset(const QStringList &lines)
{
    if (lines == m_lines)
        return;
    const bool countChanges = lines.size() != m_lines.size();
    beginResetModel();
    m_lines = lines;
    endResetModel();
    if (countChanges)
        emit countChanged();
}
