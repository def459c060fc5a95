#include "FuzzInput.h"
#include "LogsModel.h"

// The log analysis over any text: each source's counts never exceed its lines, and the
// findings come from the counts and the crash reports' names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    const QList<LogSource> sources = LogsModel::sources();
    QList<LogSourceStat> stats;
    QList<QByteArray> crashReports;
    for (const LogSource &source : sources) {
        const QString text = QString::fromUtf8(FuzzInput::nextField(rest));
        const LogSourceStat stat = LogsModel::countLines(source, text);
        FUZZ_CHECK(stat.errors >= 0 && stat.warnings >= 0);
        FUZZ_CHECK(stat.errors + stat.warnings <= stat.lines);
        stats.append(stat);
        crashReports += FuzzInput::nextField(rest).split('\n');
    }
    (void)LogsModel::findingsFrom(stats, crashReports);
    return 0;
}
