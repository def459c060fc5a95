#include "DeletedRecordLayouts.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace DeletedRecordLayouts {
namespace {

// Words with letters of every width: ASCII, two-byte Latin and Cyrillic, three-byte CJK, and
// a letter outside the basic plane (a surrogate pair in UTF-16).
const QStringList &layoutWords()
{
    static const QStringList words = {
        QStringLiteral("meet"),    QStringLiteral("tomorrow"), QStringLiteral("harbour"),
        QStringLiteral("café"),    QStringLiteral("Grüße"),    QStringLiteral("naïve"),
        QStringLiteral("привет"),  QStringLiteral("会议"),     QStringLiteral("𝒜lpha"),
        QStringLiteral("station"), QStringLiteral("dinner"),   QStringLiteral("keys"),
        QStringLiteral("doctor"),  QStringLiteral("weekend"),  QStringLiteral("flight"),
        QStringLiteral("invoice"), QStringLiteral("birthday"), QStringLiteral("late"),
    };
    return words;
}

// Words drawn at random, at least atLeast characters of them. A long one is numbered every
// three words, so that no stretch of it repeats another message's.
QString phrase(QRandomGenerator &random, qsizetype atLeast, qint64 numbered = 0)
{
    const QStringList &words = layoutWords();
    QStringList picked;
    qsizetype length = 0;
    while (picked.size() < 3 || length < atLeast) {
        QString word = words.at(int(random.bounded(quint32(words.size()))));
        if (numbered > 0 && picked.size() % 3 == 2)
            word += QStringLiteral(" %1.%2").arg(numbered).arg(picked.size());
        length += word.size() + 1;
        picked.append(word);
    }
    return picked.join(u' ');
}

// One column's value as a row of the simple or the phone's schema binds it.
struct LayoutValue
{
    enum Kind { Null, Integer, Text } kind = Null;
    qint64 integer = 0;
    QString text;
};

LayoutValue layoutInteger(qint64 value)
{
    return {LayoutValue::Integer, value, {}};
}

LayoutValue layoutText(const QString &text)
{
    return {LayoutValue::Text, 0, text};
}

struct LayoutColumn
{
    const char *name;
    LayoutValue value;
};

struct LayoutDbCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};

class LayoutWriter
{
public:
    explicit LayoutWriter(const QString &path)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        m_db.reset(db);
        // The log stays as the owner left it: closing would otherwise fold it into the file.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }

    void exec(const QByteArray &sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db.get(), sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            qWarning("layout statement failed: %s (%s)", message, sql.left(120).constData());
            sqlite3_free(message);
        }
    }

    void insert(qint64 rowId, const QString &guid, const QString &text, qint64 date)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db.get(),
                           "INSERT INTO message(ROWID, guid, text, handle_id, service, date, "
                           "is_from_me) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                           -1, &statement, nullptr);
        const QByteArray guidBytes = guid.toUtf8();
        const QByteArray textBytes = text.toUtf8();
        sqlite3_bind_int64(statement, 1, rowId);
        sqlite3_bind_text(statement, 2, guidBytes.constData(), int(guidBytes.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, textBytes.constData(), int(textBytes.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 4, 1 + rowId % 3);
        sqlite3_bind_text(statement, 5, rowId % 4 ? "iMessage" : "SMS", -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 6, date);
        sqlite3_bind_int64(statement, 7, rowId % 2);
        if (sqlite3_step(statement) != SQLITE_DONE)
            qWarning("layout insert failed: %s", sqlite3_errmsg(m_db.get()));
        sqlite3_finalize(statement);
    }

    // A row of any schema, its columns named.
    void insertColumns(const QList<LayoutColumn> &columns)
    {
        QByteArray names;
        QByteArray places;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            names += (i ? ", " : "") + QByteArray(columns.at(i).name);
            places += (i ? ", ?" : "?") + QByteArray::number(i + 1);
        }
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(
            m_db.get(), ("INSERT INTO message(" + names + ") VALUES (" + places + ")").constData(),
            -1, &statement, nullptr);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const LayoutValue &value = columns.at(i).value;
            if (value.kind == LayoutValue::Integer) {
                sqlite3_bind_int64(statement, int(i + 1), value.integer);
            } else if (value.kind == LayoutValue::Text) {
                const QByteArray bytes = value.text.toUtf8();
                sqlite3_bind_text(statement, int(i + 1), bytes.constData(), int(bytes.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            qWarning("layout insert failed: %s", sqlite3_errmsg(m_db.get()));
        sqlite3_finalize(statement);
    }

    void setService(qint64 rowId, const QString &service)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db.get(), "UPDATE message SET service = ?1 WHERE ROWID = ?2", -1,
                           &statement, nullptr);
        const QByteArray bytes = service.toUtf8();
        sqlite3_bind_text(statement, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, rowId);
        if (sqlite3_step(statement) != SQLITE_DONE)
            qWarning("layout update failed: %s", sqlite3_errmsg(m_db.get()));
        sqlite3_finalize(statement);
    }

    void remove(qint64 rowId)
    {
        exec("DELETE FROM message WHERE ROWID = " + QByteArray::number(rowId));
    }

    void update(qint64 rowId, const QString &text, qint64 date)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db.get(), "UPDATE message SET text = ?1, date = ?2 WHERE ROWID = ?3",
                           -1, &statement, nullptr);
        const QByteArray textBytes = text.toUtf8();
        sqlite3_bind_text(statement, 1, textBytes.constData(), int(textBytes.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, date);
        sqlite3_bind_int64(statement, 3, rowId);
        if (sqlite3_step(statement) != SQLITE_DONE)
            qWarning("layout update failed: %s", sqlite3_errmsg(m_db.get()));
        sqlite3_finalize(statement);
    }

private:
    std::unique_ptr<sqlite3, LayoutDbCloser> m_db;
};

QByteArray encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Utf16le:
        return "UTF-16le";
    case Encoding::Utf16be:
        return "UTF-16be";
    }
    return "UTF-8";
}

QByteArray encoded(const QString &text, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        if (encoding == Encoding::Utf16le)
            bytes.append(low).append(high);
        else
            bytes.append(high).append(low);
    }
    return bytes;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int layoutVarintLength(quint64 value)
{
    int length = 1;
    while (length < 9 && value >= (quint64(1) << (7 * length)))
        ++length;
    return length;
}

// Where a message's record lies: its payload's length and where the text starts in it, as the
// insert lays it out.
struct LayoutRecord
{
    qint64 payload = 0;
    qint64 textAt = 0;
};

LayoutRecord layoutRecord(qint64 rowId, const QByteArray &guid, const QByteArray &text,
                          const QByteArray &service)
{
    const bool handleIsOne = 1 + rowId % 3 == 1;
    const QList<quint64> types = {0,
                                  quint64(13 + 2 * guid.size()),
                                  quint64(13 + 2 * text.size()),
                                  handleIsOne ? 9u : 1u,
                                  quint64(13 + 2 * service.size()),
                                  4,
                                  rowId % 2 ? 9u : 8u};
    qint64 header = 0;
    for (const quint64 type : types)
        header += layoutVarintLength(type);
    header += layoutVarintLength(quint64(header + 1));
    const qint64 body = guid.size() + text.size() + (handleIsOne ? 0 : 1) + service.size() + 4;
    return {header + body, header + guid.size()};
}

// A record's body holds the guid right before the text. Where both lie whole in the bytes,
// the record can be read; where they don't, the database overwrote it. A long message goes on
// to overflow pages, each starting with the next one's number: the text at each such start
// must still be there (a page that became a free-list trunk, or was used again, has lost it).
bool stillThere(const QByteArray &bytes, const QByteArray &guid, const QByteArray &text,
                const LayoutRecord &record, qint64 usable)
{
    const qint64 maxLocal = usable - 35;
    if (record.payload <= maxLocal)
        return bytes.contains(guid + text);
    const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
    qint64 local = minLocal + (record.payload - minLocal) % (usable - 4);
    if (local > maxLocal)
        local = minLocal;
    if (!bytes.contains(guid + text.left(local - record.textAt)))
        return false;
    for (qint64 start = local; start < record.textAt + text.size(); start += usable - 4) {
        const qint64 at = start - record.textAt;
        if (at >= 0 && !bytes.contains(text.mid(at, 48)))
            return false;
    }
    return true;
}

QByteArray layoutVarint(quint64 value)
{
    // Big-endian groups of seven bits, each but the last with its high bit set (values here
    // stay well below the nine-byte form).
    QByteArray bytes;
    bytes.prepend(char(value & 0x7F));
    for (value >>= 7; value > 0; value >>= 7)
        bytes.prepend(char(0x80 | (value & 0x7F)));
    return bytes;
}

// A message's record exactly as SQLite writes it: the header (its length, then the serial
// types of ROWID (NULL, the row id's alias), guid, text, handle_id, service, date and
// is_from_me), then the body.
QByteArray layoutPayload(qint64 rowId, const QByteArray &guid, const QByteArray &text,
                         const QByteArray &service, qint64 date)
{
    const qint64 handle = 1 + rowId % 3;
    const QList<quint64> types = {0,
                                  quint64(13 + 2 * guid.size()),
                                  quint64(13 + 2 * text.size()),
                                  handle == 1 ? 9u : 1u,
                                  quint64(13 + 2 * service.size()),
                                  4,
                                  rowId % 2 ? 9u : 8u};
    QByteArray header;
    for (const quint64 type : types)
        header += layoutVarint(type);
    header.prepend(layoutVarint(quint64(header.size() + 1)));
    QByteArray body = guid + text;
    if (handle != 1)
        body += char(handle);
    body += service;
    for (int shift = 24; shift >= 0; shift -= 8)
        body += char((date >> shift) & 0xFF);
    return header + body;
}

// Whether a deleted message's record lies whole in the bytes: its cell on its page but for
// the first four bytes (SQLite writes a freeblock's header over them when it frees the cell),
// and of a long one each piece of the payload its overflow pages held. A record whose bytes
// a later write took, in part or whole, can't be read whole by anyone.
bool recordThere(const QByteArray &bytes, qint64 rowId, const QByteArray &payload, qint64 usable)
{
    const qint64 total = payload.size();
    const qint64 maxLocal = usable - 35;
    const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
    qint64 local = total;
    if (total > maxLocal) {
        local = minLocal + (total - minLocal) % (usable - 4);
        if (local > maxLocal)
            local = minLocal;
    }
    const qint64 lengths =
        layoutVarint(quint64(total)).size() + layoutVarint(quint64(rowId)).size();
    const qint64 lost = std::max<qint64>(0, 4 - lengths);
    if (!bytes.contains(payload.mid(lost, local - lost)))
        return false;
    for (qint64 at = local; at < total; at += usable - 4) {
        if (!bytes.contains(payload.mid(at, usable - 4)))
            return false;
    }
    return true;
}

// The columns of a message row in the simple or the phone's schema, in table order (the row
// id's alias first), and the texts a reader gives of its record.
QList<LayoutColumn> schemaColumns(Schema schema, qint64 rowId, const QString &guid,
                                  const QString &text, const QString &service, qint64 date)
{
    const LayoutValue handle = layoutInteger(1 + rowId % 3);
    const LayoutValue fromMe = layoutInteger(rowId % 2);
    if (schema == Schema::Simple)
        return {{"ROWID", layoutInteger(rowId)}, {"text", layoutText(text)},
                {"handle_id", handle},           {"service", layoutText(service)},
                {"date", layoutInteger(date)},   {"is_from_me", fromMe}};
    const bool byPhone = rowId % 3 == 0;
    return {{"ROWID", layoutInteger(rowId)},
            {"guid", layoutText(guid)},
            {"text", layoutText(text)},
            {"replace", layoutInteger(0)},
            {"service_center", {}},
            {"handle_id", handle},
            {"subject", {}},
            {"country", {}},
            {"attributedBody", {}},
            {"version", layoutInteger(10)},
            {"type", layoutInteger(0)},
            {"service", layoutText(service)},
            {"account", layoutText(byPhone ? QStringLiteral("P:+4915112345678")
                                           : QStringLiteral("E:anna@example.com"))},
            {"account_guid",
             layoutText(byPhone ? QStringLiteral("5B0A6C41-2F0E-4E55-9D7A-0C3E8A1F2B64")
                                : QStringLiteral("A3C9E2D7-7B14-4F8E-B0D2-91E5C6A47F03"))},
            {"error", layoutInteger(0)},
            {"date", layoutInteger(date * 1000000000LL)},
            {"date_read", layoutInteger(rowId % 2 ? 0 : (date + 5) * 1000000000LL)},
            {"date_delivered", layoutInteger((date + 2) * 1000000000LL)},
            {"is_delivered", layoutInteger(1)},
            {"is_finished", layoutInteger(1)},
            {"is_from_me", fromMe}};
}

QStringList schemaTexts(const QList<LayoutColumn> &columns)
{
    QStringList texts;
    for (const LayoutColumn &column : columns) {
        if (column.value.kind == LayoutValue::Text && !column.value.text.isEmpty())
            texts.append(column.value.text);
    }
    return texts;
}

// The record SQLite writes for a row of columns: the header (its length, then each value's
// serial type, NULL for the row id's alias), then the body, texts in the database's encoding.
QByteArray schemaPayload(const QList<LayoutColumn> &columns, Encoding encoding)
{
    QByteArray header;
    QByteArray body;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const LayoutValue &value = columns.at(i).value;
        if (i == 0 || value.kind == LayoutValue::Null) {
            header += layoutVarint(0);
        } else if (value.kind == LayoutValue::Text) {
            const QByteArray bytes = encoded(value.text, encoding);
            header += layoutVarint(quint64(13 + 2 * bytes.size()));
            body += bytes;
        } else if (value.integer == 0 || value.integer == 1) {
            header += layoutVarint(value.integer == 0 ? 8 : 9);
        } else {
            const qint64 v = value.integer;
            const auto fits = [v](int bits) {
                return v >= -(qint64(1) << (bits - 1)) && v < (qint64(1) << (bits - 1));
            };
            const int type = fits(8)    ? 1
                             : fits(16) ? 2
                             : fits(24) ? 3
                             : fits(32) ? 4
                             : fits(48) ? 5
                                        : 6;
            const int size = type == 5 ? 6 : type == 6 ? 8 : type;
            header += layoutVarint(quint64(type));
            for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
                body += char((v >> shift) & 0xFF);
        }
    }
    header.prepend(layoutVarint(quint64(header.size() + 1)));
    return header + body;
}

QByteArray schemaSql(Schema schema)
{
    if (schema == Schema::Simple)
        return "CREATE TABLE message(ROWID INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT, "
               "handle_id INTEGER DEFAULT 0, service TEXT, date INTEGER, is_from_me INTEGER "
               "DEFAULT 0);";
    return "CREATE TABLE message(ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT "
           "NULL, text TEXT, replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER "
           "DEFAULT 0, subject TEXT, country TEXT, attributedBody BLOB, version INTEGER DEFAULT "
           "0, type INTEGER DEFAULT 0, service TEXT, account TEXT, account_guid TEXT, error "
           "INTEGER DEFAULT 0, date INTEGER, date_read INTEGER, date_delivered INTEGER, "
           "is_delivered INTEGER DEFAULT 0, is_finished INTEGER DEFAULT 0, is_from_me INTEGER "
           "DEFAULT 0);";
}

Layout layout(const char *name, const std::function<void(Layout &)> &shape)
{
    Layout made;
    made.name = QString::fromLatin1(name);
    shape(made);
    return made;
}

} // namespace

QList<Layout> layouts()
{
    using E = Encoding;
    using J = Journal;
    using D = Deletion;
    return {
        layout("utf-8, 4096, deleted beside live ones", [](Layout &) {}),
        layout("utf-16le, 4096, deleted beside live ones",
               [](Layout &l) { l.encoding = E::Utf16le; }),
        layout("utf-16be, 1024, deleted beside live ones, shuffled",
               [](Layout &l) {
                   l.encoding = E::Utf16be;
                   l.pageSize = 1024;
                   l.shuffled = true;
               }),
        layout("utf-8, 512, long messages beside live ones",
               [](Layout &l) {
                   l.pageSize = 512;
                   l.longTexts = true;
                   l.rows = 140;
               }),
        layout("utf-16le, 2048, long messages, a range freed",
               [](Layout &l) {
                   l.encoding = E::Utf16le;
                   l.pageSize = 2048;
                   l.longTexts = true;
                   l.deletion = D::Range;
                   l.rows = 120;
               }),
        layout("utf-8, 65536, long messages beside live ones",
               [](Layout &l) {
                   l.pageSize = 65536;
                   l.longTexts = true;
                   l.rows = 24;
               }),
        layout("utf-8, 4096, log never checkpointed", [](Layout &l) { l.journal = J::Log; }),
        layout("utf-8, 4096, deletions only in the log",
               [](Layout &l) { l.journal = J::LogAfterCheckpoint; }),
        layout("utf-16be, 8192, deletions only in a log kept apart",
               [](Layout &l) {
                   l.encoding = E::Utf16be;
                   l.pageSize = 8192;
                   l.journal = J::LogAfterCheckpoint;
                   l.logApart = true;
               }),
        layout("utf-8, 8192, incremental vacuum, a range freed",
               [](Layout &l) {
                   l.pageSize = 8192;
                   l.vacuum = AutoVacuum::Incremental;
                   l.deletion = D::Range;
                   l.rows = 400;
               }),
        layout("utf-8, 4096, seven texts over and over",
               [](Layout &l) {
                   l.duplicates = true;
                   l.rows = 200;
               }),
        layout("utf-16le, 4096, seven texts, log never checkpointed, shuffled",
               [](Layout &l) {
                   l.encoding = E::Utf16le;
                   l.duplicates = true;
                   l.journal = J::Log;
                   l.shuffled = true;
                   l.rows = 200;
               }),
        layout("utf-8, 4096, nothing deleted, log never checkpointed",
               [](Layout &l) {
                   l.deletion = D::None;
                   l.journal = J::Log;
               }),
        layout("utf-8, 1024, nothing deleted, shuffled",
               [](Layout &l) {
                   l.pageSize = 1024;
                   l.deletion = D::None;
                   l.shuffled = true;
                   l.rows = 500;
               }),
        layout("utf-8, 16384, the table emptied",
               [](Layout &l) {
                   l.pageSize = 16384;
                   l.deletion = D::Everything;
               }),
        layout("utf-8, 32768, incremental vacuum, long messages, log never checkpointed",
               [](Layout &l) {
                   l.pageSize = 32768;
                   l.vacuum = AutoVacuum::Incremental;
                   l.longTexts = true;
                   l.journal = J::Log;
                   l.rows = 40;
               }),
        layout("utf-16be, 512, shuffled, a range freed",
               [](Layout &l) {
                   l.encoding = E::Utf16be;
                   l.pageSize = 512;
                   l.shuffled = true;
                   l.deletion = D::Range;
               }),
    };
}

QList<Layout> recordLayouts()
{
    using D = Deletion;
    using V = AutoVacuum;
    QList<Layout> made;
    // Each page size with deletions of three patterns, long rows on overflow pages with two
    // of them, each auto_vacuum mode and rows rewritten in place; one of each three in UTF-16.
    const QList<D> patterns = {D::First, D::Runs, D::Last, D::Range, D::BesideLive, D::Runs};
    int turn = 0;
    for (const int pageSize : {512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}) {
        for (int variant = 0; variant < 3; ++variant, ++turn) {
            Layout layout;
            layout.pageSize = pageSize;
            layout.deletion = patterns.at(turn % patterns.size());
            layout.vacuum = variant == 0 ? V::None : variant == 1 ? V::Full : V::Incremental;
            layout.longTexts = variant != 1 || pageSize >= 16384;
            layout.rewritten = true;
            layout.encoding = turn % 3 == 2 ? Encoding::Utf16le : Encoding::Utf8;
            layout.shuffled = variant == 2;
            // Large pages hold many rows each: fewer rows keep the files small.
            layout.rows = pageSize >= 16384 ? 90 : 160;
            static const char *const patternNames[] = {
                "nothing deleted",   "deleted beside live ones", "a range deleted",
                "the table emptied", "the first fifth deleted",  "the last fifth deleted",
                "runs deleted"};
            layout.name =
                QStringLiteral("%1, %2, auto_vacuum %3%4%5, rows rewritten")
                    .arg(pageSize)
                    .arg(QLatin1StringView(patternNames[int(layout.deletion)]))
                    .arg(QLatin1StringView(variant == 0   ? "none"
                                           : variant == 1 ? "full"
                                                          : "incremental"))
                    .arg(QLatin1StringView(layout.longTexts ? ", long rows" : ""))
                    .arg(QLatin1StringView(layout.encoding == Encoding::Utf8 ? "" : ", utf-16le"));
            made.append(layout);
        }
    }
    // Other draws, each by its page size's place, the layout's among that size's three and
    // the seed's suffix.
    const struct
    {
        int size;
        int variant;
        const char *suffix;
    } drawnAgain[] = {{0, 2, " s7"}, {3, 2, " s8"}, {5, 0, " s8"},
                      {6, 2, " s9"}, {7, 2, " s7"}, {0, 2, " s10"}};
    for (const auto &again : drawnAgain) {
        Layout layout = made.at(again.size * 3 + again.variant);
        layout.seed = layout.name + QLatin1StringView(again.suffix);
        layout.name +=
            QStringLiteral(", drawn again (%1)").arg(QLatin1StringView(again.suffix).trimmed());
        made.append(layout);
    }
    // Rows whose service alone was rewritten, in each schema, at several page sizes and in
    // each encoding: the old copies SQLite left are earlier versions of live rows.
    const struct
    {
        Schema schema;
        int pageSize;
        Encoding encoding;
        D deletion;
        bool longTexts;
    } switched[] = {
        {Schema::Message, 512, Encoding::Utf8, D::BesideLive, false},
        {Schema::Message, 4096, Encoding::Utf16le, D::Runs, false},
        {Schema::Message, 65536, Encoding::Utf8, D::BesideLive, true},
        {Schema::Simple, 1024, Encoding::Utf16be, D::BesideLive, false},
        {Schema::Simple, 4096, Encoding::Utf8, D::Runs, true},
        {Schema::Simple, 32768, Encoding::Utf16le, D::BesideLive, false},
        {Schema::Phone, 512, Encoding::Utf16le, D::Runs, false},
        {Schema::Phone, 4096, Encoding::Utf8, D::BesideLive, false},
        {Schema::Phone, 8192, Encoding::Utf16be, D::BesideLive, true},
        {Schema::Phone, 65536, Encoding::Utf8, D::Runs, false},
    };
    for (const auto &draw : switched) {
        Layout layout;
        layout.schema = draw.schema;
        layout.pageSize = draw.pageSize;
        layout.encoding = draw.encoding;
        layout.deletion = draw.deletion;
        layout.longTexts = draw.longTexts;
        layout.serviceRewritten = true;
        layout.rows = draw.pageSize >= 16384 ? 120 : 160;
        layout.name =
            QStringLiteral("%1, %2 schema, %3, service rewritten%4, %5")
                .arg(draw.pageSize)
                .arg(QLatin1StringView(draw.schema == Schema::Message  ? "message"
                                       : draw.schema == Schema::Simple ? "simple"
                                                                       : "phone's"))
                .arg(QLatin1StringView(draw.deletion == D::Runs ? "runs deleted"
                                                                : "deleted beside live ones"))
                .arg(QLatin1StringView(draw.longTexts ? ", long rows" : ""))
                .arg(QLatin1StringView(draw.encoding == Encoding::Utf8      ? "utf-8"
                                       : draw.encoding == Encoding::Utf16le ? "utf-16le"
                                                                            : "utf-16be"));
        made.append(layout);
    }
    return made;
}

Database make(const Layout &layout, const QString &folder)
{
    QString stem = layout.name;
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    Database made;
    made.path = QDir(folder).filePath(stem + QStringLiteral(".db"));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(made.path + suffix);

    QRandomGenerator random(quint32(qHash(layout.seed.isEmpty() ? layout.name : layout.seed)));
    QStringList sevenTexts;
    for (int i = 0; i < 7; ++i)
        sevenTexts.append(phrase(random, 12));

    QList<qint64> order;
    for (qint64 rowId = 1; rowId <= layout.rows; ++rowId)
        order.append(rowId);
    if (layout.shuffled)
        std::shuffle(order.begin(), order.end(), random);
    QHash<qint64, QString> texts;
    QHash<qint64, QString> guids;
    for (const qint64 rowId : std::as_const(order)) {
        QString text;
        if (layout.duplicates)
            text = sevenTexts.at(int(random.bounded(7u)));
        else if (layout.longTexts && rowId % 2 == 0)
            text = phrase(random, layout.pageSize + random.bounded(layout.pageSize * 2), rowId);
        else
            text = phrase(random, 20) + u' ' + QString::number(rowId);
        texts.insert(rowId, text);
        guids.insert(rowId, QStringLiteral("%1-4A1B-4C2D-8E3F-%2")
                                .arg(rowId * 7919, 8, 16, QLatin1Char('0'))
                                .arg(rowId * 104729, 12, 16, QLatin1Char('0'))
                                .toUpper());
    }

    const QHash<qint64, QString> insertedTexts = texts;
    QList<qint64> deleted;
    switch (layout.deletion) {
    case Deletion::None:
        break;
    case Deletion::BesideLive:
        for (qint64 rowId = 1; rowId <= layout.rows; ++rowId) {
            if (random.bounded(5u) < 2)
                deleted.append(rowId);
        }
        std::shuffle(deleted.begin(), deleted.end(), random);
        break;
    case Deletion::Range:
        for (qint64 rowId = layout.rows / 4; rowId < layout.rows * 3 / 4; ++rowId)
            deleted.append(rowId);
        break;
    case Deletion::Everything:
        for (qint64 rowId = 1; rowId <= layout.rows; ++rowId)
            deleted.append(rowId);
        break;
    case Deletion::First:
        for (qint64 rowId = 1; rowId <= layout.rows / 5; ++rowId)
            deleted.append(rowId);
        break;
    case Deletion::Last:
        for (qint64 rowId = layout.rows - layout.rows / 5 + 1; rowId <= layout.rows; ++rowId)
            deleted.append(rowId);
        break;
    case Deletion::Runs:
        for (qint64 rowId = 1; rowId <= layout.rows; ++rowId) {
            if ((rowId / 7) % 3 == 0)
                deleted.append(rowId);
        }
        std::shuffle(deleted.begin(), deleted.end(), random);
        break;
    }

    // Rows rewritten before the deletions, each in one of four ways; the versions they
    // replaced whose texts differ from the row's now.
    QHash<qint64, qint64> dates;
    for (qint64 rowId = 1; rowId <= layout.rows; ++rowId)
        dates.insert(rowId, 700000000 + rowId * 37);
    struct Rewrite
    {
        qint64 rowId;
        QString text; // the text to write
        qint64 date;
    };
    QList<Rewrite> rewrites;
    if (layout.rewritten) {
        for (qint64 rowId = 3; rowId <= layout.rows; rowId += 10) {
            const QString before = texts.value(rowId);
            QString after = before;
            switch (rowId % 4) {
            case 0: // made longer
                after = before + QStringLiteral(" edited ") + phrase(random, 12);
                break;
            case 1: // made shorter
                after = before.left(std::max<qsizetype>(6, before.size() / 2)) +
                        QStringLiteral(" (cut %1)").arg(rowId);
                break;
            case 2: // only its date
                break;
            default: // changed, then changed back
                rewrites.append(
                    {rowId, before + QStringLiteral(" for a while"), dates.value(rowId)});
                made.olderRows.append(
                    Row{rowId,
                        {guids.value(rowId), before + QStringLiteral(" for a while"),
                         QLatin1StringView(rowId % 4 ? "iMessage" : "SMS")}});
                break;
            }
            if (after != before)
                made.olderRows.append(Row{rowId,
                                          {guids.value(rowId), before,
                                           QLatin1StringView(rowId % 4 ? "iMessage" : "SMS")}});
            texts.insert(rowId, after);
            dates.insert(rowId, dates.value(rowId) + (rowId % 4 == 2 ? 1 : 0));
            rewrites.append({rowId, after, dates.value(rowId)});
        }
    }

    // Each row's service now: iMessage, but SMS for every fourth.
    QHash<qint64, QString> services;
    for (qint64 rowId = 1; rowId <= layout.rows; ++rowId)
        services.insert(rowId, QLatin1StringView(rowId % 4 ? "iMessage" : "SMS"));
    QList<qint64> deletedSorted = deleted;
    std::sort(deletedSorted.begin(), deletedSorted.end());

    {
        LayoutWriter writer(made.path);
        writer.exec(
            "PRAGMA secure_delete=OFF; PRAGMA page_size=" + QByteArray::number(layout.pageSize) +
            "; PRAGMA encoding='" + encodingName(layout.encoding) + "';");
        if (layout.vacuum == AutoVacuum::Incremental)
            writer.exec("PRAGMA auto_vacuum=INCREMENTAL;");
        else if (layout.vacuum == AutoVacuum::Full)
            writer.exec("PRAGMA auto_vacuum=FULL;");
        if (layout.journal != Journal::Rollback)
            writer.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
        const QByteArray messageTable =
            layout.schema == Schema::Message
                ? QByteArray("CREATE TABLE message(ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid "
                             "TEXT UNIQUE NOT NULL, text TEXT, handle_id INTEGER DEFAULT 0, "
                             "service TEXT, date INTEGER, is_from_me INTEGER DEFAULT 0);")
                : schemaSql(layout.schema);
        writer.exec("CREATE TABLE handle(ROWID INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT);"
                    "INSERT INTO handle(id) VALUES ('+4915112345678'), ('anna@example.com');" +
                    messageTable + "CREATE INDEX message_idx_date ON message(date);");
        writer.exec("BEGIN;");
        for (const qint64 rowId : std::as_const(order)) {
            if (layout.schema == Schema::Message)
                writer.insert(rowId, guids.value(rowId), insertedTexts.value(rowId),
                              700000000 + rowId * 37);
            else
                writer.insertColumns(schemaColumns(layout.schema, rowId, guids.value(rowId),
                                                   insertedTexts.value(rowId),
                                                   services.value(rowId), 700000000 + rowId * 37));
        }
        writer.exec("COMMIT;");
        if (layout.journal == Journal::LogAfterCheckpoint)
            writer.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        if (!rewrites.isEmpty()) {
            writer.exec("BEGIN;");
            for (const Rewrite &rewrite : std::as_const(rewrites))
                writer.update(rewrite.rowId, rewrite.text, rewrite.date);
            writer.exec("COMMIT;");
        }
        if (layout.serviceRewritten) {
            writer.exec("BEGIN;");
            for (qint64 rowId = 1; rowId <= layout.rows; rowId += 3) {
                if (std::binary_search(deletedSorted.cbegin(), deletedSorted.cend(), rowId))
                    continue;
                const QString after = services.value(rowId) == u"SMS" ? QStringLiteral("iMessage")
                                                                      : QStringLiteral("SMS");
                writer.setService(rowId, after);
                // The record before is an earlier version of the row, its texts now other.
                const QList<LayoutColumn> before =
                    schemaColumns(layout.schema, rowId, guids.value(rowId), texts.value(rowId),
                                  services.value(rowId), dates.value(rowId));
                made.olderRows.append(
                    Row{rowId, layout.schema == Schema::Message
                                   ? QStringList{guids.value(rowId), texts.value(rowId),
                                                 services.value(rowId)}
                                   : schemaTexts(before)});
                services.insert(rowId, after);
            }
            writer.exec("COMMIT;");
        }
        if (layout.deletion == Deletion::Everything) {
            writer.exec("DELETE FROM message;");
        } else {
            writer.exec("BEGIN;");
            for (const qint64 rowId : std::as_const(deleted))
                writer.remove(rowId);
            writer.exec("COMMIT;");
        }
    }
    QFile::remove(made.path + QStringLiteral("-shm"));
    if (layout.logApart) {
        const QString apart = QDir(folder).filePath(stem + QStringLiteral(".stored-log"));
        QFile::remove(apart);
        QFile::rename(made.path + QStringLiteral("-wal"), apart);
        made.log = apart;
    }

    const QByteArray bytes =
        fileBytes(made.path) + fileBytes(made.log.value_or(made.path + QStringLiteral("-wal")));
    const QSet<qint64> gone(deleted.cbegin(), deleted.cend());
    made.keyed = layout.schema != Schema::Simple;
    for (const Row &row : std::as_const(made.olderRows))
        made.olderOfLive.append(!gone.contains(row.rowId));
    made.liveRows = {Row{1, {QStringLiteral("+4915112345678")}},
                     Row{2, {QStringLiteral("anna@example.com")}}};
    for (qint64 rowId = 1; rowId <= layout.rows; ++rowId) {
        const QString &text = texts.value(rowId);
        const QString serviceName = services.value(rowId);
        const QList<LayoutColumn> columns = schemaColumns(layout.schema, rowId, guids.value(rowId),
                                                          text, serviceName, dates.value(rowId));
        const Row row{rowId, layout.schema == Schema::Message
                                 ? QStringList{guids.value(rowId), text, serviceName}
                                 : schemaTexts(columns)};
        if (!gone.contains(rowId)) {
            made.live.append(text);
            made.liveRows.append(row);
            continue;
        }
        made.deleted.append(text);
        made.deletedRows.append(row);
        if (layout.schema != Schema::Message) {
            const bool whole =
                recordThere(bytes, rowId, schemaPayload(columns, layout.encoding), layout.pageSize);
            if (whole)
                made.recoverable.append(text);
            made.recoverableRows.append(whole);
            continue;
        }
        const QByteArray guid = encoded(guids.value(rowId), layout.encoding);
        const QByteArray body = encoded(text, layout.encoding);
        const QByteArray service = encoded(serviceName, layout.encoding);
        if (stillThere(bytes, guid, body, layoutRecord(rowId, guid, body, service),
                       layout.pageSize))
            made.recoverable.append(text);
        // A row whose date alone was rewritten left its older record too: the same fields,
        // and as good a trace of the deletion.
        const qint64 date = dates.value(rowId);
        bool whole = recordThere(bytes, rowId, layoutPayload(rowId, guid, body, service, date),
                                 layout.pageSize);
        if (!whole && layout.rewritten && rowId % 10 == 3 && rowId % 4 == 2)
            whole = recordThere(bytes, rowId, layoutPayload(rowId, guid, body, service, date - 1),
                                layout.pageSize);
        made.recoverableRows.append(whole);
    }
    return made;
}

Score score(const Database &database, const QStringList &traces)
{
    Score result;
    result.deleted = database.deleted.size();
    result.recoverable = database.recoverable.size();
    QHash<QString, int> unmatched;
    for (const QString &text : database.deleted)
        ++unmatched[text];
    QHash<QString, int> findable;
    for (const QString &text : database.recoverable)
        ++findable[text];
    QStringList lost = database.deleted;
    for (const QString &text : database.recoverable)
        lost.removeOne(text);
    const QSet<QString> live(database.live.cbegin(), database.live.cend());
    for (const QString &trace : traces) {
        int &left = unmatched[trace];
        if (left > 0) {
            --left;
            ++result.recovered;
            continue;
        }
        // What is left of a deletion the database partly overwrote (a long message whose
        // overflow pages were reused) is that deletion's one trace, cut.
        const auto cutOf = [&trace](const QString &text) {
            return text.size() > trace.size() && text.startsWith(trace);
        };
        if (std::any_of(lost.cbegin(), lost.cend(), cutOf)) {
            ++result.partial;
            continue;
        }
        ++result.falseTraces;
        if (live.contains(trace))
            ++result.live;
        if (result.examples.size() < 5)
            result.examples.append(trace.left(80));
    }
    // Each text's deletions still in the file, less those found (texts may repeat).
    for (auto it = findable.cbegin(); it != findable.cend(); ++it) {
        int all = 0;
        for (const QString &text : database.deleted)
            all += text == it.key() ? 1 : 0;
        const int found = all - unmatched.value(it.key());
        result.missed += std::max(0, it.value() - found);
        if (it.value() > found && result.missedExamples.size() < 5)
            result.missedExamples.append(it.key().left(80));
    }
    return result;
}

} // namespace DeletedRecordLayouts

namespace DeletedRecordLayouts {

namespace {

// Whether texts are the start of a row's: its first fields whole, the last perhaps cut.
bool startOf(const QStringList &texts, const QStringList &row)
{
    if (texts.isEmpty() || texts.size() > row.size())
        return false;
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        if (texts.at(i) != row.at(i))
            return false;
    }
    return row.at(texts.size() - 1).startsWith(texts.last());
}

bool sameRow(const std::optional<qint64> &rowId, const Row &row)
{
    return !rowId || *rowId == row.rowId;
}

} // namespace

PieceScore scorePieces(const Database &database, const QList<QStringList> &pieces,
                       const QList<QList<qint64>> &rowIds, const QList<bool> &partial,
                       const QList<bool> &mayBeEarlier)
{
    PieceScore result;
    // The rows a piece may be: a deleted row, an earlier version of one, and of a table
    // without a key an earlier version of a live row that lost its row id, which nothing can
    // tell from a deletion.
    QList<const Row *> traces;
    QList<const Row *> olderOfLive;
    for (const Row &row : database.deletedRows)
        traces.append(&row);
    for (qsizetype i = 0; i < database.olderRows.size(); ++i) {
        if (!database.olderOfLive.value(i))
            traces.append(&database.olderRows.at(i));
        else
            olderOfLive.append(&database.olderRows.at(i));
    }
    // A message's guid (its first text where the table has one) is the row's key: a piece
    // that holds a live row's is that row.
    QSet<QString> liveGuids;
    if (database.keyed) {
        for (const Row &row : database.liveRows)
            liveGuids.insert(row.texts.value(0));
    }
    // The rows already given whole: texts may repeat under other row ids, so a piece without
    // one is the first row of its texts not yet given.
    QSet<const Row *> found;
    const auto wrong = [&result](const char *kind, const QStringList &piece) {
        if (result.examples.size() < 6)
            result.examples.append(QStringLiteral("%1: %2").arg(
                QLatin1StringView(kind), piece.join(QStringLiteral(" | ")).left(100)));
    };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QStringList &piece = pieces.at(i);
        const std::optional<qint64> rowId =
            rowIds.value(i).isEmpty() ? std::nullopt : std::optional(rowIds.value(i).first());
        const bool marked = partial.value(i);
        const Row *whole = nullptr;
        const Row *start = nullptr;
        for (const Row *row : std::as_const(traces)) {
            if (!sameRow(rowId, *row))
                continue;
            if (!whole && row->texts == piece && !found.contains(row))
                whole = row;
            if (!start && startOf(piece, row->texts))
                start = row;
        }
        if (!whole) {
            for (const Row *row : std::as_const(traces)) {
                if (sameRow(rowId, *row) && row->texts == piece) {
                    whole = row;
                    break;
                }
            }
        }
        if (whole && !marked) {
            if (found.contains(whole) && rowId) {
                ++result.twice;
                wrong("twice", piece);
                continue;
            }
            found.insert(whole);
            ++result.whole;
            continue;
        }
        if ((whole || start) && marked) {
            ++result.partial;
            continue;
        }
        // An earlier version of a live row of a table without a key, its row id lost: given
        // as a deletion, and said to be perhaps none.
        const bool unkeyedEarlier =
            !database.keyed && !rowId &&
            std::any_of(olderOfLive.cbegin(), olderOfLive.cend(),
                        [&](const Row *row) { return startOf(piece, row->texts); });
        if (unkeyedEarlier && mayBeEarlier.value(i)) {
            ++result.mayBeEarlier;
            continue;
        }
        const bool live =
            std::any_of(
                database.liveRows.cbegin(), database.liveRows.cend(),
                [&](const Row &row) { return sameRow(rowId, row) && startOf(piece, row.texts); }) ||
            (database.keyed && !piece.isEmpty() && liveGuids.contains(piece.first())) ||
            unkeyedEarlier;
        if (live) {
            ++result.live;
            wrong("live", piece);
        } else if (start) {
            ++result.unmarked;
            wrong("cut, unmarked", piece);
        } else {
            ++result.foreign;
            wrong("no one record's", piece);
        }
    }
    for (qsizetype i = 0; i < database.deletedRows.size(); ++i) {
        if (!database.recoverableRows.value(i))
            continue;
        ++result.recoverable;
        const Row &row = database.deletedRows.at(i);
        if (found.contains(&row))
            continue;
        ++result.missed;
        if (result.missedExamples.size() < 6)
            result.missedExamples.append(
                QStringLiteral("%1: %2").arg(row.rowId).arg(row.texts.value(1).left(40)));
    }
    return result;
}

} // namespace DeletedRecordLayouts
