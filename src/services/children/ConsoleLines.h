#pragma once

#include "ConsoleTail.h"

#include <QAbstractListModel>
#include <QStringList>

// The lines of a console as a list model, so a view adds one row per added line and changes one
// row for a line replaced in place, whatever the length of the log. The lines are a console's
// tail (ConsoleTail): past it the oldest rows go, and a first row counts them. Its one role,
// "shownLine", is each line as a text item may be given it: cut and marked (shownLabel).
class ConsoleLines : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum class Role { ShownLine = Qt::UserRole + 1 };
    Q_ENUM(Role)

    explicit ConsoleLines(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_shownCount + (m_counting ? 1 : 0)); }
    // The rows as lines: the count of those let go first, when there are any.
    [[nodiscard]] QStringList lines() const { return m_tail.shownLines(); }
    // The last line kept (empty when none).
    [[nodiscard]] QString last() const { return m_tail.last().toString(); }

    void append(const QString &line);
    // Replaces the last line; appends when there is none.
    void replaceLast(const QString &line);
    void reset(const QStringList &lines);

signals:
    void countChanged();

private:
    // Tells the views what the tail now holds: rows of lines let go leave from the front, the
    // first row counts them, new lines come at the end.
    void publish();

    ConsoleTail m_tail;
    // What the views were last told: the lines let go before the rows, the lines in rows. Rows
    // are read through these, so a view never sees a row it was not told of.
    qint64 m_shownDropped = 0;
    qsizetype m_shownCount = 0;
    bool m_counting = false; // the first row counts the lines let go
};
