#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "ScanListModel.h"

// The search for every trace of an app by name. Its state is completed by its own tool; for
// now only what the app shell needs.
class TraceSearchModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(ScanListModel *results READ results NOTIFY resultsChanged)

public:
    explicit TraceSearchModel(QObject *parent = nullptr);

    [[nodiscard]] ScanListModel *results() const { return m_results; }

signals:
    void resultsChanged();

private:
    ScanListModel *m_results = nullptr;
};
