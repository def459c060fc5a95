#pragma once

#include "ScanItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Where the AI caches scan looks. The defaults are the real places; tests point them at a
// fixture tree and fix the clock.
struct AICachesRoots
{
    QString home;           // the user's home folder
    QStringList comfyRoots; // ComfyUI installs, in the order they are scanned
    QDateTime now;          // staleness is measured from here

    [[nodiscard]] static AICachesRoots current();
};

// The AI list's scanner: downloaded models of the model hubs and local model apps, their
// runtimes, and the caches of ML frameworks and AI assistants, one row per non-empty folder
// or model, in a fixed order. Caches are safe picks; model weights are left for the user.
// With staleOnly, only rows untouched for more than 90 days. Blocks while it measures with
// du; never fails.
[[nodiscard]] QList<ScanItem> scanAICaches(bool staleOnly,
                                           const AICachesRoots &roots = AICachesRoots::current());

// The title of a model hub entry: "models--org--name" reads "org/name", "datasets--org--set"
// reads "dataset: org/set".
[[nodiscard]] QString hubEntryTitle(const QString &entryName);
