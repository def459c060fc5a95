#pragma once

#include <QList>
#include <QObject>
#include <QString>

// Every value a model's property takes from now on, in order. Work a model starts may end
// before the call that started it returns (a follow-up runs at once when its future has
// finished already), so a property read right after the call ("busy", "Scanning…") is a
// passing state a loaded machine can miss; what the model said while it worked is read from
// here instead.
template<typename Model, typename Value> class SaidRecord
{
public:
    SaidRecord(const Model &model, void (Model::*changed)(), Value (Model::*read)() const)
        : m_connection(QObject::connect(&model, changed, [this, &model, read] {
              m_values.append((model.*read)());
          }))
    {
    }
    ~SaidRecord() { QObject::disconnect(m_connection); }
    SaidRecord(const SaidRecord &) = delete;
    SaidRecord &operator=(const SaidRecord &) = delete;

    [[nodiscard]] const QList<Value> &values() const { return m_values; }
    [[nodiscard]] bool said(const Value &value) const { return m_values.contains(value); }

private:
    QList<Value> m_values;
    QMetaObject::Connection m_connection;
};

// What isBusy said.
template<typename Model> class BusyRecord : public SaidRecord<Model, bool>
{
public:
    explicit BusyRecord(const Model &model)
        : SaidRecord<Model, bool>(model, &Model::isBusyChanged, &Model::isBusy)
    {
    }
    // It said it was busy at some point since the record began.
    [[nodiscard]] bool wentBusy() const { return this->said(true); }
};

// What status said.
template<typename Model> class StatusRecord : public SaidRecord<Model, QString>
{
public:
    explicit StatusRecord(const Model &model)
        : SaidRecord<Model, QString>(model, &Model::statusChanged, &Model::status)
    {
    }
};
