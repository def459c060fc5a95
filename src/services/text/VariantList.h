#pragma once

#include <QList>
#include <QVariant>
#include <QVariantList>

// A list of records as QML reads it: each record wrapped in a QVariant.
template<typename T> [[nodiscard]] QVariantList toVariantList(const QList<T> &list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const T &value : list)
        out.append(QVariant::fromValue(value));
    return out;
}
