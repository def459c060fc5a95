#pragma once

#include "InstalledApp.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// One universal app: its main executable's architectures, the bytes of its slices other
// than arm64, and how many language folders it carries. Identified by the app's path.
struct FatApp
{
    Q_GADGET
    QML_VALUE_TYPE(fatApp)

    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(InstalledApp app MEMBER app)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString path READ id)
    Q_PROPERTY(QStringList archs MEMBER archs)
    Q_PROPERTY(qint64 foreignBytes MEMBER foreignBytes)
    Q_PROPERTY(int lprojCount MEMBER lprojCount)
    Q_PROPERTY(QString detail READ detail)

public:
    InstalledApp app;
    QStringList archs;
    qint64 foreignBytes = 0;
    int lprojCount = 0;

    [[nodiscard]] QString id() const { return app.path(); }
    [[nodiscard]] QString name() const { return app.name; }
    // "x86_64 + arm64  ·  12 languages  ·  /Applications/Tool.app"
    [[nodiscard]] QString detail() const;

    friend bool operator==(const FatApp &, const FatApp &) = default;
};
