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

// A folder of its own for targets that read files, made once per process.
inline const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

// Writes bytes to path, replacing what was there and making its folder; false when it can't.
bool writeFile(const QString &path, const QByteArray &bytes);

// Aborts, so libFuzzer records the input, when a property the target checks is broken.
[[noreturn]] void fail(const char *what);

} // namespace FuzzInput

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            FuzzInput::fail(#condition);                                                           \
    } while (false)
