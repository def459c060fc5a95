#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What every entry under root is and holds, keyed by its path relative to root (the root
// itself is ""), links not followed: for a file its mode, link count, size, modification
// second and content hash; for a link its target; for a folder its mode (not its time, which
// any entry added beside a target changes). Entries at or below skip (relative paths) are
// left out. Tests of tools that delete or overwrite compare a decoy's state before and after.
[[nodiscard]] QMap<QString, QString> treeState(const QString &root, const QStringList &skip = {});

// The entries whose state differs between two snapshots, one readable line each.
[[nodiscard]] QStringList treeDifferences(const QMap<QString, QString> &before,
                                          const QMap<QString, QString> &after);
