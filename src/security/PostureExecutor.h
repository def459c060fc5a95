#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

// What carries out the security-level changes; the shipped one runs shell commands, tests
// substitute their own. The answer is none on success, else the message for the user.
class PostureExecutor
{
public:
    virtual ~PostureExecutor() = default;
    [[nodiscard]] virtual QFuture<std::optional<QString>> run(const QStringList &commands,
                                                              bool admin) = 0;
};
