#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

// How a large file's AES-CBC decryption into memory is shared between threads. Decrypting a
// block needs only that block and the ciphertext block before it, so the file is cut into
// stretches that threads claim one at a time, each started from the ciphertext block before
// it as its initial value.
//
// The largest share of a decryption into fresh memory is the kernel zeroing the pages it
// hands out (more than the copy from the page cache, more than the cipher), one 2 MiB huge
// page at a time where it can. A stretch is therefore as long as a huge page and, past the
// first one, begins where a huge page of the output begins: each huge page is faulted in,
// zeroed and filled by one thread, never by two at once (stretches of 1 MiB put two threads
// on every huge page and took some 15 % more processor time in all).
namespace BackupCrypto {

inline constexpr qint64 kStretchBytes = 2 * 1024 * 1024;

struct Stretch
{
    qint64 begin = 0;
    qint64 end = 0;

    friend bool operator==(const Stretch &, const Stretch &) = default;
};

// The stretches of a plaintext of length bytes (whole 16-byte blocks) written at out.
class StretchPlan
{
public:
    StretchPlan(qint64 length, quintptr out) : m_length(std::max<qint64>(length, 0))
    {
        // Boundaries stay on whole blocks even where out itself is not on one.
        const quintptr huge = (out + quintptr(kStretchBytes) - 1) & ~quintptr(kStretchBytes - 1);
        m_first = qint64(huge - out) & ~qint64(15);
        // A file of one stretch or less stays one stretch (one thread), wherever it lies.
        if (m_first == 0 || m_length <= kStretchBytes)
            m_first = std::min(m_length, kStretchBytes);
        m_first = std::min(m_first, m_length);
        m_count = m_length == 0 ? 0 : 1 + (m_length - m_first + kStretchBytes - 1) / kStretchBytes;
    }

    [[nodiscard]] qint64 count() const { return m_count; }
    [[nodiscard]] Stretch at(qint64 i) const
    {
        if (i == 0)
            return {0, m_first};
        return {m_first + (i - 1) * kStretchBytes, std::min(m_length, m_first + i * kStretchBytes)};
    }

private:
    qint64 m_length = 0;
    qint64 m_first = 0;
    qint64 m_count = 0;
};

// Decrypts the first length bytes (whole blocks, more than none) of the open regular file fd
// into out, stretch by stretch, on this thread and up to threads - 1 idle helpers (threads 0:
// every idle one of the decryption pool); false when a read or the cipher failed, the file
// ending early included. aesDecryptFile is this into fresh memory, with its checks.
[[nodiscard]] bool aesDecryptFileInto(int fd, const QByteArray &key, char *out, qint64 length,
                                      int threads);

} // namespace BackupCrypto
