#include "MetadataListModel.h"

#include "VisibleText.h"

#include <algorithm>

namespace {

// How many of the longest keys a screen measures for its column of keys.
constexpr int kWidestKeys = 8;

} // namespace

MetadataListModel::Entries MetadataListModel::entriesOf(const QList<ImageMeta::Section> &sections)
{
    Entries made;
    QList<qsizetype> rows;
    for (const ImageMeta::Section &section : sections) {
        made.entries.append(
            {true, shownLabel(section.section, kShownInSentence), {}, {}, !made.entries.isEmpty()});
        for (const ImageMeta::Row &row : section.rows) {
            rows.append(made.entries.size());
            made.entries.append({false,
                                 {},
                                 shownLabel(row.key, kShownInSentence),
                                 shownLabel(row.value, kShownCodePoints),
                                 false});
        }
    }
    made.rows = int(rows.size());
    const qsizetype widest = std::min<qsizetype>(kWidestKeys, rows.size());
    const auto keyLength = [&made](qsizetype at) { return made.entries.at(at).key.size(); };
    std::partial_sort(
        rows.begin(), rows.begin() + widest, rows.end(),
        [&keyLength](qsizetype a, qsizetype b) { return keyLength(a) > keyLength(b); });
    for (qsizetype i = 0; i < widest; ++i)
        made.widestKeys.append(made.entries.at(rows.at(i)).key);
    return made;
}

MetadataListModel::MetadataListModel(int pageSize, QObject *parent)
    : QAbstractListModel(parent), m_pageSize(pageSize)
{
}

void MetadataListModel::setEntries(Entries entries)
{
    beginResetModel();
    m_all = std::move(entries);
    const int total = int(m_all.entries.size());
    m_shown = m_pageSize > 0 ? std::min(m_pageSize, total) : total;
    m_shownRows = rowsBetween(0, m_shown);
    endResetModel();
    emit countChanged();
}

void MetadataListModel::clear()
{
    if (m_all.entries.isEmpty())
        return;
    setEntries({});
}

void MetadataListModel::showMore()
{
    const int total = int(m_all.entries.size());
    if (m_shown >= total)
        return;
    const int more = std::min(m_pageSize > 0 ? m_pageSize : total, total - m_shown);
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shownRows += rowsBetween(m_shown, m_shown + more);
    m_shown += more;
    endInsertRows();
    emit countChanged();
}

int MetadataListModel::rowsBetween(int from, int to) const
{
    int rows = 0;
    for (int i = from; i < to; ++i)
        rows += m_all.entries.at(i).isTitle ? 0 : 1;
    return rows;
}

int MetadataListModel::hiddenCount() const
{
    return m_all.rows - m_shownRows;
}

int MetadataListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

QVariant MetadataListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_shown)
        return {};
    const Entry &entry = m_all.entries.at(index.row());
    switch (Role(role)) {
    case Role::IsTitle:
        return entry.isTitle;
    case Role::Title:
        return entry.title;
    case Role::Key:
        return entry.key;
    case Role::Value:
        return entry.value;
    case Role::Gap:
        return entry.gap;
    }
    return {};
}

QHash<int, QByteArray> MetadataListModel::roleNames() const
{
    return {{int(Role::IsTitle), "isTitle"},
            {int(Role::Title), "title"},
            {int(Role::Key), "key"},
            {int(Role::Value), "value"},
            {int(Role::Gap), "gap"}};
}
