// The filter that keeps, of the texts carved from a database's free space, those that read like
// what a person wrote or saved (prose, links, addresses, numbers, media names) and drops the
// database's own noise (schema text, archived-object keys, internal names).

#include "DeviceModel.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr qsizetype kMinTraceLength = 5;
constexpr qsizetype kMaxTraceLength = 600;

bool isTraceEdge(QChar c)
{
    switch (c.unicode()) {
    case u'_':
    case u' ':
    case u'`':
    case u'%':
    case u'\t':
    case u'\r':
    case u'\n':
    case 0:
        return true;
    default:
        return false;
    }
}

QString traceTrimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTraceEdge(text.at(start)))
        ++start;
    while (end > start && isTraceEdge(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Characters are counted as Unicode scalars, so a letter outside the basic plane is one.
struct TraceCounts
{
    qsizetype characters = 0;
    qsizetype letters = 0;
    qsizetype digits = 0;
};

// Calls visit with each Unicode scalar of the text (a lone surrogate as itself).
template<typename Visit> void forEachScalar(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            visit(char32_t(c.unicode()));
        }
    }
}

TraceCounts traceCounts(QStringView text)
{
    TraceCounts counts;
    forEachScalar(text, [&](char32_t scalar) {
        ++counts.characters;
        if (QChar::isLetter(scalar))
            ++counts.letters;
        else if (QChar::isNumber(scalar))
            ++counts.digits;
    });
    return counts;
}

bool hasLetter(QStringView text)
{
    bool found = false;
    forEachScalar(text, [&](char32_t scalar) { found = found || QChar::isLetter(scalar); });
    return found;
}

template<size_t N>
bool containsAnyOf(const QString &text, const std::array<QLatin1StringView, N> &needles)
{
    return std::any_of(needles.cbegin(), needles.cend(),
                       [&](QLatin1StringView needle) { return text.contains(needle); });
}

constexpr std::array<QLatin1StringView, 9> kMediaNameParts = {
    QLatin1StringView(".heic"), QLatin1StringView(".jpg"), QLatin1StringView(".jpeg"),
    QLatin1StringView(".png"),  QLatin1StringView(".mov"), QLatin1StringView(".mp4"),
    QLatin1StringView(".pdf"),  QLatin1StringView(".caf"), QLatin1StringView(".m4a")};

constexpr std::array<QLatin1StringView, 3> kSchemaStatements = {
    QLatin1StringView("CREATE TABLE"), QLatin1StringView("CREATE INDEX"),
    QLatin1StringView("CREATE TRIGGER")};

constexpr std::array<QLatin1StringView, 9> kColumnTypes = {
    QLatin1StringView(" INTEGER"),   QLatin1StringView(" TEXT"),    QLatin1StringView(" VARCHAR"),
    QLatin1StringView(" TIMESTAMP"), QLatin1StringView(" FLOAT"),   QLatin1StringView(" BLOB"),
    QLatin1StringView(" REAL"),      QLatin1StringView(" BOOLEAN"), QLatin1StringView(" NUMERIC")};

constexpr std::array<QLatin1StringView, 10> kArchiveMarkers = {
    QLatin1StringView("$archiver"), QLatin1StringView("$version"),  QLatin1StringView("$objects"),
    QLatin1StringView("$top"),      QLatin1StringView("$class"),    QLatin1StringView("NSKeyed"),
    QLatin1StringView("NS.data"),   QLatin1StringView("NS.string"), QLatin1StringView("NS.objects"),
    QLatin1StringView("NS.keys")};

// clang-format off
constexpr std::array<QLatin1StringView, 15> kInternalPrefixes = {
    QLatin1StringView("ns"), QLatin1StringView("vn"), QLatin1StringView("cr"),
    QLatin1StringView("pl"), QLatin1StringView("dd"), QLatin1StringView("richlink"),
    QLatin1StringView("dominantcolor"), QLatin1StringView("kcr"), QLatin1StringView("cametadata"),
    QLatin1StringView("sqlite_"), QLatin1StringView("z_"), QLatin1StringView("zbackup"),
    QLatin1StringView("cloudkit"), QLatin1StringView("ck"), QLatin1StringView("bplist")};
// clang-format on

bool looksLikeProse(const QString &t, const TraceCounts &counts)
{
    if (!t.contains(u' ') || double(counts.letters) / double(counts.characters) < 0.55)
        return false;
    int words = 0;
    for (const QString &word : t.split(u' ', Qt::SkipEmptyParts)) {
        if (traceCounts(word).characters >= 2 && hasLetter(word) && ++words >= 2)
            return true;
    }
    return false;
}

} // namespace

namespace {

// The fragment as a trace when it reads like content (trimmed, a link from its start), none
// when it is database noise. A whole field of a deleted record is one message however long:
// past the length a fragment may have, it is judged by its start and kept whole.
std::optional<QString> readableTrace(const QString &fragment, bool wholeField = false)
{
    static const QRegularExpression linkStart(QStringLiteral("https?://|www\\."),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression imageName(QStringLiteral("img_[0-9]"));

    QString t = traceTrimmed(fragment);
    QString judged = t;
    if (wholeField && traceCounts(t).characters > kMaxTraceLength) {
        judged.truncate(kMaxTraceLength);
        // Not between the two halves of a surrogate pair.
        if (judged.back().isHighSurrogate())
            judged.chop(1);
    }
    const TraceCounts counts = traceCounts(judged);
    if (counts.characters < kMinTraceLength || counts.characters > kMaxTraceLength)
        return std::nullopt;
    const QString lower = judged.toLower();

    bool isLink = false;
    if (lower.contains(QLatin1StringView("http")) || lower.contains(QLatin1StringView("www."))) {
        isLink = true;
        if (const QRegularExpressionMatch match = linkStart.match(judged); match.hasMatch()) {
            t = t.mid(match.capturedStart());
            judged = judged.mid(match.capturedStart());
        }
    }
    const bool isAddress = judged.contains(u'@') && lower.contains(u'.') &&
                           !judged.contains(u' ') && counts.letters > 3;
    const bool isNumber = counts.digits >= 7 && counts.digits <= 16 && counts.letters < 3;

    if (imageName.match(lower).hasMatch() || containsAnyOf(lower, kMediaNameParts) || isLink ||
        isAddress || isNumber)
        return t;
    const QString upper = judged.toUpper();
    if (containsAnyOf(upper, kSchemaStatements))
        return std::nullopt;
    const auto typeWords =
        std::count_if(kColumnTypes.cbegin(), kColumnTypes.cend(),
                      [&](QLatin1StringView type) { return upper.contains(type); });
    if (typeWords >= 3)
        return std::nullopt;
    if (containsAnyOf(judged, kArchiveMarkers) ||
        std::any_of(kInternalPrefixes.cbegin(), kInternalPrefixes.cend(),
                    [&](QLatin1StringView prefix) { return lower.startsWith(prefix); }))
        return std::nullopt;
    if (!looksLikeProse(judged, counts))
        return std::nullopt;
    return t;
}

// Appends a trace unless the same text in another letter case was taken already.
void takeTrace(const QString &trace, QSet<QString> &taken, QStringList &out)
{
    const QString lower = trace.toLower();
    if (!taken.contains(lower)) {
        taken.insert(lower);
        out.append(trace);
    }
}

} // namespace

QStringList DeviceModel::readableTraces(const QStringList &fragments)
{
    QSet<QString> taken;
    QStringList out;
    for (const QString &fragment : fragments) {
        if (const auto trace = readableTrace(fragment))
            takeTrace(*trace, taken, out);
    }
    return out;
}

QStringList DeviceModel::recordTraces(const QList<QStringList> &pieces)
{
    // Two deletions of the same text are two traces; the carver already read each record once.
    QStringList out;
    for (const QStringList &piece : pieces) {
        if (const auto trace = recordTrace(piece))
            out.append(*trace);
    }
    return out;
}

std::optional<QString> DeviceModel::recordTrace(const QStringList &piece)
{
    // Its first field that reads like content (a message's text, not its identifier).
    for (const QString &field : piece) {
        if (auto trace = readableTrace(field, true))
            return trace;
    }
    return std::nullopt;
}
