#pragma once

#include <QList>
#include <QObject>

// Every value a model's isBusy takes from now on, in order. Work a model starts may end before
// the call that started it returns (a follow-up runs at once when its future has finished
// already), so isBusy read right after the call is a passing state a loaded machine can miss;
// what the model said while it worked is read from here instead.
template<typename Model> class BusyRecord
{
public:
    explicit BusyRecord(const Model &model)
        : m_connection(QObject::connect(&model, &Model::isBusyChanged,
                                        [this, &model] { m_values.append(model.isBusy()); }))
    {
    }
    ~BusyRecord() { QObject::disconnect(m_connection); }
    BusyRecord(const BusyRecord &) = delete;
    BusyRecord &operator=(const BusyRecord &) = delete;

    [[nodiscard]] const QList<bool> &values() const { return m_values; }
    // It said it was busy at some point since the record began.
    [[nodiscard]] bool wentBusy() const { return m_values.contains(true); }

private:
    QList<bool> m_values;
    QMetaObject::Connection m_connection;
};
