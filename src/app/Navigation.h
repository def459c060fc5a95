#pragma once

#include "Category.h"
#include "Module.h"
#include "Nav.h"
#include "Sub.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The navigation vocabulary for QML: titles, symbols, colours and cards of the tools and
// categories, and the top-level destinations. Constant data; C++ uses Modules:: and
// Categories:: directly.
class Navigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QVariantList modules READ modules CONSTANT)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)

public:
    explicit Navigation(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QVariantList modules() const;
    [[nodiscard]] QVariantList categories() const;

    Q_INVOKABLE [[nodiscard]] QString moduleRaw(Module module) const;
    // The tool of a raw value, or undefined when the text names none.
    Q_INVOKABLE [[nodiscard]] QVariant moduleFromRaw(const QString &raw) const;
    Q_INVOKABLE [[nodiscard]] QString moduleTitle(Module module) const;
    Q_INVOKABLE [[nodiscard]] QString moduleSymbol(Module module) const;
    Q_INVOKABLE [[nodiscard]] QColor moduleColor(Module module) const;
    Q_INVOKABLE [[nodiscard]] Category moduleCategory(Module module) const;

    Q_INVOKABLE [[nodiscard]] QString categoryRaw(Category category) const;
    Q_INVOKABLE [[nodiscard]] QVariant categoryFromRaw(const QString &raw) const;
    Q_INVOKABLE [[nodiscard]] QString categoryTitle(Category category) const;
    Q_INVOKABLE [[nodiscard]] QString categorySymbol(Category category) const;
    Q_INVOKABLE [[nodiscard]] QString categorySubtitle(Category category) const;
    Q_INVOKABLE [[nodiscard]] QColor categoryColor(Category category) const;
    // The category's cards as a list of sub values.
    Q_INVOKABLE [[nodiscard]] QVariantList categorySubs(Category category) const;

    Q_INVOKABLE [[nodiscard]] Nav categoryNav(Category category) const;
    Q_INVOKABLE [[nodiscard]] Nav dashboardNav() const { return Nav::dashboard(); }
    Q_INVOKABLE [[nodiscard]] Nav toolkitNav() const { return Nav::toolkit(); }
};
