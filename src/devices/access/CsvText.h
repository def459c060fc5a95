#pragma once

#include "SQLResult.h"

#include <QString>

// The one CSV form of the device tools: the archive's table files and the result table's
// export. Comma-separated, a line feed after every line (the last too), no byte order mark.
// A field holding a comma, a double quote, a line feed or a carriage return is written
// between double quotes with its own double quotes doubled; every other field as it is. A field
// a spreadsheet would take for a formula (one that starts with "=", "+", "-", "@", a tab or a
// carriage return, and is not a plain number) gets a leading apostrophe first, as spreadsheet
// exports do, so it is read as text.
// A result with an error is the single line "# " + the error. Any thread.
[[nodiscard]] QString csvText(const SQLResult &result);
