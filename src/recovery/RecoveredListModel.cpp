#include "RecoveredListModel.h"

#include "Files.h"

#include <QFileInfo>

RecoveredListModel::RecoveredListModel(Group group, int limit, QObject *parent)
    : QAbstractListModel(parent), m_group(group), m_limit(limit)
{
}

bool RecoveredListModel::isPhoto(const Carver::Recovered &file)
{
    return file.ext == QLatin1String("jpg") || file.ext == QLatin1String("png") ||
           file.ext == QLatin1String("gif") || file.ext == QLatin1String("heic");
}

void RecoveredListModel::setResults(const QList<Carver::Recovered> &results)
{
    QList<Carver::Recovered> group;
    for (const Carver::Recovered &file : results) {
        if (isPhoto(file) == (m_group == Group::Photos))
            group.append(file);
    }
    QList<QUuid> ids;
    ids.reserve(group.size());
    for (const Carver::Recovered &file : group)
        ids.append(file.id);

    const bool grows =
        ids.size() >= m_ids.size() && std::equal(m_ids.cbegin(), m_ids.cend(), ids.cbegin());
    if (grows && ids.size() == m_ids.size()) {
        // Same files; the final list may still carry other figures for them.
        for (int row = 0; row < m_rows.size(); ++row) {
            const Carver::Recovered &now = group[group.size() - 1 - row];
            if (!(now == m_rows[row])) {
                m_rows[row] = now;
                emit dataChanged(index(row), index(row));
            }
        }
        return;
    }
    if (grows) {
        const qsizetype added = ids.size() - m_ids.size();
        const qsizetype shownAdded = std::min<qsizetype>(added, m_limit);
        beginInsertRows({}, 0, int(shownAdded) - 1);
        for (qsizetype i = 0; i < shownAdded; ++i)
            m_rows.insert(i, group[group.size() - 1 - i]);
        endInsertRows();
        if (m_rows.size() > m_limit) {
            beginRemoveRows({}, m_limit, int(m_rows.size()) - 1);
            m_rows.resize(m_limit);
            endRemoveRows();
        }
    } else {
        beginResetModel();
        m_rows.clear();
        for (qsizetype i = group.size() - 1; i >= 0 && m_rows.size() < m_limit; --i)
            m_rows.append(group[i]);
        endResetModel();
    }
    m_ids = ids;
    if (m_total != int(group.size())) {
        m_total = int(group.size());
        emit totalChanged();
    }
}

int RecoveredListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecoveredListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Carver::Recovered &file = m_rows[index.row()];
    switch (Role(role)) {
    case Role::Id:
        return file.id.toString(QUuid::WithoutBraces);
    case Role::Path:
        return file.path;
    case Role::Name:
        return QFileInfo(file.path).fileName();
    case Role::Type:
        return file.type;
    case Role::Ext:
        return file.ext;
    case Role::Bytes:
        return file.bytes;
    case Role::Partial:
        return file.partial;
    }
    return {};
}

QHash<int, QByteArray> RecoveredListModel::roleNames() const
{
    return {{int(Role::Id), "fileId"},      {int(Role::Path), "path"}, {int(Role::Name), "name"},
            {int(Role::Type), "type"},      {int(Role::Ext), "ext"},   {int(Role::Bytes), "bytes"},
            {int(Role::Partial), "partial"}};
}
