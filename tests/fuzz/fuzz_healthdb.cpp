#include "FuzzInput.h"
#include "HealthReader.h"

#include <QTimeZone>

// A phone's Health database holding any schema and values: the summary (totals, types,
// coverage, months), every catalogued metric's weekly series, the workouts and a route.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInput::scratch().filePath(QStringLiteral("healthdb.sqlite"));
    if (!FuzzInput::writeDatabase(path, FuzzInput::bytes(data, size)))
        return 0;
    // A fixed "now", so an input reads the same way in every run.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());

    const HealthSummary summary = HealthReader::summary(path, now);
    FUZZ_CHECK(summary.total >= 0);
    FUZZ_CHECK(summary.yearCoveragePct >= 0 && summary.yearCoveragePct <= 100);
    for (const MetricSeries &series : HealthReader::metricSeries(path, summary, now))
        (void)series.ratingLabel;
    FUZZ_CHECK(HealthReader::workouts(path).size() <= 500);
    (void)HealthReader::route(path);
    return 0;
}
