#pragma once

#include "Module.h"

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The dashboard's enumerations, readable from QML as Overview.Running, Overview.Attention, ...
namespace Overview {
Q_NAMESPACE
QML_NAMED_ELEMENT(Overview)

enum class StepState { Running, Done };
Q_ENUM_NS(StepState)

// Unchecked: the checkup could not reach a verdict here (a tool missing, nothing to look at);
// it is neither good nor a warning.
enum class Status { Good, Attention, Info, Unchecked };
Q_ENUM_NS(Status)

} // namespace Overview

// One step of the Smart Scan's list.
struct OverviewScanStep
{
    Q_GADGET
    QML_VALUE_TYPE(overviewScanStep)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(Overview::StepState state MEMBER state)
    Q_PROPERTY(bool done READ isDone)

public:
    QString id;
    QString title;
    QString symbol;
    Overview::StepState state = Overview::StepState::Running;

    [[nodiscard]] bool isDone() const { return state == Overview::StepState::Done; }

    friend bool operator==(const OverviewScanStep &, const OverviewScanStep &) = default;
};

// The totals of one cleaning list: what is safe to clean and what needs a look.
struct OverviewCategory
{
    Q_GADGET
    QML_VALUE_TYPE(overviewCategory)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(Module module MEMBER module)
    Q_PROPERTY(qint64 safeBytes MEMBER safeBytes)
    Q_PROPERTY(qint64 reviewBytes MEMBER reviewBytes)
    Q_PROPERTY(int safeCount MEMBER safeCount)
    Q_PROPERTY(int reviewCount MEMBER reviewCount)
    Q_PROPERTY(QString unavailable MEMBER unavailable)

public:
    QString id;
    QString title;
    QString symbol;
    Module module = Module::System;
    qint64 safeBytes = 0;
    qint64 reviewBytes = 0;
    int safeCount = 0;
    int reviewCount = 0;
    // Why the list could not look at all (its own screen says "Not available"); empty when
    // it could. Its zeros are then no measurement.
    QString unavailable;

    friend bool operator==(const OverviewCategory &, const OverviewCategory &) = default;
};

// One verdict card: a title, how it stands, one sentence and the tool it belongs to.
struct OverviewCheckup
{
    Q_GADGET
    QML_VALUE_TYPE(overviewCheckup)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(Overview::Status status MEMBER status)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool hasModule READ hasModule)
    Q_PROPERTY(Module module READ moduleOrDefault)

public:
    QString id;
    QString title;
    QString symbol;
    Overview::Status status = Overview::Status::Good;
    QString detail;
    std::optional<Module> module;

    [[nodiscard]] bool hasModule() const { return module.has_value(); }
    [[nodiscard]] Module moduleOrDefault() const { return module.value_or(Module::System); }

    friend bool operator==(const OverviewCheckup &, const OverviewCheckup &) = default;
};
