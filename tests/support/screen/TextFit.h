#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QQuickItem;

// Finds the texts a screen shows cut: ended in an ellipsis, stopped short of their lines, or
// running past the room they were given or past an ancestor that clips them.
namespace TextFit {

struct Cut
{
    QPointer<QQuickItem> item;
    QString text;
    // How it is cut: "elided", "wider than its room", ...
    QString how;
    // For a broken word: whether it would have fit on a line of its own (else it is only short).
    bool wordFitsLine = true;
};

// Every text item on screen under root (root included) whose content is cut. A text scrolled
// part out of a scrolling area's view is not cut: scrolling shows the rest.
[[nodiscard]] QList<Cut> cutTexts(QQuickItem *root);

// Whether a tooltip on the item or on one of its nearest ancestors gives the whole text.
[[nodiscard]] bool toldWhole(const Cut &cut);

// Every wrapping text on screen under root that breaks a line inside a word although the word
// would fit whole on a line of its own, or is short enough that any column should hold it
// ("node_m" / "odules" in a switch's label squeezed beside a field): a long word (a path, a
// hash) is broken only where there is no other place. Each with how "word broken: <word>".
[[nodiscard]] QList<Cut> brokenWords(QQuickItem *root);

// Every label on screen under root whose letters lie under or over another text's letters, a
// symbol or a control they are not part of (a group's title run into by its own size and
// buttons beside it): each with how "overlapped by <the other>". A text scrolled out of view
// or clipped away counts only for the part shown; a text's own shadow (a copy of it), a map's
// pins (which pan under what floats over the map) and a scroll bar (shown only while used) do
// not count.
[[nodiscard]] QList<Cut> overlappedTexts(QQuickItem *root);

// "<how>: <text>" with the text's first 80 characters, for a test's message.
[[nodiscard]] QString describe(const Cut &cut);

} // namespace TextFit
