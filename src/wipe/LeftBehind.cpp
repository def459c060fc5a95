#include "SecureEraser.h"

#include <algorithm>

namespace SecureEraser {

namespace {

void changeBy(std::uint64_t &count, std::uint64_t by, int sign)
{
    count = sign > 0 ? count + by : count - std::min(count, by);
}

void changeNote(TargetResult &result, const std::string &path, Outcome outcome, Why why, int sign,
                std::size_t maxNotes)
{
    if (sign > 0) {
        if (result.notes.size() < maxNotes)
            result.notes.push_back(Note{path, outcome, why, 0, false});
        else
            ++result.notesLeftOut;
        return;
    }
    const auto found = std::find_if(result.notes.begin(), result.notes.end(), [&](const Note &n) {
        return n.path == path && n.outcome == outcome && n.why == why;
    });
    if (found != result.notes.end())
        result.notes.erase(found);
    else if (result.notesLeftOut > 0)
        --result.notesLeftOut;
}

} // namespace

void countLeftBehind(TargetResult &result, const LeftBehind &file, int sign, std::size_t maxNotes)
{
    const std::uint64_t shared = measure(file.shared);
    const std::uint64_t moved = measure(file.moved);
    Tally &t = result.tally;
    if (!file.kept && moved == 0 && shared > 0 && shared >= file.held) {
        // Nothing of its data was written where it lay.
        changeBy(t.overwritten, 1, -sign);
        changeBy(t.bytesOverwritten, file.written, -sign);
        changeBy(t.removedNotOverwritten, 1, sign);
        changeBy(t.notOverwrittenShared, 1, sign);
        changeNote(result, file.path, Outcome::RemovedNotOverwritten, Why::SharesData, sign,
                   maxNotes);
        return;
    }
    if (shared > 0) {
        changeBy(t.overwrittenPartShared, 1, sign);
        changeBy(t.sharedBytes, shared, sign);
        changeNote(result, file.path, Outcome::Overwritten, Why::SharesData, sign, maxNotes);
    }
    if (moved > 0) {
        changeBy(t.overwrittenPartMoved, 1, sign);
        changeBy(t.movedBytes, moved, sign);
        changeNote(result, file.path, Outcome::Overwritten, Why::Moved, sign, maxNotes);
    }
}

void settleWrittenInPlace(TargetResult &result, const std::vector<Stretch> &written)
{
    for (LeftBehind &file : result.leftBehind) {
        Ranges here;
        for (const Stretch &stretch : written) {
            if (stretch.device == file.device)
                here.emplace_back(stretch.begin, stretch.end);
        }
        if (here.empty())
            continue;
        LeftBehind now = file;
        now.shared = without(file.shared, here);
        now.moved = without(file.moved, here);
        if (now == file)
            continue;
        countLeftBehind(result, file, -1);
        countLeftBehind(result, now, 1);
        file = now;
    }
    std::erase_if(result.leftBehind,
                  [](const LeftBehind &file) { return file.shared.empty() && file.moved.empty(); });
}

} // namespace SecureEraser
