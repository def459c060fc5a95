#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the app's own chooser takes, decided in one place from two inputs only: the rows
// highlighted, each by its name's own bytes, and the text of a field (the Folder field, or the
// Name / Save as field) where it says something other than the rows do. A row's shown text is
// never turned back into a name: a name that is not UTF-8 is shown escaped, and that text read
// as bytes names another file (its look-alike) or none.
//
// Text typed that names something there is taken (a folder other than the one shown is opened
// first, and taken by the next press); text that names nothing is refused and keeps the accept
// button off, with why; nothing else is ever taken. The folder shown is taken only when the
// Folder field is empty or names it and no row is highlighted. Every highlighted row is taken.
namespace ChooserChoice {

enum class Mode { Folder, File, Files, Save };

struct Row
{
    QByteArray name; // the name's own bytes
    QString shown;   // as the row shows it
    bool isDir = false;
    bool operator==(const Row &) const = default;
};

// What is at a path (stat, links followed).
struct Found
{
    bool there = false;
    bool folder = false;
    int error = 0; // errno when not there
};
using LookUp = std::function<Found(const QByteArray &path)>;
// Looks on the disk. Blocks: run it off the GUI thread.
[[nodiscard]] Found lookUp(const QByteArray &path);

struct Input
{
    Mode mode = Mode::Folder;
    QByteArray folder; // the folder shown, absolute and clean
    QByteArray home;
    QList<Row> rows; // highlighted, top first
    QString folderField;
    QString nameField; // none in folder mode
    QString defaultSuffix;
    bool takesAnyName = false; // a name that is not text can be taken
    bool operator==(const Input &) const = default;
};

struct Answer
{
    enum class From { Rows, FolderShown, FolderField, NameField };
    From from = From::Rows;
    QList<QByteArray> paths; // taken
    QByteArray enter;        // a folder to open instead of taking anything
    QString refusal;         // why nothing is taken
    // The refusal is about text typed: the accept button stays off until the text changes.
    bool typedRefused = false;
};

// The text the highlighted rows put into the name field: one file's name as shown, several
// each in quotes; folders say nothing there.
[[nodiscard]] QString rowsSay(const QList<Row> &rows);

// A folder as the Folder field shows it.
[[nodiscard]] QString folderText(const QByteArray &folder);

// The bytes of text typed: where it begins with the folder shown as the Folder field shows it,
// that part is the folder's own bytes. None when the rest holds U+FFFD, which marks a name
// shown escaped and never reads back as its bytes.
[[nodiscard]] std::optional<QByteArray> typedBytes(const QString &text, const QByteArray &folder);

// Whether the answer rests on text typed, which must be looked up on the disk.
[[nodiscard]] bool readsTyping(const Input &input);

// The answer; lookUp is asked only when readsTyping(input).
[[nodiscard]] Answer decide(const Input &input, const LookUp &lookUp);

// What is said of text typed that holds U+FFFD.
[[nodiscard]] QString escapedTypedText(const QString &text);

// What is said of a path typed that is not there.
[[nodiscard]] QString notThereText(const QByteArray &path, int error);

} // namespace ChooserChoice
