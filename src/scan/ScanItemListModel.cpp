#include "ScanItemListModel.h"

ScanItemListModel::ScanItemListModel(QObject *parent) : QAbstractListModel(parent) {}

int ScanItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ScanItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const ScanItem &item = m_rows.at(index.row());
    switch (Role(role)) {
    case Role::Item:
    case Role::ModelData:
        return QVariant::fromValue(item);
    case Role::Id:
        return item.id;
    case Role::Title:
        return item.title;
    case Role::Subtitle:
        return item.subtitle;
    case Role::Path:
        return item.pathText();
    case Role::Bytes:
        return item.bytes;
    case Role::Group:
        return item.group;
    case Role::Action:
        return item.actionRaw();
    case Role::Command:
        return item.command;
    case Role::Risk:
        return item.riskRaw();
    case Role::Tickable:
        return item.isTickable();
    case Role::Ticked:
        return m_selected.contains(item.id);
    case Role::GroupRow:
        return m_groupRow.at(index.row());
    case Role::GroupSize:
        return m_groupTotals.value(item.group).size;
    case Role::GroupBytes:
        return m_groupTotals.value(item.group).bytes;
    }
    if (role == Qt::DisplayRole)
        return item.title;
    return {};
}

QHash<int, QByteArray> ScanItemListModel::roleNames() const
{
    return {
        {int(Role::Item), "item"},           {int(Role::Id), "id"},
        {int(Role::Title), "title"},         {int(Role::Subtitle), "subtitle"},
        {int(Role::Path), "path"},           {int(Role::Bytes), "bytes"},
        {int(Role::Group), "group"},         {int(Role::Action), "action"},
        {int(Role::Command), "command"},     {int(Role::Risk), "risk"},
        {int(Role::Tickable), "tickable"},   {int(Role::Ticked), "ticked"},
        {int(Role::ModelData), "modelData"}, {int(Role::GroupRow), "groupRow"},
        {int(Role::GroupSize), "groupSize"}, {int(Role::GroupBytes), "groupBytes"},
    };
}

void ScanItemListModel::setRows(const QList<ScanItem> &rows)
{
    if (rows == m_rows)
        return;
    const int oldCount = count();
    const qint64 oldBytes = m_bytes;
    if (removeMissing(rows)) {
        // The rows that stayed may have moved up in their group and their groups shrank;
        // only delegates that exist re-read these, so announcing all rows is cheap.
        countGroups();
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(count() - 1),
                             {int(Role::GroupRow), int(Role::GroupSize), int(Role::GroupBytes)});
    } else {
        beginResetModel();
        m_rows = rows;
        countGroups();
        endResetModel();
    }
    m_bytes = 0;
    for (const ScanItem &item : m_rows)
        m_bytes += item.bytes;
    if (count() != oldCount)
        emit countChanged();
    if (m_bytes != oldBytes)
        emit bytesChanged();
}

bool ScanItemListModel::removeMissing(const QList<ScanItem> &rows)
{
    if (rows.size() >= m_rows.size())
        return false;
    // Only when rows is m_rows with some rows taken out, in the same order.
    QList<qsizetype> gone;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (kept < rows.size() && m_rows.at(i) == rows.at(kept))
            ++kept;
        else
            gone.append(i);
    }
    if (kept != rows.size())
        return false;
    // Back to front, one contiguous run at a time, so earlier indexes stay valid.
    for (qsizetype at = gone.size() - 1; at >= 0;) {
        const qsizetype last = gone.at(at);
        qsizetype first = last;
        while (at > 0 && gone.at(at - 1) == first - 1)
            first = gone.at(--at);
        --at;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        m_groupRow.remove(first, last - first + 1);
        endRemoveRows();
    }
    return true;
}

void ScanItemListModel::countGroups()
{
    m_groupTotals.clear();
    m_groupRow.resize(m_rows.size());
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const ScanItem &item = m_rows.at(row);
        GroupTotal &total = m_groupTotals[item.group];
        m_groupRow[row] = total.size++;
        total.bytes += item.bytes;
    }
}

void ScanItemListModel::setSelection(const QSet<QString> &selected)
{
    if (selected == m_selected)
        return;
    const QSet<QString> old = std::exchange(m_selected, selected);
    // Only the rows whose tick flipped are announced, in contiguous runs.
    int runStart = -1;
    const auto flush = [&](int end) {
        if (runStart >= 0)
            emit dataChanged(index(runStart), index(end - 1), {int(Role::Ticked)});
        runStart = -1;
    };
    for (int row = 0; row < m_rows.size(); ++row) {
        const QString &id = m_rows.at(row).id;
        if (old.contains(id) != m_selected.contains(id)) {
            if (runStart < 0)
                runStart = row;
        } else {
            flush(row);
        }
    }
    flush(int(m_rows.size()));
}

QVariant ScanItemListModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return QVariant::fromValue(m_rows.at(row));
}
