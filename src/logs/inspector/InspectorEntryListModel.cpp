#include "InspectorEntryListModel.h"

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
    case Role::Key:
        return entry.id();
    case Role::ShownName:
        // One line: a name may hold a line feed, shown as a mark.
        return entry.shownName();
    case Role::IsDir:
        return entry.isDir;
    case Role::ShownDetail:
        // The app's own words and numbers.
        return entry.isDir ? QString() : entry.detail();
    case Role::Symbol:
        return entry.isDir ? QStringLiteral("folder.fill") : entry.icon();
    }
    return {};
}

QHash<int, QByteArray> InspectorEntryListModel::roleNames() const
{
    return {{int(Role::Entry), "entry"},
            {int(Role::Key), "key"},
            {int(Role::ShownName), "shownName"},
            {int(Role::IsDir), "isDir"},
            {int(Role::ShownDetail), "shownDetail"},
            {int(Role::Symbol), "symbol"}};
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

void InspectorEntryListModel::removeKey(const QString &key)
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).id() != key)
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_entries.removeAt(i);
        endRemoveRows();
    }
    emit countChanged();
}
