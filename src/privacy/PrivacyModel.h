#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "AdvisorModel.h"
#include "ScanListModel.h"

// The privacy cleaner and inventory. Its state is completed by its own tool; for now only
// what the app shell needs.
class PrivacyModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(ScanListModel *inventory READ inventory CONSTANT)
    Q_PROPERTY(AdvisorModel *advisor READ advisor CONSTANT)

public:
    explicit PrivacyModel(QObject *parent = nullptr);

    [[nodiscard]] ScanListModel *inventory() const { return m_inventory; }
    [[nodiscard]] AdvisorModel *advisor() const { return m_advisor; }

private:
    ScanListModel *m_inventory = nullptr;
    AdvisorModel *m_advisor = nullptr;
};
