#pragma once

#include "Module.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The tools of the "Workbench" grid: every tool but the daily-clean schedule, filtered by
// title and sorted by title.
class ToolkitFilter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ToolkitFilter(QObject *parent = nullptr) : QObject(parent) {}

    // The query is used exactly as typed (never trimmed); an empty query keeps every tool.
    [[nodiscard]] static QList<Module> tools(const QString &query);
    // Case-insensitive containment of the query as typed.
    [[nodiscard]] static bool matches(const QString &title, const QString &query);
    // Compares normalised titles code point by code point, not by the locale's collation,
    // so capitals sort before small letters and a blank or "&" before any letter.
    [[nodiscard]] static bool titleLess(const QString &a, const QString &b);

    // The same list as Module values for the grid's model.
    Q_INVOKABLE [[nodiscard]] QVariantList filtered(const QString &query) const;
};
