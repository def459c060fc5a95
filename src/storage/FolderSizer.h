#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>

// Measures folders the way `du` counts them: allocated blocks, each hard-linked file once,
// symbolic links not followed and other file systems not entered. The tree is walked by
// several threads at once; a folder that can't be read adds only its own blocks.
namespace FolderSizer {

// The allocated bytes under each root, in the order given (0 for a root that does not
// exist). Hard links are counted once across all roots, in whichever root meets them first.
// Stops early, with partial sums, once cancel becomes true. threads: how many walk at once
// (0: a few per core's worth, up to 8).
[[nodiscard]] QList<qint64> measure(const QList<QString> &roots,
                                    const std::atomic<bool> *cancel = nullptr, int threads = 0);
// The same for roots given as their paths' own bytes, which need not be text.
[[nodiscard]] QList<qint64> measureNative(const QList<QByteArray> &roots,
                                          const std::atomic<bool> *cancel = nullptr,
                                          int threads = 0);

// One root.
[[nodiscard]] qint64 allocatedBytes(const QString &root, const std::atomic<bool> *cancel = nullptr,
                                    int threads = 0);
[[nodiscard]] qint64 nativeAllocatedBytes(const QByteArray &root,
                                          const std::atomic<bool> *cancel = nullptr,
                                          int threads = 0);

} // namespace FolderSizer
