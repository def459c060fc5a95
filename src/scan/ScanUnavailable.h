#pragma once

#include <QException>
#include <QString>

// A scanner that could not look (a tool it needs is missing, nothing it relies on could be
// read) fails with this and its reason, so the list says so instead of "already clean".
class ScanUnavailable : public QException
{
public:
    explicit ScanUnavailable(QString reason) : m_reason(std::move(reason)) {}

    void raise() const override { throw *this; }
    [[nodiscard]] ScanUnavailable *clone() const override { return new ScanUnavailable(*this); }
    [[nodiscard]] QString reason() const { return m_reason; }

private:
    QString m_reason;
};
