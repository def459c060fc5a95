#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// SHA-256 of files, streamed through OpenSSL in 1 MiB reads so memory stays flat whatever the
// file size.
namespace Sha256 {

inline constexpr qint64 kChunkBytes = 1024 * 1024;

// The 32-byte digest of a regular file's bytes. None when it is not a regular file (a folder,
// a pipe or a device would read nothing or never end) or cannot be opened. A read that fails
// half-way ends the reading; the digest then covers the bytes read before it.
[[nodiscard]] std::optional<QByteArray> ofFile(const QString &path);
// The same for a path's own bytes, which need not be text.
[[nodiscard]] std::optional<QByteArray> ofNativeFile(const QByteArray &path);

// The digests of many files, in the order of paths, worked out on up to `threads` threads
// at once (0: one per core).
[[nodiscard]] QList<std::optional<QByteArray>> ofFiles(const QStringList &paths, int threads = 0);
[[nodiscard]] QList<std::optional<QByteArray>> ofNativeFiles(const QList<QByteArray> &paths,
                                                             int threads = 0);

// The digest of bytes in memory.
[[nodiscard]] QByteArray ofBytes(const QByteArray &bytes);

// A digest fed piece by piece, for callers that read the bytes themselves.
class Stream
{
public:
    Stream();
    ~Stream();
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    void add(const char *data, size_t size);
    // The 32-byte digest of everything added; empty when the library failed.
    [[nodiscard]] QByteArray finish();

private:
    void *m_context; // EVP_MD_CTX
    bool m_ok;
};

// Two lower-case hexadecimal digits per byte, in byte order.
[[nodiscard]] QString hex(const QByteArray &digest);

// Whether text is 64 hexadecimal digits (either case): the shape of a written SHA-256.
[[nodiscard]] bool isHexDigest(const QString &text);

} // namespace Sha256
