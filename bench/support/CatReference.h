#pragma once

#include <QString>

#include <benchmark/benchmark.h>

// The reference of a bench that reads one file: `cat` of it to /dev/null through the bench's
// child runner, its pages warmed by a first run, as bytes processed. A missing file (an empty
// path: it could not be made) stops the benchmark with an error instead.
void measureCat(benchmark::State &state, const QString &path);
