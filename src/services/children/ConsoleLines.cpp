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
    if (m_counting && index.row() == 0)
        return ConsoleTail::droppedNote(m_shownDropped);
    // The row's line by its number since the start, wherever the tail has got to.
    const qint64 line = m_shownDropped + index.row() - (m_counting ? 1 : 0) - m_tail.dropped();
    return shownLabel(line >= 0 && line < m_tail.size() ? m_tail.at(line) : QString());
}

QHash<int, QByteArray> ConsoleLines::roleNames() const
{
    return {{int(Role::ShownLine), QByteArrayLiteral("shownLine")}};
}

void ConsoleLines::publish()
{
    const int before = count();
    const qint64 gone = m_tail.dropped() - m_shownDropped;
    if (gone > 0) {
        const qsizetype rows = std::min<qint64>(gone, m_shownCount);
        if (rows > 0) {
            const int first = m_counting ? 1 : 0;
            beginRemoveRows(QModelIndex(), first, int(first + rows - 1));
            m_shownCount -= rows;
            m_shownDropped += rows;
            endRemoveRows();
        }
        if (!m_counting) {
            beginInsertRows(QModelIndex(), 0, 0);
            m_counting = true;
            m_shownDropped = m_tail.dropped();
            endInsertRows();
        } else {
            m_shownDropped = m_tail.dropped();
            emit dataChanged(index(0), index(0), {int(Role::ShownLine)});
        }
    }
    const qsizetype added = m_tail.size() - m_shownCount;
    if (added > 0) {
        const int first = count();
        beginInsertRows(QModelIndex(), first, int(first + added - 1));
        m_shownCount += added;
        endInsertRows();
    }
    if (count() != before)
        emit countChanged();
}

void ConsoleLines::append(const QString &line)
{
    m_tail.append(line);
    publish();
}

void ConsoleLines::replaceLast(const QString &line)
{
    if (m_tail.isEmpty()) {
        append(line);
        return;
    }
    if (m_tail.last() == line)
        return;
    m_tail.replaceLast(line);
    publish();
    const QModelIndex changed = index(count() - 1);
    emit dataChanged(changed, changed, {int(Role::ShownLine)});
}

void ConsoleLines::reset(const QStringList &lines)
{
    if (m_tail.dropped() == 0 && m_tail.size() == lines.size() && m_tail.lines() == lines)
        return;
    const int before = count();
    beginResetModel();
    m_tail.assign(lines);
    m_shownDropped = m_tail.dropped();
    m_shownCount = m_tail.size();
    m_counting = m_shownDropped > 0;
    endResetModel();
    if (count() != before)
        emit countChanged();
}
