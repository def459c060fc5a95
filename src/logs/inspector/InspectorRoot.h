#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One of the inspector's fixed starting folders.
struct InspectorRoot
{
    Q_GADGET
    QML_VALUE_TYPE(inspectorRoot)

    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString path MEMBER path)

public:
    QString name;
    QString path;

    friend bool operator==(const InspectorRoot &, const InspectorRoot &) = default;
};
