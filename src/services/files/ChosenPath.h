#pragma once

#include <QByteArray>
#include <QString>

// What a file dialog answered, turned back into the file it stands for. A dialog lists a
// folder as text: a name that is not UTF-8 reads with U+FFFD where its bad bytes are, and the
// path it answers with then names a look-alike (a sibling that really holds U+FFFD) or
// nothing. So each part of the answer is matched against the names its folder holds, by how
// they read: one name that reads so is that name's bytes; two (a name that is not text and
// its look-alike) can't be told apart, and the answer is refused rather than guessed.
namespace ChosenPath {

struct Resolved
{
    // The path's own bytes; empty when refused.
    QByteArray path;
    // Why the answer can't be taken, for the user; empty when it can.
    QString refusal;
};

enum class Last {
    // Everything the path names must be there (a file or folder to open).
    Existing,
    // Its last name may be new (a file to save).
    MayBeNew,
};

// answered: the path as the dialog gave it (a local file URL's bytes, which carry a name's
// own bytes where the dialog kept them). textOnly refuses a path that is not text, for a
// tool that can only work with paths as text.
[[nodiscard]] Resolved resolve(const QByteArray &answered, Last last, bool textOnly);

} // namespace ChosenPath
