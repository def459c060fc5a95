#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The read-only inspector of log, cache and container folders. Its state is completed by its own
// tool; for now only what the app shell needs.
class InspectorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit InspectorModel(QObject *parent = nullptr);
};
