#pragma once

#include "ImageMeta.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// A picture's metadata listing as a screen shows it: one entry per section title and per row,
// every text already cut and marked (a file can carry a megabyte in one value, and a hundred
// thousand properties). The entries are made off the GUI thread (entriesOf) and handed over
// whole; a list shows them lazily. With a page size, only that many entries are given at first
// and each showMore() gives a page more, so a column that lays out every entry it is given (a
// Repeater) never lays out more than the user asked for, and still reaches them all.
class MetadataListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the picture details")

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Rows of the listing not given yet (see showMore)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY countChanged)
    // The few keys with the most characters, for sizing a column of keys without measuring all
    Q_PROPERTY(QStringList widestKeys READ widestKeys NOTIFY countChanged)

public:
    enum class Role {
        IsTitle = Qt::UserRole + 1,
        Title, // a section's title, empty for a row
        Key,
        Value,
        Gap, // a title after another section
    };
    Q_ENUM(Role)

    struct Entry
    {
        bool isTitle = false;
        QString title;
        QString key;
        QString value;
        bool gap = false;
    };
    struct Entries
    {
        QList<Entry> entries;
        int rows = 0; // the entries that are rows, not titles
        QStringList widestKeys;
    };

    // Blocks for a moment per thousand rows: call it where the rows were read.
    [[nodiscard]] static Entries entriesOf(const QList<ImageMeta::Section> &sections);

    explicit MetadataListModel(int pageSize = 0, QObject *parent = nullptr);

    void setEntries(Entries entries);
    void clear();
    Q_INVOKABLE void showMore();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return m_shown; }
    [[nodiscard]] int hiddenCount() const;
    [[nodiscard]] QStringList widestKeys() const { return m_all.widestKeys; }

signals:
    void countChanged();

private:
    // The rows (not titles) among entries [from, to).
    [[nodiscard]] int rowsBetween(int from, int to) const;

    const int m_pageSize; // 0: every entry at once
    Entries m_all;
    int m_shown = 0;
    int m_shownRows = 0;
};
