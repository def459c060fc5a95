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

    void remove(qint64 rowId)
    {
        exec("DELETE FROM message WHERE ROWID = " + QByteArray::number(rowId));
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
                   l.incrementalVacuum = true;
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
                   l.incrementalVacuum = true;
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

Database make(const Layout &layout, const QString &folder)
{
    QString stem = layout.name;
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    Database made;
    made.path = QDir(folder).filePath(stem + QStringLiteral(".db"));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(made.path + suffix);

    QRandomGenerator random(quint32(qHash(layout.name)));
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
    }

    {
        LayoutWriter writer(made.path);
        writer.exec(
            "PRAGMA secure_delete=OFF; PRAGMA page_size=" + QByteArray::number(layout.pageSize) +
            "; PRAGMA encoding='" + encodingName(layout.encoding) + "';");
        if (layout.incrementalVacuum)
            writer.exec("PRAGMA auto_vacuum=INCREMENTAL;");
        if (layout.journal != Journal::Rollback)
            writer.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
        writer.exec("CREATE TABLE handle(ROWID INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT);"
                    "INSERT INTO handle(id) VALUES ('+4915112345678'), ('anna@example.com');"
                    "CREATE TABLE message(ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT "
                    "UNIQUE NOT NULL, text TEXT, handle_id INTEGER DEFAULT 0, service TEXT, "
                    "date INTEGER, is_from_me INTEGER DEFAULT 0);"
                    "CREATE INDEX message_idx_date ON message(date);");
        writer.exec("BEGIN;");
        for (const qint64 rowId : std::as_const(order))
            writer.insert(rowId, guids.value(rowId), texts.value(rowId), 700000000 + rowId * 37);
        writer.exec("COMMIT;");
        if (layout.journal == Journal::LogAfterCheckpoint)
            writer.exec("PRAGMA wal_checkpoint(TRUNCATE);");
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
    for (qint64 rowId = 1; rowId <= layout.rows; ++rowId) {
        const QString &text = texts.value(rowId);
        if (!gone.contains(rowId)) {
            made.live.append(text);
            continue;
        }
        made.deleted.append(text);
        const QByteArray guid = encoded(guids.value(rowId), layout.encoding);
        const QByteArray body = encoded(text, layout.encoding);
        const QByteArray service =
            encoded(QLatin1StringView(rowId % 4 ? "iMessage" : "SMS"), layout.encoding);
        if (stillThere(bytes, guid, body, layoutRecord(rowId, guid, body, service),
                       layout.pageSize))
            made.recoverable.append(text);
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
