#pragma once

#include <QStringList>
#include <QVariant>

#include <optional>

// A list of texts as the settings store hands it back. The text store QSettings writes on this
// system keeps a one-element list as the bare element ("key=notes"), which a later start reads
// as a string: such a string is that one-element list. None for any other value (a number, a
// list holding something other than text) and for a missing one.
[[nodiscard]] std::optional<QStringList> storedTextList(const QVariant &stored);
