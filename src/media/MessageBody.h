#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The text of a message kept only in its archived body (the "attributedBody" blob): the older
// typed-stream layout is scanned directly and a keyed archive is read as the property list it
// is. Only a string really decoded from one of them is text: a body that holds none (an empty
// or broken string, an archive without text, foreign bytes) gives none, and the message then
// has no text, rather than showing whatever readable bytes the archive's own structure holds
// ("iI", "$archiver..."). Pure functions of the bytes; malformed or truncated input gives
// none, never a crash.
namespace MessageBody {

[[nodiscard]] std::optional<QString> bodyText(const QByteArray &body);

// The text stored after the first "NSString" class name of a typed stream.
[[nodiscard]] std::optional<QString> typedStreamString(const QByteArray &body);

// The text of a keyed archive whose root object is an attributed string or a string.
[[nodiscard]] std::optional<QString> keyedArchiveString(const QByteArray &body);

// The position of the first occurrence of pattern in bytes.
[[nodiscard]] std::optional<qsizetype> firstIndex(const QByteArray &pattern,
                                                  const QByteArray &bytes);

} // namespace MessageBody
