#pragma once

#include "Module.h"

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One alarm chip of the menu bar widget: what it says, its symbol and colour, and the tool
// that deals with it.
struct WidgetAlarm
{
    Q_GADGET
    QML_VALUE_TYPE(widgetAlarm)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(Module module MEMBER module)

public:
    QString id;
    QString text;
    QString icon;
    QColor color;
    Module module = Module::Storage;

    friend bool operator==(const WidgetAlarm &, const WidgetAlarm &) = default;
};
