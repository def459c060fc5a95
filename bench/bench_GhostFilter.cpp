#include "GhostLines.h"
#include "RatioReporter.h"

#include <QRandomGenerator>
#include <QStringList>

// The fragments sheet's filter as a user types: 3000 recovered fragments of mixed length,
// refiltered (list model reset included) for each of the six keystrokes of "lighth", against
// Qt's own QStringList::filter over the same fragments and queries.
namespace {

constexpr int kFragments = 3000;
const QStringList kQueries = {"l", "li", "lig", "ligh", "light", "lighth"};

const QStringList &fragments()
{
    static const QStringList lines = [] {
        QStringList out;
        QRandomGenerator rng(7);
        const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCDEF0123456789.:");
        for (int i = 0; i < kFragments; ++i) {
            QString line;
            const int length = 8 + int(rng.bounded(160u));
            for (int c = 0; c < length; ++c)
                line.append(alphabet[int(rng.bounded(quint32(alphabet.size())))]);
            if (i % 50 == 0)
                line.append(QStringLiteral(" by the old Lighthouse"));
            out << line;
        }
        return out;
    }();
    return lines;
}

void BM_GhostLinesTyping(benchmark::State &state)
{
    GhostLines model;
    model.setLines(fragments());
    const CpuClock cpu;
    for (auto _ : state) {
        for (const QString &query : kQueries)
            model.setQuery(query);
        benchmark::DoNotOptimize(model.rowCount());
        model.setQuery(QString());
    }
    cpu.report(state, 1);
    state.SetItemsProcessed(state.iterations() * kQueries.size());
}

void BM_QStringListFilter(benchmark::State &state)
{
    const QStringList &lines = fragments();
    const CpuClock cpu;
    for (auto _ : state) {
        for (const QString &query : kQueries)
            benchmark::DoNotOptimize(lines.filter(query, Qt::CaseInsensitive).size());
        benchmark::DoNotOptimize(lines.size());
    }
    cpu.report(state, 1);
    state.SetItemsProcessed(state.iterations() * kQueries.size());
}

} // namespace

BENCHMARK(BM_GhostLinesTyping)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_QStringListFilter)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

int main(int argc, char **argv)
{
    return runWithRatios(argc, argv, {{"BM_GhostLinesTyping", "BM_QStringListFilter"}});
}
