#pragma once

#include "SQLResult.h"

#include <QDateTime>
#include <QString>

// Writers that turn a table of contacts or events into documents other programs import.
// Both are pure: they touch no file and may run on any thread.

// vCard 3.0 text from the columns "First", "Last", "Organization", "Phones" and "Emails"
// (numbers and addresses separated by ";"). Empty text when the table has no rows.
[[nodiscard]] QString makeVCard(const SQLResult &contacts);

// iCalendar 2.0 text from the columns "Event", "Start" and "End" (local times written
// "yyyy-MM-dd HH:mm:ss"). Always a complete calendar, possibly without events.
[[nodiscard]] QString makeICalendar(const SQLResult &events);

// The same, with the moment written into every event's DTSTAMP given (UTC is used).
[[nodiscard]] QString makeICalendar(const SQLResult &events, const QDateTime &stamp);

// A value escaped for a vCard or iCalendar content line: backslash, semicolon and comma get a
// backslash, and every line break becomes "\n", so no value can start a line of its own.
[[nodiscard]] QString escapedContentValue(const QString &value);
