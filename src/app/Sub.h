#pragma once

#include "Module.h"

#include <QHashFunctions>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One tool card of a category page. Its title may differ from the tool's own title; its
// identity is the tool's raw value, so two cards of one tool share an id.
struct Sub
{
    Q_GADGET
    QML_VALUE_TYPE(sub)

    Q_PROPERTY(Module module MEMBER module)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString blurb MEMBER blurb)
    Q_PROPERTY(QString id READ id)

public:
    Module module = Module::Uninstaller;
    QString title;
    QString blurb;

    [[nodiscard]] QString id() const { return Modules::toRaw(module); }

    friend bool operator==(const Sub &, const Sub &) = default;
};

inline size_t qHash(const Sub &sub, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(sub.module), sub.title, sub.blurb);
}
