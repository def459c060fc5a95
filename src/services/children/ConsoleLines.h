#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The lines of a console as a list model, so a view adds one row per added line and changes one
// row for a line replaced in place, whatever the length of the log. Its one role, "shownLine",
// is each line as a text item may be given it: cut and marked (shownLabel).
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

    [[nodiscard]] int count() const { return int(m_lines.size()); }
    [[nodiscard]] const QStringList &lines() const { return m_lines; }

    void append(const QString &line);
    // Replaces the last line; appends when there is none.
    void replaceLast(const QString &line);
    void reset(const QStringList &lines);

signals:
    void countChanged();

private:
    QStringList m_lines;
};
