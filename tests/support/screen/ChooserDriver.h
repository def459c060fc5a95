#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <Qt>

class ChooserPanel;
class QAbstractItemView;
class QObject;

// Driving the app's file chooser (FileChooser) as a user does: its dialog (the app's own,
// ChooserPanel, where the platform has none) is a window of its own. Rows are found by the
// text they show.
namespace ChooserDriver {

// The chooser's dialog once it is shown; null when it does not open.
[[nodiscard]] ChooserPanel *shownPanel(QObject *chooser);
// The rows the dialog shows (its list).
[[nodiscard]] QAbstractItemView *rows(ChooserPanel *panel);
// Takes the dialog to a folder, as its path field or sidebar would, and waits until the
// folder's rows are listed (each name in expected shown).
bool goTo(ChooserPanel *panel, const QString &folder, const QList<QString> &expected = {});
// The rows shown with that text, top first.
[[nodiscard]] int rowsShowing(ChooserPanel *panel, const QString &text);
// A click on the row that shows text (the n-th of them): it is highlighted (with Ctrl, added
// to the rows highlighted where several can be).
bool clickRow(ChooserPanel *panel, const QString &text, int nth = 0,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A click on the first row that shows text, once it is in sight, which leaves it unhighlighted:
// false when the row is not shown or the click highlighted it. (A row that can't be chosen is
// not selectable, so the click's own handling decides; nothing later can change it.)
bool clickLeavesRowUnchosen(ChooserPanel *panel, const QString &text);
// A key pressed in the dialog's window, reaching whatever has the focus there.
void pressKey(ChooserPanel *panel, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types into the path field as a user does (the keyboard there, its text selected and typed
// over) and presses Return in it (unless told not to). False when the field can't be reached.
bool typePath(ChooserPanel *panel, const QString &text, bool pressReturn = true);
// The text of the path field.
[[nodiscard]] QString pathField(ChooserPanel *panel);
// The note under the rows (what the dialog says of the folder shown or of a path typed);
// empty when none is shown.
[[nodiscard]] QString note(ChooserPanel *panel);
// Replaces the text of the name field (a file to save).
bool typeName(ChooserPanel *panel, const QString &name);
// The text of the name field.
[[nodiscard]] QString nameField(ChooserPanel *panel);
// The accept button's text, and whether it can be pressed.
[[nodiscard]] QString acceptText(ChooserPanel *panel);
[[nodiscard]] bool acceptEnabled(ChooserPanel *panel);
// A click on the accept button.
bool pressAccept(ChooserPanel *panel);
// The keyboard on the accept button, as Tab takes it there.
bool focusAccept(ChooserPanel *panel);
// The refusal shown over the dialog, closed once read; empty when there is none.
[[nodiscard]] QString takeRefusal();
// Answers the question whether to replace a file that is there (Replace or Cancel); false
// when no such question is shown.
bool answerReplace(bool replace);

// The whole of a choice: the chooser opened already, its dialog taken to folder, the row
// showing highlight clicked (none when empty), accepted. False when a step failed.
bool choose(QObject *chooser, const QString &folder, const QString &highlight = {});
// The same for a file to save: the name typed into the name field.
bool save(QObject *chooser, const QString &folder, const QString &name);
// Closes the dialog with Escape; false when it stayed open.
bool cancel(QObject *chooser);

} // namespace ChooserDriver
