#pragma once

#include "Carver.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// One group of a carve's results as the screen lists them: the photos or the other files,
// the most recently found first, at most `limit` of them. The count of the whole group is
// kept apart, since the screen shows it above the capped list.
class RecoveredListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the recovery model")

    Q_PROPERTY(int total READ total NOTIFY totalChanged)

public:
    enum class Group { Photos, Others };
    enum class Role {
        Id = Qt::UserRole + 1,
        Path,
        Name,
        Type,
        Ext,
        Bytes,
        Partial,
    };
    Q_ENUM(Role)

    RecoveredListModel(Group group, int limit, QObject *parent = nullptr);

    // Whether a result is shown as a photo: jpg, png, gif and heic, exactly so written.
    [[nodiscard]] static bool isPhoto(const Carver::Recovered &file);

    // Takes a run's results in the order found. Results only ever grow during a run, so new
    // ones are added at the top and the oldest beyond the limit leave at the bottom; anything
    // else (a new run) replaces the rows.
    void setResults(const QList<Carver::Recovered> &results);

    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] const QList<Carver::Recovered> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void totalChanged();

private:
    Group m_group;
    int m_limit;
    int m_total = 0;
    QList<QUuid> m_ids;              // every result of the group, in the order found
    QList<Carver::Recovered> m_rows; // the shown ones, newest first
};
