#include "GhostLines.h"

#include "VisibleText.h"

void GhostLines::setLines(const QStringList &lines)
{
    if (m_lines == lines)
        return;
    m_lines = lines;
    emit linesChanged();
    refilter();
}

void GhostLines::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    refilter();
}

QList<int> GhostLines::matching(const QStringList &lines, const QString &query, int cap,
                                int *matches)
{
    QList<int> shown;
    int count = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (!query.isEmpty() && !lines[i].contains(query, Qt::CaseInsensitive))
            continue;
        ++count;
        if (shown.size() < cap)
            shown.append(i);
    }
    if (matches)
        *matches = count;
    return shown;
}

void GhostLines::refilter()
{
    int matches = 0;
    QList<int> shown = matching(m_lines, m_query, kShownCap, &matches);
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
    if (m_matchCount != matches) {
        m_matchCount = matches;
        emit matchCountChanged();
    }
}

int GhostLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant GhostLines::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size() || role != int(Role::Text))
        return {};
    // A fragment may run to megabytes; "Save…" writes it whole.
    return shownPart(m_lines.value(m_shown[index.row()]));
}

QHash<int, QByteArray> GhostLines::roleNames() const
{
    return {{int(Role::Text), "text"}};
}
