#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Paths as the file system holds them: bytes, which on Linux need not be UTF-8. QString does
// not carry such bytes back, so tools that delete, overwrite or move keep these bytes and show
// them with visiblePath.

// The bytes of a local file URL's path, percent escapes undone (a dropped file's URL carries
// every byte of its name this way); empty for a URL that is not a local file.
[[nodiscard]] QByteArray nativePathOfUrl(const QUrl &url);

// A local file URL for path bytes, every byte kept.
[[nodiscard]] QUrl urlOfNativePath(const QByteArray &path);

// Path bytes for a label: valid UTF-8 as text, every other byte as \xNN, and line breaks and
// other control characters as visible symbols, so two different names never look alike and a
// name never breaks its line.
[[nodiscard]] QString visiblePath(const QByteArray &path);
