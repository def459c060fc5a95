#include "CarveSummary.h"

#include "Files.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace CarveSummary {

namespace {

QString files(qsizetype count)
{
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

// "the recovery drive is full", or for several reasons each with its count, most first.
QString reasons(const QMap<int, int> &unwritten)
{
    if (unwritten.size() == 1)
        return reason(unwritten.firstKey());
    QList<std::pair<int, int>> byCount;
    for (auto it = unwritten.cbegin(); it != unwritten.cend(); ++it)
        byCount.append({it.value(), it.key()});
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList parts;
    for (const auto &[count, error] : byCount)
        parts << QString::number(count) + QStringLiteral(" because ") + reason(error);
    return parts.join(QStringLiteral(", "));
}

// "an archive", "a video": what kind of file one past its family's size limit is.
QString kindOf(Carver::Category category)
{
    switch (category) {
    case Carver::Category::Image:
        return QStringLiteral("a picture");
    case Carver::Category::Pdf:
        return QStringLiteral("a PDF");
    case Carver::Category::Office:
        return QStringLiteral("an archive");
    case Carver::Category::Video:
        return QStringLiteral("a video");
    case Carver::Category::Audio:
        return QStringLiteral("a sound file");
    case Carver::Category::Database:
        return QStringLiteral("a database");
    }
    return QStringLiteral("a file");
}

// "an archive of about 630 MB (over the 300 MB limit)", with the bytes of it no file written
// holds when other files hold some.
QString pastSizeLimitItem(const Carver::PastSizeLimit &file)
{
    QString text = kindOf(file.category);
    if (file.atLeast)
        return text + QStringLiteral(" longer than the ") + formatBytes(file.bound) +
               QStringLiteral(" limit");
    text += QStringLiteral(" of about ") + formatBytes(file.length) +
            QStringLiteral(" (over the ") + formatBytes(file.bound) + QStringLiteral(" limit");
    if (file.leftOut < file.length)
        text += QStringLiteral("; ") + formatBytes(file.leftOut) +
                QStringLiteral(" of it in no file written");
    return text + u')';
}

// What a run that found more than it may write says of those past its limits; others: it
// said something of other files before.
QString limitsSentence(const Outcome &outcome, bool others = true)
{
    QString text;
    const auto more = [others](int count) {
        return QString::number(count) + (others ? QStringLiteral(" more") : QString()) +
               (count == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
               QStringLiteral(" found and not written: ");
    };
    if (outcome.pastFileLimit > 0)
        text += u' ' + more(outcome.pastFileLimit) + QStringLiteral("one scan writes at most ") +
                files(Carver::kMaxFiles) + u'.';
    if (outcome.pastByteLimit > 0)
        text += u' ' + more(outcome.pastByteLimit) +
                QStringLiteral("with them, the files written would have come to more than ") +
                outcome.name + QStringLiteral(" holds.");
    // Those past their family's bound: not written, or written only up to it (one of the files
    // written, cut short there).
    QStringList unwritten;
    QStringList cut;
    for (const Carver::PastSizeLimit &file : outcome.pastSizeLimit)
        (file.writtenUpToBound ? cut : unwritten) << pastSizeLimitItem(file);
    const auto noEnd = [](qsizetype count) {
        return count == 1 ? QStringLiteral(". Nothing of its own shows where it ends.")
                          : QStringLiteral(". Nothing of their own shows where they end.");
    };
    if (!unwritten.isEmpty())
        text += u' ' + more(int(unwritten.size())) + unwritten.join(QStringLiteral(", ")) +
                noEnd(unwritten.size());
    if (!cut.isEmpty())
        text += u' ' + QString::number(cut.size()) +
                (cut.size() == 1
                     ? QStringLiteral(" file was written only up to its kind's limit, marked cut "
                                      "short: ")
                     : QStringLiteral(" files were written only up to their kind's limit, marked "
                                      "cut short: ")) +
                cut.join(QStringLiteral(", ")) + noEnd(cut.size());
    if (outcome.cutAtSizeLimit > 0)
        text += u' ' + QString::number(outcome.cutAtSizeLimit) +
                (outcome.cutAtSizeLimit == 1 ? QStringLiteral(" database")
                                             : QStringLiteral(" databases")) +
                QStringLiteral(" longer than ") + formatBytes(outcome.largestUnprovenDatabase) +
                QStringLiteral(" whose own pages don't show ") +
                (outcome.cutAtSizeLimit == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
                QStringLiteral(" whole ") +
                (outcome.cutAtSizeLimit == 1 ? QStringLiteral("was") : QStringLiteral("were")) +
                QStringLiteral(" written up to that size, leaving out ") +
                formatBytes(outcome.leftPastSizeLimit) + u'.';
    return text;
}

// What a run that found files says of them: found, written, not written and why.
QString foundSentence(const Outcome &outcome)
{
    const QString limits = limitsSentence(outcome);
    int notWritten = 0;
    for (const int count : outcome.unwritten)
        notWritten += count;
    const QString recoveredTo = QStringLiteral("Recovered ") + files(outcome.written) +
                                QStringLiteral(" to ") + outcome.output;
    if (notWritten == 0 && outcome.written == 0)
        return QStringLiteral("Nothing was recovered.") + limitsSentence(outcome, false);
    if (notWritten == 0)
        return recoveredTo + u'.' + limits;
    const int found = outcome.written + notWritten;
    if (outcome.written == 0)
        return QStringLiteral("Found ") + files(found) + QStringLiteral(", but ") +
               (found == 1 ? QStringLiteral("it could not") : QStringLiteral("none could")) +
               QStringLiteral(" be written to ") + outcome.output + QStringLiteral(": ") +
               reasons(outcome.unwritten) + u'.' + limits;
    return QStringLiteral("Found ") + files(found) + QStringLiteral("; recovered ") +
           QString::number(outcome.written) + QStringLiteral(" to ") + outcome.output +
           QStringLiteral(". ") + QString::number(notWritten) +
           QStringLiteral(" could not be written: ") + reasons(outcome.unwritten) + u'.' + limits;
}

} // namespace

QString reason(int error)
{
    switch (error) {
    case EROFS:
        return QStringLiteral("the recovery folder is on a read-only drive");
    case ENOSPC:
        return QStringLiteral("the recovery drive is full");
    case EDQUOT:
        return QStringLiteral("your disk quota on the recovery drive is used up");
    case EACCES:
    case EPERM:
        return QStringLiteral("Korvane may not write into the recovery folder");
    case ENOTDIR:
        return QStringLiteral("something that is not a folder stands where the recovery "
                              "folder should be");
    case ENOENT:
        return QStringLiteral("the recovery folder is gone");
    case EIO:
        return QStringLiteral("the recovery drive reported a write error");
    case EFBIG:
        return QStringLiteral("the recovery drive can't hold files that large");
    case ENAMETOOLONG:
        return QStringLiteral("the recovery folder's path is too long");
    default:
        return QStringLiteral("the system said “") + QString::fromLocal8Bit(std::strerror(error)) +
               QStringLiteral("”");
    }
}

QString sentence(const Outcome &outcome)
{
    int found = outcome.written + outcome.pastFileLimit + outcome.pastByteLimit +
                Carver::notWrittenCount(outcome.pastSizeLimit);
    for (const int count : outcome.unwritten)
        found += count;
    switch (outcome.end) {
    case Carver::ScanEnd::CouldNotOpen:
        return QStringLiteral("Couldn't open ") + outcome.name +
               QStringLiteral(" for reading. Nothing was scanned.");
    case Carver::ScanEnd::Cancelled:
        return found > 0 ? QStringLiteral("Stopped. ") + foundSentence(outcome)
                         : QStringLiteral("Stopped before any file was recovered.");
    case Carver::ScanEnd::ReadFailed:
        return QStringLiteral("Reading ") + outcome.name + QStringLiteral(" failed after ") +
               formatBytes(outcome.scanned) + QStringLiteral(". ") +
               (found > 0 ? foundSentence(outcome)
                          : QStringLiteral("Nothing was recovered before that."));
    case Carver::ScanEnd::Finished:
        break;
    }
    return found > 0 ? foundSentence(outcome)
                     : QStringLiteral("No recoverable files found in that source.");
}

} // namespace CarveSummary
