#include "MessageContacts.h"

#include "SQLite.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace MessageContacts {

namespace {

QString contactColumnText(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// White space at both ends (tabs and space separators), line breaks kept.
QString trimmedSpaces(const QString &text)
{
    auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text.at(start)))
        ++start;
    while (end > start && isSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

std::optional<QString> phoneKey(const QString &number)
{
    QString digits;
    for (const QChar c : number) {
        if (c.isNumber())
            digits.append(c);
    }
    if (digits.size() < 7)
        return std::nullopt;
    return QStringLiteral("p:") + digits.right(10);
}

QString emailKey(const QString &address)
{
    return address.toLower();
}

std::optional<QString> contactName(const QString &handle, const Map &contacts)
{
    if (contacts.isEmpty())
        return std::nullopt;
    std::optional<QString> key;
    if (handle.contains(u'@'))
        key = emailKey(handle);
    else
        key = phoneKey(handle);
    if (!key)
        return std::nullopt;
    const auto it = contacts.constFind(*key);
    if (it == contacts.constEnd())
        return std::nullopt;
    return it.value();
}

void readContactRows(sqlite3 *db, const char *sql, bool isEmail, Map &into)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const QString value = contactColumnText(statement, 3);
        if (value.isEmpty())
            continue;
        QStringList parts;
        for (int column : {0, 1}) {
            if (sqlite3_column_type(statement, column) != SQLITE_NULL)
                parts.append(contactColumnText(statement, column));
        }
        QString name = trimmedSpaces(parts.join(u' '));
        if (name.isEmpty())
            name = contactColumnText(statement, 2);
        if (name.isEmpty())
            continue;
        const std::optional<QString> key =
            isEmail ? std::optional<QString>(emailKey(value)) : phoneKey(value);
        if (!key)
            continue;
        into.insert(*key, name);
    }
    sqlite3_finalize(statement);
}

Map loadContacts(const QString &home)
{
    const QString base = home + QStringLiteral("/Library/Application Support/AddressBook");
    const QString fileName = QStringLiteral("/AddressBook-v22.abcddb");
    QStringList candidates;
    if (QFileInfo(base + fileName).isFile())
        candidates.append(base + fileName);
    const QStringList sources =
        QDir(base + QStringLiteral("/Sources")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : sources) {
        const QString path = base + QStringLiteral("/Sources/") + name + fileName;
        if (QFileInfo(path).isFile())
            candidates.append(path);
    }
    Map contacts;
    for (const QString &path : std::as_const(candidates)) {
        sqlite3 *db = SQLite::open(path);
        if (!db)
            continue;
        readContactRows(db,
                        "SELECT r.ZFIRSTNAME, r.ZLASTNAME, r.ZORGANIZATION, p.ZFULLNUMBER FROM "
                        "ZABCDPHONENUMBER p JOIN ZABCDRECORD r ON r.Z_PK = p.ZOWNER",
                        false, contacts);
        readContactRows(db,
                        "SELECT r.ZFIRSTNAME, r.ZLASTNAME, r.ZORGANIZATION, e.ZADDRESS FROM "
                        "ZABCDEMAILADDRESS e JOIN ZABCDRECORD r ON r.Z_PK = e.ZOWNER",
                        true, contacts);
        SQLite::close(db);
    }
    return contacts;
}

} // namespace MessageContacts
