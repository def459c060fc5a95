#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What kind of media a backup file is, from its lower-cased extension and, where that tells
// nothing, its first bytes; the extension vocabularies the photo listings and scans share; the
// path test of the photo listings; and the note for apps whose media a backup can't show.
// Pure functions (apart from the bounded head reads); any thread.
namespace BackupMediaKind {

// Kind labels, spelled as the scans compare them.
inline const QString kImage = QStringLiteral("IMAGE");
inline const QString kVideo = QStringLiteral("Video");
inline const QString kAudio = QStringLiteral("Audio");
inline const QString kDocument = QStringLiteral("Document");
inline const QString kDatabase = QStringLiteral("Database");
inline const QString kPlist = QStringLiteral("Plist");
inline const QString kCache = QStringLiteral("Cache");

// The most bytes of a file looked at for its kind.
inline constexpr int kHeadBytes = 64;

// In their stored order.
[[nodiscard]] const QStringList &imageExtensions();
// The photo listings' videos (nine).
[[nodiscard]] const QSet<QString> &videoExtensions();
// The scans' videos (seven: without "3g2" and "hevc").
[[nodiscard]] const QSet<QString> &scanVideoExtensions();
[[nodiscard]] const QSet<QString> &audioExtensions();
[[nodiscard]] const QSet<QString> &documentExtensions();
[[nodiscard]] const QSet<QString> &databaseExtensions();
// Brands of an "ftyp" box that are pictures.
[[nodiscard]] const QSet<QString> &imageBrands();

// The extension of a path's last component (after its last dot; none for a name that only
// starts with a dot), lower-cased; empty when there is none.
[[nodiscard]] QString lowerExtension(const QString &path);

// The path test of the photo listings: the lower-cased extension is one of extensions, the
// lower-cased path holds neither "/thumbnails/" nor "/mutations/", and it contains pathText
// when one is given.
[[nodiscard]] bool photoPathMatches(const QString &path, const QSet<QString> &extensions,
                                    const std::optional<QString> &pathText);

// Up to count bytes from the start of a regular file (links are not followed, a pipe never
// blocks); none when it can't be opened or read.
[[nodiscard]] std::optional<QByteArray> readHead(const QString &path, int count = kHeadBytes);

// Gives a file's first bytes, or none; called at most once per file.
using HeadProvider = std::function<std::optional<QByteArray>()>;

// A deep scan's label for a file: extension (lower case, may be empty), the text the cache
// rule looks at (a relative path) and the head, asked for only when the extension decides
// nothing. None when the file is none of the kinds.
[[nodiscard]] std::optional<QString> mediaKind(const QString &extension, const QString &text,
                                               const HeadProvider &head);
// The same with the head read from the file at path.
[[nodiscard]] std::optional<QString> mediaKindAt(const QString &extension, const QString &text,
                                                 const QString &path);
// The media search's label: "Video", "Audio", "Document", "Cache" or none; never a picture.
[[nodiscard]] std::optional<QString> otherMediaKind(const QString &extension, const QString &text,
                                                    const HeadProvider &head);

// Why an app's media can't be viewed from a backup (for an app's domain or bundle id); empty
// when nothing is known against it.
[[nodiscard]] QString viewabilityNote(const QString &app);

} // namespace BackupMediaKind
