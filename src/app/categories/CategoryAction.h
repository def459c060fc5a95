#pragma once

#include "Category.h"
#include "Module.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The one action of a category page's header: Smart Sweep for the Pulse category, the
// category's first tool for every other.
class CategoryAction : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CategoryAction(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] static QString titleFor(Category category);
    [[nodiscard]] static QString symbolFor(Category category);
    [[nodiscard]] static bool runsSmartSweep(Category category);
    // The tool the button opens; nothing for Smart Sweep or a category without cards.
    [[nodiscard]] static std::optional<Module> toolFor(Category category);

    Q_INVOKABLE [[nodiscard]] QString title(Category category) const { return titleFor(category); }
    Q_INVOKABLE [[nodiscard]] QString symbol(Category category) const
    {
        return symbolFor(category);
    }
    Q_INVOKABLE [[nodiscard]] bool isSmartSweep(Category category) const
    {
        return runsSmartSweep(category);
    }
    // The tool as a Module value, or undefined.
    Q_INVOKABLE [[nodiscard]] QVariant tool(Category category) const;
};
