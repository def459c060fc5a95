#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The fragments the ghost sheet lists: those of lines that contain query (letter case
// ignored, the query taken exactly as typed, spaces included), in their order, at most
// kShownCap of them, each cut to what a row can show. Filtering is one pass over plain
// strings, so typing stays immediate with thousands of fragments; only the rows on screen are
// ever built.
class GhostLines : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QStringList lines READ lines WRITE setLines NOTIFY linesChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // Fragments that match, all of them; the list shows at most kShownCap.
    Q_PROPERTY(int matchCount READ matchCount NOTIFY matchCountChanged)
    Q_PROPERTY(int shownCap READ shownCap CONSTANT)

public:
    enum class Role { Text = Qt::UserRole + 1 };
    Q_ENUM(Role)

    static constexpr int kShownCap = 3000;

    explicit GhostLines(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] const QStringList &lines() const { return m_lines; }
    void setLines(const QStringList &lines);
    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] int matchCount() const { return m_matchCount; }
    [[nodiscard]] static int shownCap() { return kShownCap; }

    // The positions in lines of the fragments shown for query, at most cap of them, and the
    // number of all matches.
    [[nodiscard]] static QList<int> matching(const QStringList &lines, const QString &query,
                                             int cap, int *matches = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void linesChanged();
    void queryChanged();
    void matchCountChanged();

private:
    void refilter();

    QStringList m_lines;
    QString m_query;
    QList<int> m_shown;
    int m_matchCount = 0;
};
