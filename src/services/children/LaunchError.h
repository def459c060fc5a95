#pragma once

#include <QException>
#include <QString>

// A child process that could not be started; the only failure of shell().
class LaunchError : public QException
{
public:
    explicit LaunchError(QString message) : m_message(std::move(message)) {}

    void raise() const override { throw *this; }
    [[nodiscard]] LaunchError *clone() const override { return new LaunchError(*this); }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};
