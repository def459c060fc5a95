#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The rule for text the window draws, checked over QML sources rather than over the pages a
// walk happens to reach: every value a text item, a control's label, a tooltip or a title is
// given is text the QML writes itself (literals, numbers, the kit's formatters of numbers) or
// text already cut and marked, by the kit (Appearance.shownText, Appearance.shownBody) or by
// its model. A model says a member is cut by its name: shownName, shownRow(i), shownTables. A
// text item lays out everything it is given, so a name, cell or answer of a megabyte that
// reaches one whole holds the window; a member whose every C++ declaration is a number, a
// flag, a colour or a date is no text and passes.
//
// The value of a binding is followed through ids, properties, aliases, functions, delegates
// (modelData and roles lead to the view's model), a component's inputs (every place the
// component is used gives one) and what a loader's code gives the object it loaded
// ("onLoaded: item.title = x"), so the place named is where the uncut value enters.
//
// And every text is drawn as plain text: a Text or Label says textFormat: Text.PlainText (the
// kit's text components say it for their uses), no text item takes another format (by its own
// binding, a Binding or a state's PropertyChanges) but the kit's one composer of rich text
// from escaped parts (Appearance.richText), and no text from
// outside, cut or not, reaches a label that a control's style lays out as markup (a button's,
// a delegate's, a group box's title, a chart's labels, a placeholder).
namespace ShownTextRule {

struct Finding
{
    // Uncut: a value from outside reaches a drawn text uncut. Markup: a text is laid out as
    // markup (a text item without plain format, or a control whose style draws its label as
    // markup given text from outside, cut or not).
    enum class Kind { Uncut, Markup };
    Kind kind = Kind::Uncut;
    QString file; // where the value enters, relative to the source root
    int line = 0;
    QString chain; // the value as the QML reads it: "db.vm.previewTables[]"
    QString sink;  // the text it reaches: "logs/inspector/X.qml:60 text of Text"
    // Where the value is read in its file's source (UTF-16 units), when known.
    qsizetype begin = 0;
    qsizetype end = 0;
    // Whether the text it reaches wraps its lines.
    bool wraps = false;

    [[nodiscard]] QString text() const;
    friend bool operator==(const Finding &, const Finding &) = default;
};

class Checker
{
public:
    Checker();
    ~Checker();
    Checker(const Checker &) = delete;
    Checker &operator=(const Checker &) = delete;

    // path: as findings should name it ("logs/inspector/InspectorTableGrid.qml").
    void addQml(const QString &path, const QString &source);
    // A header of the app: its Q_PROPERTY types tell numbers from texts, its singletons and
    // their constants are the app's own vocabulary.
    void addHeader(const QString &source);

    // A function or member ("Appearance.glyph", "Theme.x") whose text is the app's own
    // whatever it is given: the check's short list of what it lets through.
    void addOwnText(const QString &name);

    // Every place an uncut value reaches a drawn text, in file and line order.
    [[nodiscard]] QList<Finding> findings();
    // What the reader could not read: a file the check can't follow fails it.
    [[nodiscard]] QStringList errors() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ShownTextRule
