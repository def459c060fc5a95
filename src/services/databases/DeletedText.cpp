// The printable texts of a database file's deleted space: its free pages, the gaps and
// freeblocks of its b-tree pages, and its write-ahead log, read as bytes.

#include "SQLite.h"

#include "DatabasePages.h"
#include "Files.h"
#include "PrintableScanner.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace {

using namespace DatabasePages;

constexpr qint64 kTextChunkBytes = 256 * 1024;

// The unallocated gap and the freeblocks of one b-tree page, in that order.
bool scanBtreePage(const uchar *page, quint32 pageSize, bool firstPage, PrintableScanner &out)
{
    const auto feed = [&out](const uchar *begin, const uchar *end) {
        return out.feed(reinterpret_cast<const char *>(begin), end - begin);
    };
    return walkBtreePage(page, pageSize, firstPage, feed, feed);
}

} // namespace

namespace SQLite {

QStringList printableStrings(const QByteArray &bytes)
{
    PrintableScanner scanner;
    scanner.feed(bytes.constData(), bytes.size());
    return scanner.finish();
}

QStringList deletedText(const QString &path)
{
    // Only regular files: a pipe or a device would block or never end.
    QFile file;
    if (!openRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const qint64 fileSize = file.size();
    if (fileSize <= 100)
        return {};
    const std::optional<Header> header = readHeader(file.read(100));
    if (!header)
        return {};
    // A database in UTF-16 keeps two bytes a character, which no byte scan reads as text:
    // what its deleted records' text fields hold is what it has. One created with its log
    // names its encoding there until the log is checkpointed.
    TextEncoding encoding = header->encoding;
    QFile log;
    if (openRegularFile(log, path + QStringLiteral("-wal"),
                        QIODevice::ReadOnly | QIODevice::Unbuffered))
        encoding = encodingInLog(log, header->pageSize).value_or(encoding);
    if (encoding != TextEncoding::Utf8) {
        file.close();
        PrintableScanner fields;
        for (const QStringList &piece : deletedFragments(path).pieces) {
            for (const QString &field : piece) {
                const QByteArray bytes = field.toUtf8();
                if (!fields.feed(bytes.constData(), bytes.size()) || !fields.feed("\0", 1))
                    return fields.finish();
            }
        }
        return fields.finish();
    }
    const quint32 pageSize = header->pageSize;

    PrintableScanner scanner;
    const qint64 pageCount = fileSize / pageSize;
    const std::vector<bool> isFree = freePages(file, fileSize, pageSize, header->firstTrunk);

    // Read by chunks of whole pages: memory stays flat however large the file, and a file
    // that shrinks while it is read only ends the scan early (a mapping would fault).
    // A small file gets a buffer of its own size, not a whole chunk.
    const qint64 pagesPerChunk =
        std::max<qint64>(1, std::min(kTextChunkBytes / pageSize, pageCount));
    QByteArray chunk(pagesPerChunk * pageSize, Qt::Uninitialized);
    bool more = file.seek(0);
    for (qint64 first = 1; more && first <= pageCount; first += pagesPerChunk) {
        const qint64 pages = std::min(pagesPerChunk, pageCount - first + 1);
        const qint64 got = file.read(chunk.data(), pages * pageSize);
        const qint64 whole = std::max<qint64>(got, 0) / pageSize;
        const auto *data = reinterpret_cast<const uchar *>(chunk.constData());
        for (qint64 i = 0; more && i < whole;) {
            const uchar *page = data + i * pageSize;
            if (!isFree[size_t(first + i)]) {
                more = scanBtreePage(page, pageSize, first + i == 1, scanner);
                ++i;
                continue;
            }
            // Free pages side by side are one stretch of the stream: fed at once.
            qint64 next = i + 1;
            while (next < whole && isFree[size_t(first + next)])
                ++next;
            more = scanner.feed(reinterpret_cast<const char *>(page), (next - i) * pageSize);
            i = next;
        }
        if (whole < pages)
            break;
    }
    file.close();

    if (more && !scanner.full() && log.isOpen() && log.seek(0)) {
        chunk.resize(std::max<qsizetype>(chunk.size(), std::min(kTextChunkBytes, log.size())));
        for (;;) {
            const qint64 got = log.read(chunk.data(), chunk.size());
            if (got <= 0 || !scanner.feed(chunk.constData(), got))
                break;
        }
    }
    return scanner.finish();
}

} // namespace SQLite
