#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Second opinions from a language model running on this Mac; starts with no backend. Its state is
// completed by its own tool; for now only what the app shell needs.
class AdvisorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

public:
    explicit AdvisorModel(QObject *parent = nullptr);
};
