#pragma once

#include <QHash>
#include <QString>

#include <optional>

struct sqlite3;

// Contact names for the handles of the Messages database (phone numbers and e-mail
// addresses), read from the address-book databases.
namespace MessageContacts {

using Map = QHash<QString, QString>;

// "p:" and the last ten digits of a number with at least seven digits (any numeric
// characters, punctuation and spaces dropped); none with fewer.
[[nodiscard]] std::optional<QString> phoneKey(const QString &number);
// An address in lower case.
[[nodiscard]] QString emailKey(const QString &address);

// The contact's name for a handle, none when the map has none.
[[nodiscard]] std::optional<QString> contactName(const QString &handle, const Map &contacts);

// Adds the rows of one address-book query (first name, last name, organization, then a phone
// number or an e-mail address) to the map; later rows replace earlier ones of the same key.
void readContactRows(sqlite3 *db, const char *sql, bool isEmail, Map &into);

// The map read from the main address book and every one under its "Sources" folder, in that
// order, each read-only; later files replace earlier entries.
[[nodiscard]] Map loadContacts(const QString &home);

} // namespace MessageContacts
