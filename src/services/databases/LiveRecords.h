#pragma once

#include "SQLite.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3;

// The records a database holds now, read through SQLite (with its write-ahead log, from a
// private copy when it has one): the rows of every table, sqlite_master's among them, and
// the entries of every index, each as a page stores it.
class LiveRecords
{
public:
    struct Record
    {
        QByteArray key;              // RecordIdentity of the record as stored
        QByteArray texts;            // its non-empty text fields, UTF-8, joined by 0x1F
        std::optional<qint64> rowId; // none for an index entry or a table without row ids
        QStringList textFields;      // the same texts
        bool indexEntry = false;     // an index's entry: the values of a row again
        int table = -1;              // its table's place in tableRoots()
        // By the table's keys (Shape::keys): the key's texts, UTF-8, joined by 0x1F; empty where
        // a column of it holds no text or an empty one. None for an index entry.
        QList<QByteArray> keys;
    };

    LiveRecords(const QString &path, SQLite::Links links);
    ~LiveRecords();
    LiveRecords(const LiveRecords &) = delete;
    LiveRecords &operator=(const LiveRecords &) = delete;

    // The schema's own rows are told apart by their object's name (SQLite keeps names unique):
    // sqlite_master's key, its column of that place.
    static constexpr int kSchemaNameColumn = 1;

    // False when SQLite can't read the database: then it holds nothing that could be told.
    [[nodiscard]] bool isOpen() const { return m_db != nullptr; }

    // The column affinities of each table's records and each index's entries, one letter per
    // value: 'I' integer, 'R' real, 'N' numeric, 'T' text, 'B' none (anything goes), 'A' the
    // column that aliases the row id (its record holds NULL there); a column without affinity
    // by the kinds of value its rows hold. Not sqlite_master's (its rows' five columns of
    // texts and a number fit too much, and its first names a kind of object), nor those of the
    // other tables SQLite keeps for itself.
    struct Shape
    {
        QByteArray columns;
        bool index = false; // an index's entries rather than a table's rows
        int table = -1;     // the table's, or the indexed table's, place in tableRoots()
        // A table's keys: the columns (by place in its records) of each UNIQUE constraint or
        // index that covers every row, the row id's alias left out (the row id is a key of its
        // own), then each column whose every live value is a distinct identifier.
        QList<QList<int>> keys;
        // By keys: whether the key is an identifier of the row's own (a random guid or UUID,
        // declared unique or distinct in every live row), which no other row ever takes. A key
        // that isn't (an email, a URL, a number) is a value a new row can take again.
        QList<bool> ownKeys;
        // Whether the table never gives a row id twice (AUTOINCREMENT): a row id a live row
        // holds is then that row's.
        bool rowIdsKept = false;
        // A table declared WITHOUT ROWID: its rows are stored as an index's entries (on index
        // pages, no row id), its primary key's columns first; that key (keys' first) is the
        // row's identity, as a row id never given twice is.
        bool withoutRowId = false;
    };
    [[nodiscard]] QList<Shape> recordShapes() const;

    // The root page of each table (sqlite_master's first), in the order Shape::table counts.
    [[nodiscard]] QList<quint32> tableRoots() const;

    // Calls visit with each live record.
    void forEach(const std::function<void(const Record &)> &visit) const;

private:
    // A table, its stored columns (generated ones computed when read take no place in a
    // record) and the one that aliases the row id; its indexes, each by the table's columns
    // it holds (-1: the row id).
    struct Table
    {
        QByteArray name;
        QList<QByteArray> columns;
        QList<int> cids;
        QByteArray affinities;
        int rowIdAlias = -1;
        bool withoutRowId = false;
        quint32 rootPage = 0;
        QList<QList<int>> indexes;
        QList<QList<int>> keys; // by place in columns (see Shape::keys)
        QList<bool> ownKeys;    // by keys (see Shape::ownKeys)
        bool rowIdsKept = false;
    };
    void visitTable(int place, const std::function<void(const Record &)> &visit) const;
    static void storeKeyFirst(Table &table, const QList<int> &keyOrder);
    [[nodiscard]] QList<QList<int>> uniqueKeys(const Table &table) const;
    void findOwnKeys(Table &table) const;
    [[nodiscard]] bool holdsIdentifiers(const Table &table, int column, bool distinct) const;
    [[nodiscard]] QList<QByteArray> observedShapes(const Table &table) const;

    sqlite3 *m_db = nullptr;
    QList<Table> m_tables;
};
