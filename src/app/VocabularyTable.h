#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The navigation vocabularies keep one row per case, in declaration order, each row with
// the case's raw text in `raw`. These read such a table.
namespace VocabularyTable {

template<typename Enum, typename Row, std::size_t N>
[[nodiscard]] QList<Enum> allCases(const std::array<Row, N> &)
{
    QList<Enum> cases;
    cases.reserve(qsizetype(N));
    for (std::size_t i = 0; i < N; ++i)
        cases.append(Enum(i));
    return cases;
}

// Exact comparison: "Geo" names nothing when the raw text is "geo".
template<typename Enum, typename Row, std::size_t N>
[[nodiscard]] std::optional<Enum> fromRaw(const std::array<Row, N> &rows, const QString &raw)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (raw == QLatin1String(rows[i].raw))
            return Enum(i);
    }
    return std::nullopt;
}

} // namespace VocabularyTable
