#pragma once

#include "Module.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Which screen shows each tool, and what the screen is given from the root model. Every
// screen gets the very model object the root model holds, never a copy.
class ModuleRoutes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ModuleRoutes(QObject *parent = nullptr) : QObject(parent) {}

    // The screen's type name ("ScanListView"); empty for a tool with no page of its own.
    Q_INVOKABLE [[nodiscard]] static QString screenName(Module module);
    // The arguments the tool's screen is created with: its model (or models) taken from the
    // root model, the root model itself as "model", and the fixed extras of the tool.
    Q_INVOKABLE [[nodiscard]] static QVariantMap arguments(QObject *appModel, Module module);
    // Where a screen type's file is in the module's resources; empty while the screen is
    // not built, so callers show a placeholder instead of failing to load it.
    Q_INVOKABLE [[nodiscard]] static QUrl screenUrl(const QString &typeName);
    // The url of the tool's screen, or empty (placeholder) when it has none or isn't built.
    Q_INVOKABLE [[nodiscard]] static QUrl moduleUrl(Module module);
};
