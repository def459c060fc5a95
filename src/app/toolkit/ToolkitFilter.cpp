#include "ToolkitFilter.h"

#include <algorithm>

bool ToolkitFilter::matches(const QString &title, const QString &query)
{
    return query.isEmpty() || title.contains(query, Qt::CaseInsensitive);
}

bool ToolkitFilter::titleLess(const QString &a, const QString &b)
{
    // UTF-16 order differs from scalar order above the surrogates, so compare UCS-4.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

QList<Module> ToolkitFilter::tools(const QString &query)
{
    QList<Module> result;
    for (Module module : Modules::allCases()) {
        if (module != Module::Schedule && matches(Modules::title(module), query))
            result.append(module);
    }
    std::stable_sort(result.begin(), result.end(), [](Module a, Module b) {
        return titleLess(Modules::title(a), Modules::title(b));
    });
    return result;
}

QVariantList ToolkitFilter::filtered(const QString &query) const
{
    QVariantList list;
    for (Module module : tools(query))
        list.append(QVariant::fromValue(module));
    return list;
}
