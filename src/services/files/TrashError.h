#pragma once

#include <QException>
#include <QString>

// A move to the Trash that the file system refused; carries the file system's message.
class TrashError : public QException
{
public:
    explicit TrashError(QString message) : m_message(std::move(message)) {}

    void raise() const override { throw *this; }
    [[nodiscard]] TrashError *clone() const override { return new TrashError(*this); }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};
