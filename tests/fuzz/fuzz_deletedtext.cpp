#include "FuzzInput.h"
#include "SQLite.h"

#include <QFile>

// The deleted-text walker and the deleted-record reader over a database file and its
// write-ahead log: the input is the file, and after a 0xFF byte (when there is one past the
// header) the log.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    // Seeds are real files; most of them start with the header, which is kept whole.
    QByteArray database = rest.left(100);
    rest = rest.mid(100);
    database += FuzzInput::nextField(rest);
    const QString path = FuzzInput::scratch().filePath(QStringLiteral("fuzz.db"));
    const QString log = path + QStringLiteral("-wal");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(database);
    }
    QFile::remove(log);
    if (!rest.isEmpty()) {
        QFile file(log);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(rest);
    }
    const QStringList texts = SQLite::deletedText(path);
    FUZZ_CHECK(texts.size() <= 4000);
    for (const QString &text : texts)
        FUZZ_CHECK(text.size() >= 4);
    (void)SQLite::printableStrings(database);
    // The same file read as records: bounded, every field UTF-8 text of its own.
    const SQLite::DeletedFragments fragments = SQLite::deletedFragments(path);
    FUZZ_CHECK(fragments.pieces.size() <= 20000);
    for (const QStringList &piece : fragments.pieces)
        FUZZ_CHECK(!piece.isEmpty());
    return 0;
}
