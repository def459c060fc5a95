#pragma once

#include <QString>

#include <optional>

// Why a file can't be saved where it is meant to go, when a writer that doesn't say why (such as
// QSettings, whose status is only "access error") failed: the steps of a save tried again one by
// one (its folders made, a new file made beside it, the room it takes), each with the system's
// own error. None when every step works now (what failed is gone, or was something else).
namespace WriteProbe {

struct Refusal
{
    QString step; // what could not be done, with the path it was done to
    int error = 0; // errno

    // "<step>: <the system's message> (<the error's name>)"
    [[nodiscard]] QString text() const;
    friend bool operator==(const Refusal &, const Refusal &) = default;
};

// Tries the steps of saving fileName anew with bytes in it. Leaves no file behind; the folders
// a save would make are made.
[[nodiscard]] std::optional<Refusal> whyNotSaved(const QString &fileName, qint64 bytes);

} // namespace WriteProbe
