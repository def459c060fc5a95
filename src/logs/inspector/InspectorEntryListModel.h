#pragma once

#include "InspectorEntry.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The rows of a folder listing for a list view that makes delegates only near its viewport,
// however many items a folder holds.
class InspectorEntryListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the inspector model")

    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The texts a row draws are cut and marked (shownName, shownDetail); key tells rows apart.
    enum class Role { Entry = Qt::UserRole + 1, Key, ShownName, IsDir, ShownDetail, Symbol };
    Q_ENUM(Role)

    explicit InspectorEntryListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_entries.size()); }
    [[nodiscard]] const QList<InspectorEntry> &entries() const { return m_entries; }
    // Replaces every row; false (and no signal) when nothing changed.
    bool setEntries(const QList<InspectorEntry> &entries);
    // Removes the rows of one item (InspectorEntry::id), keeping the others in order.
    void removeKey(const QString &key);

signals:
    void countChanged();

private:
    QList<InspectorEntry> m_entries;
};
