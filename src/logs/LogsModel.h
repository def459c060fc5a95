#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "AdvisorModel.h"

// The logs screen over its fixed log sources. Its state is completed by its own tool; for
// now only what the app shell needs.
class LogsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(AdvisorModel *advisor READ advisor CONSTANT)

public:
    explicit LogsModel(QObject *parent = nullptr);

    [[nodiscard]] AdvisorModel *advisor() const { return m_advisor; }

private:
    AdvisorModel *m_advisor = nullptr;
};
