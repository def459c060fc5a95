#pragma once

#include "ScanItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// Rows of a cleaning list as a QML list model. Replacing the rows with equal ones, or a
// selection change that does not touch them, emits nothing; rows that only went away (a
// clean) are removed one range at a time, so big lists are not rebuilt.
class ScanItemListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Row lists belong to a ScanListModel")

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(qint64 bytes READ bytes NOTIFY bytesChanged)

public:
    enum class Role {
        Item = Qt::UserRole + 1,
        Id,
        Title,
        Subtitle,
        Path,
        Bytes,
        Group,
        Action,
        Command,
        Risk,
        Tickable,
        Ticked,
        // The row again, under the name delegates written for plain lists read.
        ModelData,
        // Where the row sits among the rows of its group here (0 = first), how many rows
        // that group has here and their byte sum: a flat list draws group cards from these.
        GroupRow,
        GroupSize,
        GroupBytes,
    };
    Q_ENUM(Role)

    explicit ScanItemListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<ScanItem> &rows() const { return m_rows; }
    void setRows(const QList<ScanItem> &rows);
    // The ids ticked in the owning list; rows whose tick changed get a dataChanged.
    void setSelection(const QSet<QString> &selected);

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] qint64 bytes() const { return m_bytes; }

    Q_INVOKABLE [[nodiscard]] QVariant get(int row) const;

signals:
    void countChanged();
    void bytesChanged();

private:
    bool removeMissing(const QList<ScanItem> &rows);
    void countGroups();

    struct GroupTotal
    {
        int size = 0;
        qint64 bytes = 0;
    };

    QList<ScanItem> m_rows;
    QList<int> m_groupRow;
    QHash<QString, GroupTotal> m_groupTotals;
    QSet<QString> m_selected;
    qint64 m_bytes = 0;
};
