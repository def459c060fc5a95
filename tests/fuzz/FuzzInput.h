#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Helpers shared by the fuzz targets: each target's entry point takes raw bytes and may cut
// them into several values.
namespace FuzzInput {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Takes the next field: up to the next 0xFF byte (not included), or everything left.
inline QByteArray nextField(QByteArray &rest)
{
    const qsizetype end = rest.indexOf('\xFF');
    QByteArray field = end < 0 ? rest : rest.left(end);
    rest = end < 0 ? QByteArray() : rest.mid(end + 1);
    return field;
}

// Takes the next part of an input that holds several files: up to the next "\xFF\xFEKV"
// (not included), or everything left. The mark is four bytes, so a part may hold any single
// byte, 0xFF included, as binary property lists do.
QByteArray nextPart(QByteArray &rest);

// A folder of its own for targets that read files, made once per process.
inline const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

// Writes bytes to path, replacing what was there and making its folder; false when it can't.
bool writeFile(const QString &path, const QByteArray &bytes);

// Writes the database the bytes hold to path as a fresh, well-formed SQLite file: the bytes
// are opened in memory (sqlite3_deserialize) and copied out with VACUUM INTO, so the readers
// meet the fuzzer's schemas and values rather than SQLite's own page parser. False (nothing
// left at path) when the bytes hold no readable database.
bool writeDatabase(const QString &path, const QByteArray &bytes);

// Aborts, so libFuzzer records the input, when a property the target checks is broken.
[[noreturn]] void fail(const char *what);

} // namespace FuzzInput

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            FuzzInput::fail(#condition);                                                           \
    } while (false)
