#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QIODevice;

// The values of a few keys of a property list's top dictionary, as a list row or a scan
// needs them from an outside file (a backup's Info.plist, a bundle's), with bounded work and
// memory whatever the file holds. An XML plist of up to kWholeBytes is parsed whole (Plist.h,
// with its bounds); a larger one is read as it streams, keeping only those keys' values (a
// 105 MB one parsed whole took 2.3 GB); one above kMaxBytes is not read at all and named too
// large. A binary plist can't be streamed; it is parsed whole up to kBinaryWholeBytes, which
// a backup's Info.plist listing many apps fits (12.3 MB took 0.9 s and 67 MB; the parse's own
// bounds on values and bytes as expanded still hold), and named too large above it. Blocking:
// never on the GUI thread.
namespace PlistKeys {

inline constexpr qint64 kWholeBytes = qint64(8) * 1024 * 1024;
inline constexpr qint64 kMaxBytes = qint64(128) * 1024 * 1024;
inline constexpr qint64 kBinaryWholeBytes = qint64(64) * 1024 * 1024;

struct Listed
{
    // The keys asked for that the top dictionary holds with a text, a date or a Boolean; none
    // when the file is missing, can't be read or parsed, or its top level is no dictionary.
    std::optional<QVariantMap> values;
    // The file's size when it is too large to list; 0 otherwise.
    qint64 tooLargeBytes = 0;
    // The file is a regular file but no property list whose top level is a dictionary
    // (malformed, or past a bound): a row says so rather than dropping what it belongs to or
    // showing it as sound.
    bool unreadable = false;
    // The bound it is past, as words that follow "can't be read" in brackets; empty when it
    // is simply malformed.
    QString why;
};

// The keys of the open regular file fd, read from its first byte. wholeBytes is the largest
// XML file parsed whole; fuzzing lowers it to reach the streamed reader with small inputs.
[[nodiscard]] Listed fromDescriptor(int fd, const QStringList &keys,
                                    qint64 wholeBytes = kWholeBytes);
// The same for the regular file at path (a link is followed; a pipe or device is no file);
// a missing or unopenable file gives nothing.
[[nodiscard]] Listed fromFile(const QString &path, const QStringList &keys);
// The same for a path's own bytes, which need not be text (see NativePath.h).
[[nodiscard]] Listed fromFile(const QByteArray &nativePath, const QStringList &keys);

// The values of keys in the top dictionary of an XML plist, read as the device streams by:
// only those values are kept (texts, dates, Booleans), everything else is passed over. None
// when the bytes are no XML plist with a dictionary at its top, or nest deeper than a parse
// takes (then why says so): a skipped value is walked element by element, never held.
[[nodiscard]] std::optional<QVariantMap> streamedXml(QIODevice *device, const QStringList &keys,
                                                     QString *why = nullptr);

// What a row says of the plist name as listed: "<name> too large to list (<size>)",
// "<name> can't be read" (with why in brackets when there is one), or empty when it was read
// or is missing.
[[nodiscard]] QString note(const QString &name, const Listed &listed);

} // namespace PlistKeys
