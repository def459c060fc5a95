#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The text of a message kept only in its archived body (the "attributedBody" blob): the older
// typed-stream layout is scanned directly, a keyed archive is read as the property list it is,
// and as a last resort the longest readable run of bytes is taken. Pure functions of the bytes;
// malformed or truncated input gives none, never a crash.
namespace MessageBody {

[[nodiscard]] std::optional<QString> bodyText(const QByteArray &body);

// The text stored after the first "NSString" class name of a typed stream.
[[nodiscard]] std::optional<QString> typedStreamString(const QByteArray &body);

// The text of a keyed archive whose root object is an attributed string or a string.
[[nodiscard]] std::optional<QString> keyedArchiveString(const QByteArray &body);

// The longest run of readable bytes that is valid UTF-8, holds a letter and is none of the
// archive's own words.
[[nodiscard]] std::optional<QString> longestPrintableRun(const QByteArray &body);

// The position of the first occurrence of pattern in bytes.
[[nodiscard]] std::optional<qsizetype> firstIndex(const QByteArray &pattern,
                                                  const QByteArray &bytes);

// The archive's own words, never taken for a message.
[[nodiscard]] const QStringList &archiveNoiseWords();

} // namespace MessageBody
