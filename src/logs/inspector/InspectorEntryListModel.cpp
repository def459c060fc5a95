#include "InspectorEntryListModel.h"

#include "VisibleText.h"

InspectorEntryListModel::InspectorEntryListModel(QObject *parent) : QAbstractListModel(parent) {}

int InspectorEntryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant InspectorEntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const InspectorEntry &entry = m_entries.at(index.row());
    switch (Role(role)) {
    case Role::Entry:
        return QVariant::fromValue(entry);
    case Role::Path:
        return entry.path;
    case Role::Name:
        // One line: a name may hold a line feed, shown as a mark.
        return visibleText(entry.name());
    case Role::IsDir:
        return entry.isDir;
    case Role::Detail:
        return entry.isDir ? QString() : entry.detail();
    case Role::Symbol:
        return entry.isDir ? QStringLiteral("folder.fill") : entry.icon();
    }
    return {};
}

QHash<int, QByteArray> InspectorEntryListModel::roleNames() const
{
    return {{int(Role::Entry), "entry"},   {int(Role::Path), "path"},
            {int(Role::Name), "name"},     {int(Role::IsDir), "isDir"},
            {int(Role::Detail), "detail"}, {int(Role::Symbol), "symbol"}};
}

bool InspectorEntryListModel::setEntries(const QList<InspectorEntry> &entries)
{
    if (m_entries == entries)
        return false;
    const bool countChanges = m_entries.size() != entries.size();
    beginResetModel();
    m_entries = entries;
    endResetModel();
    if (countChanges)
        emit countChanged();
    return true;
}

void InspectorEntryListModel::removePath(const QString &path)
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).path != path)
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_entries.removeAt(i);
        endRemoveRows();
    }
    emit countChanged();
}
