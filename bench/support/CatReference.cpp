#include "CatReference.h"

#include "BenchChild.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QFileInfo>

void measureCat(benchmark::State &state, const QString &path)
{
    if (path.isEmpty()) {
        state.SkipWithError("could not make the file");
        return;
    }
    const QString command =
        QStringLiteral("cat ") + shellQuoted(path) + QStringLiteral(" > /dev/null");
    benchmark::DoNotOptimize(BenchChild::shell(command)); // warm the page cache
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command));
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
