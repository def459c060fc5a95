#include "LiveRecords.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "RecordIdentity.h"

#include <QHash>

#include <sqlite3.h>

#include <memory>

namespace {

struct LiveStatementEnd
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using LiveStatement = std::unique_ptr<sqlite3_stmt, LiveStatementEnd>;

LiveStatement livePrepared(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return LiveStatement();
    }
    return LiveStatement(statement);
}

QByteArray quotedName(const QByteArray &name)
{
    QByteArray quoted = name;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QByteArray liveColumnText(sqlite3_stmt *statement, int column)
{
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                      sqlite3_column_bytes(statement, column));
}

// A declared type's affinity, by SQLite's rules.
char affinityOf(const QByteArray &declared)
{
    const QByteArray type = declared.toUpper();
    if (type.contains("INT"))
        return 'I';
    if (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT"))
        return 'T';
    if (type.isEmpty() || type.contains("BLOB"))
        return 'B';
    if (type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB"))
        return 'R';
    return 'N';
}

void addLiveValue(RecordIdentity &identity, sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        identity.addInteger(sqlite3_column_int64(statement, column));
        break;
    case SQLITE_FLOAT:
        identity.addReal(sqlite3_column_double(statement, column));
        break;
    case SQLITE_TEXT:
        identity.addText(
            QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                           sqlite3_column_bytes(statement, column)));
        break;
    case SQLITE_BLOB:
        identity.addBlob(
            QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_blob(statement, column)),
                           sqlite3_column_bytes(statement, column)));
        break;
    default:
        identity.addNull();
        break;
    }
}

void addLiveText(LiveRecords::Record &record, sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT)
        return;
    const QByteArray text = liveColumnText(statement, column);
    // A carved record keeps no empty text field either.
    if (text.isEmpty())
        return;
    if (!record.texts.isEmpty())
        record.texts += char(0x1F);
    record.texts += text;
    record.textFields.append(QString::fromUtf8(text));
}

// A key's texts in a row, joined by 0x1F; empty where one of its columns holds no text.
QByteArray keyTexts(sqlite3_stmt *statement, int first, const QList<int> &key)
{
    QByteArray joined;
    for (const int column : key) {
        if (sqlite3_column_type(statement, first + column) != SQLITE_TEXT)
            return {};
        const QByteArray text = liveColumnText(statement, first + column);
        if (text.isEmpty())
            return {};
        if (!joined.isEmpty())
            joined += char(0x1F);
        joined += text;
    }
    return joined;
}

} // namespace

LiveRecords::LiveRecords(const QString &path, SQLite::Links links)
    : m_db(SQLite::openUntrusted(path, links))
{
    if (!m_db)
        return;
    const LiveStatement schema = livePrepared(
        m_db, "SELECT type, name, tbl_name, coalesce(sql, ''), rootpage FROM sqlite_master "
              "WHERE type IN ('table', 'index')");
    if (!schema) {
        SQLite::close(m_db);
        m_db = nullptr;
        return;
    }
    QList<QPair<QByteArray, quint32>> names{{"sqlite_master", 1}};
    QList<QPair<QByteArray, QByteArray>> indexes; // name, table
    QList<QByteArray> counted;                    // the tables declared AUTOINCREMENT
    while (sqlite3_step(schema.get()) == SQLITE_ROW) {
        const QByteArray type = liveColumnText(schema.get(), 0);
        const QByteArray name = liveColumnText(schema.get(), 1);
        const QByteArray sql = liveColumnText(schema.get(), 3).toUpper();
        if (type == "index") {
            indexes.append({name, liveColumnText(schema.get(), 2)});
        } else if (!sql.trimmed().startsWith("CREATE VIRTUAL")) {
            names.append({name, quint32(sqlite3_column_int64(schema.get(), 4))});
            if (sql.contains("AUTOINCREMENT"))
                counted.append(name);
        }
    }
    // SQLite counts the row ids an AUTOINCREMENT table gave in sqlite_sequence, and never gives
    // one again.
    if (const LiveStatement sequence = livePrepared(m_db, "SELECT name FROM sqlite_sequence")) {
        while (sqlite3_step(sequence.get()) == SQLITE_ROW)
            counted.append(liveColumnText(sequence.get(), 0));
    }
    for (const auto &[name, root] : std::as_const(names)) {
        Table table;
        table.name = name;
        table.rootPage = root;
        const LiveStatement info =
            livePrepared(m_db, "PRAGMA table_xinfo(" + quotedName(name) + ")");
        if (!info)
            continue;
        int keys = 0;
        int keyPosition = -1;
        bool keyIsInteger = false;
        QList<int> keyOrder; // by column: its place in the primary key (1, 2, ...), or 0
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            const int hidden = sqlite3_column_int(info.get(), 6);
            if (hidden == 1 || hidden == 2)
                continue;
            const QByteArray declared = liveColumnText(info.get(), 2);
            keyOrder.append(sqlite3_column_int(info.get(), 5));
            if (keyOrder.last() > 0) {
                ++keys;
                keyPosition = int(table.columns.size());
                keyIsInteger = declared.toUpper() == "INTEGER";
            }
            table.columns.append(liveColumnText(info.get(), 1));
            table.cids.append(sqlite3_column_int(info.get(), 0));
            table.affinities.append(affinityOf(declared));
        }
        // A table without row ids has none to select (the schema's own table always has).
        table.withoutRowId =
            name != "sqlite_master" &&
            !livePrepared(m_db, "SELECT rowid FROM " + quotedName(name) + " LIMIT 0");
        if (keys == 1 && keyIsInteger && !table.withoutRowId)
            table.rowIdAlias = keyPosition;
        table.rowIdsKept = !table.withoutRowId && counted.contains(name);
        if (table.withoutRowId && keys > 0)
            storeKeyFirst(table, keyOrder);
        if (!table.columns.isEmpty()) {
            if (name == "sqlite_master") {
                // SQLite keeps the names of its objects unique.
                table.keys = {{kSchemaNameColumn}};
                table.ownKeys = {true};
            } else if (table.withoutRowId && keys > 0) {
                // Its primary key is what a row is stored under, as others are under their
                // row ids: the row's identity. Its other unique values are asked as others'.
                const QList<QList<int>> unique = uniqueKeys(table);
                QList<int> primary;
                for (int i = 0; i < keys; ++i)
                    primary.append(i);
                table.keys = {primary};
                for (const QList<int> &key : unique) {
                    if (key != primary)
                        table.keys.append(key);
                }
                findOwnKeys(table);
                table.ownKeys[0] = true;
            } else {
                table.keys = uniqueKeys(table);
                findOwnKeys(table);
            }
            m_tables.append(table);
        }
    }
    for (const auto &[index, tableName] : std::as_const(indexes)) {
        const LiveStatement info =
            livePrepared(m_db, "PRAGMA index_xinfo(" + quotedName(index) + ")");
        if (!info)
            continue;
        QList<int> cids;
        bool built = true;
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            const int cid = sqlite3_column_int(info.get(), 1);
            // An expression's value isn't a column of the row.
            built = built && cid != -2;
            cids.append(cid);
        }
        if (!built || cids.isEmpty())
            continue;
        for (Table &table : m_tables) {
            if (table.name == tableName)
                table.indexes.append(cids);
        }
    }
}

// A table without row ids stores each row as its primary key's columns (in the key's order)
// followed by the others (in the table's): its columns are kept in that order, so that its
// records, shapes and keys are read as the pages hold them.
void LiveRecords::storeKeyFirst(Table &table, const QList<int> &keyOrder)
{
    QList<int> order(table.columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keyOrder](int a, int b) {
        const int ka = keyOrder.value(a) > 0 ? keyOrder.value(a) : INT_MAX;
        const int kb = keyOrder.value(b) > 0 ? keyOrder.value(b) : INT_MAX;
        return ka < kb;
    });
    Table stored = table;
    stored.columns.clear();
    stored.cids.clear();
    stored.affinities.clear();
    for (const int at : order) {
        stored.columns.append(table.columns.at(at));
        stored.cids.append(table.cids.at(at));
        stored.affinities.append(table.affinities.at(at));
    }
    table = stored;
}

// The table's UNIQUE constraints and indexes that hold for every row (not a partial index),
// each as its columns' places; one on the row id or its alias, or on an expression, is none.
QList<QList<int>> LiveRecords::uniqueKeys(const Table &table) const
{
    QList<QList<int>> keys;
    const LiveStatement list =
        livePrepared(m_db, "PRAGMA index_list(" + quotedName(table.name) + ")");
    while (list && sqlite3_step(list.get()) == SQLITE_ROW) {
        if (sqlite3_column_int(list.get(), 2) != 1 || sqlite3_column_int(list.get(), 4) != 0)
            continue;
        const LiveStatement info = livePrepared(
            m_db, "PRAGMA index_info(" + quotedName(liveColumnText(list.get(), 1)) + ")");
        QList<int> key;
        bool usable = bool(info);
        while (usable && sqlite3_step(info.get()) == SQLITE_ROW) {
            // Column 1 is the table's column number: -1 the row id, -2 an expression.
            const qsizetype at = table.cids.indexOf(sqlite3_column_int(info.get(), 1));
            usable = at >= 0 && at != table.rowIdAlias;
            key.append(int(at));
        }
        if (usable && !key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

namespace {

// Whether a text reads as an identifier made to name one record (a UUID, a guid such as
// "GUID-7919-A1B2", "…:ABPerson"): no blanks and none of the marks of an address, a link or a
// number people write (at, dot, slash, plus), with letters and digits mixed. A natural value a
// new row can take again (an email, a URL, a phone number, a name) is none.
bool isIdentifier(QByteArrayView text)
{
    if (text.size() < 12 || text.size() > 128)
        return false;
    int letters = 0;
    int digits = 0;
    for (const char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            ++letters;
        else if (c >= '0' && c <= '9')
            ++digits;
        else if (c != '-' && c != '_' && c != ':' && c != '{' && c != '}')
            return false;
    }
    return letters > 0 && digits >= 4;
}

} // namespace

// Marks the table's keys that are identifiers of the row's own, and adds each column not
// declared unique whose every live value is a distinct identifier (a Core Data table's
// ZUNIQUE_ID, an address book's guid).
void LiveRecords::findOwnKeys(Table &table) const
{
    for (const QList<int> &key : std::as_const(table.keys))
        table.ownKeys.append(key.size() == 1 && holdsIdentifiers(table, key.first(), false));
    for (int column = 0; column < table.columns.size(); ++column) {
        const char affinity = table.affinities.at(column);
        if (column == table.rowIdAlias || (affinity != 'T' && affinity != 'B') ||
            table.keys.contains(QList<int>{column}))
            continue;
        if (holdsIdentifiers(table, column, true)) {
            table.keys.append(QList<int>{column});
            table.ownKeys.append(true);
        }
    }
}

// Whether every live row holds an identifier in the column, distinct ones when asked; a
// declared key is distinct already, and may leave rows without a value (NULL), which say
// nothing. A table of fewer than two such rows tells nothing.
bool LiveRecords::holdsIdentifiers(const Table &table, int column, bool distinct) const
{
    const QByteArray name = quotedName(table.columns.at(column));
    const QByteArray from = " FROM " + quotedName(table.name);
    // Whether the value of the statement's current row is an identifier (or may be left out).
    const auto identifies = [distinct](sqlite3_stmt *statement) {
        const int type = sqlite3_column_type(statement, 0);
        if (type == SQLITE_NULL)
            return !distinct;
        return type == SQLITE_TEXT && isIdentifier(liveColumnText(statement, 0));
    };
    // The first values first: most columns fail at once, before their rows are counted.
    const LiveStatement first = livePrepared(m_db, "SELECT " + name + from + " LIMIT 64");
    int seen = 0;
    while (first && sqlite3_step(first.get()) == SQLITE_ROW) {
        if (!identifies(first.get()))
            return false;
        ++seen;
    }
    const LiveStatement counts = livePrepared(m_db, "SELECT count(*), count(" + name +
                                                        "), count(DISTINCT " + name + ")" + from);
    if (!first || !counts || sqlite3_step(counts.get()) != SQLITE_ROW)
        return false;
    const qint64 rows = sqlite3_column_int64(counts.get(), 0);
    const qint64 holding = sqlite3_column_int64(counts.get(), 1);
    if (holding < 2 || (distinct && sqlite3_column_int64(counts.get(), 2) != rows))
        return false;
    if (rows <= seen)
        return true;
    const LiveStatement all = livePrepared(m_db, "SELECT " + name + from);
    while (all && sqlite3_step(all.get()) == SQLITE_ROW) {
        if (!identifies(all.get()))
            return false;
    }
    return bool(all);
}

LiveRecords::~LiveRecords()
{
    if (m_db)
        SQLite::close(m_db);
}

QList<LiveRecords::Shape> LiveRecords::recordShapes() const
{
    QList<Shape> shapes;
    for (int t = 0; t < m_tables.size(); ++t) {
        const Table &table = m_tables.at(t);
        // The schema's own rows have a form of their own (see the header); the other tables
        // SQLite keeps for itself (the counters of AUTOINCREMENT, statistics) hold no one's
        // content, and their forms of a name and a number or two fit much that isn't a record.
        if (table.name.startsWith("sqlite_"))
            continue;
        for (QByteArray columns : observedShapes(table)) {
            if (table.rowIdAlias >= 0 && table.rowIdAlias < columns.size())
                columns[table.rowIdAlias] = 'A';
            shapes.append(Shape{columns, false, t, table.keys, table.ownKeys, table.rowIdsKept,
                                table.withoutRowId});
        }
        for (const QList<int> &index : table.indexes) {
            QByteArray columns;
            for (const int cid : index) {
                const qsizetype at = table.cids.indexOf(cid);
                columns.append(at >= 0 ? table.affinities.at(at) : 'I');
            }
            shapes.append(Shape{columns, true, t, {}, {}, false, false});
        }
    }
    return shapes;
}

QList<quint32> LiveRecords::tableRoots() const
{
    QList<quint32> roots;
    for (const Table &table : m_tables)
        roots.append(table.rootPage);
    return roots;
}

// A table's record shapes: its columns' affinities, where a column has none (it takes
// anything) by the kinds of value its live rows hold there: sqlite_sequence and the key-value
// tables of many apps declare no types, and their records are still all of one form.
QList<QByteArray> LiveRecords::observedShapes(const Table &table) const
{
    if (!table.affinities.contains('B'))
        return {table.affinities};
    QByteArray kinds;
    for (const QByteArray &name : table.columns)
        kinds += (kinds.isEmpty() ? "" : ", ") + ("typeof(" + quotedName(name) + ")");
    const LiveStatement rows = livePrepared(m_db, "SELECT DISTINCT " + kinds + " FROM " +
                                                      quotedName(table.name) + " LIMIT 32");
    QList<QByteArray> shapes;
    while (rows && sqlite3_step(rows.get()) == SQLITE_ROW) {
        QByteArray shape = table.affinities;
        for (int i = 0; i < shape.size(); ++i) {
            if (shape.at(i) != 'B')
                continue;
            const QByteArray kind = liveColumnText(rows.get(), i);
            shape[i] = kind == "integer" || kind == "real" ? 'N' : kind == "text" ? 'T' : 'B';
        }
        shapes.append(shape);
    }
    // An empty table tells nothing more.
    if (shapes.isEmpty())
        shapes.append(table.affinities);
    return shapes;
}

void LiveRecords::forEach(const std::function<void(const Record &)> &visit) const
{
    for (int place = 0; place < m_tables.size(); ++place)
        visitTable(place, visit);
}

// The rows of one table and the entries of its indexes.
void LiveRecords::visitTable(int place, const std::function<void(const Record &)> &visit) const
{
    const Table &table = m_tables.at(place);
    QByteArray list;
    for (const QByteArray &name : table.columns)
        list += (list.isEmpty() ? "" : ", ") + quotedName(name);
    const QByteArray from = " FROM " + quotedName(table.name);
    LiveStatement rows = livePrepared(m_db, "SELECT rowid, " + list + from);
    const bool withRowId = bool(rows);
    if (!rows)
        rows = livePrepared(m_db, "SELECT " + list + from);
    if (!rows)
        return;
    const int first = withRowId ? 1 : 0;
    // Each index's values by their place in the statement (0: the row id).
    QList<QList<int>> indexes;
    for (const QList<int> &index : table.indexes) {
        QList<int> positions;
        for (const int cid : index) {
            const qsizetype at = table.cids.indexOf(cid);
            if (cid == -1 && withRowId)
                positions.append(0);
            else if (at >= 0)
                positions.append(first + int(at));
        }
        if (positions.size() == index.size())
            indexes.append(positions);
    }
    while (sqlite3_step(rows.get()) == SQLITE_ROW) {
        Record record;
        RecordIdentity identity;
        for (int i = 0; i < table.columns.size(); ++i) {
            // The record stores NULL where the row id's alias stands.
            if (withRowId && i == table.rowIdAlias)
                identity.addNull();
            else
                addLiveValue(identity, rows.get(), first + i);
            addLiveText(record, rows.get(), first + i);
        }
        record.key = identity.key();
        record.table = place;
        if (withRowId)
            record.rowId = sqlite3_column_int64(rows.get(), 0);
        for (const QList<int> &key : table.keys)
            record.keys.append(keyTexts(rows.get(), first, key));
        visit(record);
        for (const QList<int> &index : std::as_const(indexes)) {
            Record entry;
            entry.indexEntry = true;
            RecordIdentity entryIdentity;
            for (const int position : index) {
                addLiveValue(entryIdentity, rows.get(), position);
                addLiveText(entry, rows.get(), position);
            }
            entry.key = entryIdentity.key();
            entry.table = place;
            visit(entry);
        }
    }
}
