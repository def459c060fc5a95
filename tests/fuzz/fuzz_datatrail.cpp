#include "FuzzInput.h"
#include "KnowsModel.h"
#include "SQLite.h"

// The data trail's databases (downloads, app usage, browser histories) of any bytes, with a
// write-ahead log after a 0xFF byte: every table's rows go through each record parser.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    // Seeds are real files; most of them start with the header, which is kept whole.
    QByteArray database = rest.left(100);
    rest = rest.mid(100);
    database += FuzzInput::nextField(rest);
    const QString path = FuzzInput::scratch().filePath(QStringLiteral("trail.db"));
    if (!FuzzInput::writeFile(path, database) ||
        !FuzzInput::writeFile(path + QStringLiteral("-wal"), rest))
        return 0;

    for (const QString &table : SQLite::tables(path)) {
        const SQLResult rows = SQLite::preview(path, table, 50);
        (void)KnowsModel::parseDownloads(rows);
        (void)KnowsModel::parseAppUsage(rows);
        (void)KnowsModel::appUsageNote(StoreAccess::State::Readable, rows);
        (void)KnowsModel::parseCount(rows);
        const auto visits = KnowsModel::mergeVisits(KnowsModel::parseSafariVisits(rows),
                                                    KnowsModel::parseChromeVisits(rows));
        FUZZ_CHECK(visits.size() <= 40);
    }
    return 0;
}
