#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A QML file read as far as a check of its bindings needs: its objects with their types, ids,
// declared properties, bindings and functions, and every binding's JavaScript expression as a
// small syntax tree. Not a full QML or JavaScript parser: enough to follow where the value of
// a binding comes from, never to run it.
namespace QmlOutline {

struct Token
{
    enum class Kind { Name, String, Template, Number, Regex, Punct, End };
    Kind kind = Kind::End;
    QString text;
    int line = 0;
    // A line break lies between this token and the one before.
    bool newlineBefore = false;
    // Where it lies in the source, in UTF-16 units.
    qsizetype begin = 0;
    qsizetype end = 0;
};

// One JavaScript expression or statement list.
struct Node
{
    enum class Kind {
        Literal,  // a string, number, true, false, null, undefined, a regular expression
        Template, // `...${a}...`: children are the substitutions
        Name,     // text
        Member,   // children[0].text
        Index,    // children[0][children[1]]
        Call,     // children[0](children[1...])
        Binary,   // children[0] text children[1]
        Ternary,  // children[0] ? children[1] : children[2]
        Unary,    // text children[0]
        Array,    // [children...]
        Object,   // {text-keys: children...}
        Function, // an arrow function or function expression: its value is no text; its
                  // body (a Block) is children[0], its parameters locals without a value
        New,      // new children[0]
        Block,    // statements: returns (children) and locals (locals)
    };
    Kind kind = Kind::Literal;
    QString text;
    int line = 0;
    // Where the expression lies in the file's source (UTF-16 units); empty inside a template.
    qsizetype begin = 0;
    qsizetype end = 0;
    QList<std::shared_ptr<const Node>> children;
    // Block: the names declared with const, let or var, and what each is given (null for a
    // function's parameter).
    QList<QPair<QString, std::shared_ptr<const Node>>> locals;
    // Block: its expression statements ("label.text = x", "store.append({...})") and the
    // functions defined inside it, whose effects are theirs.
    QList<std::shared_ptr<const Node>> effects;
};
using NodePtr = std::shared_ptr<const Node>;

struct Binding
{
    QString name; // "text", "ToolTip.text", "anchors.fill"
    int line = 0;
    QString source; // the expression as written
    NodePtr value;  // null for an object value (see Object::parentProperty of the child)
};

struct Property
{
    QString type; // "string", "int", "var", "alias", "InspectorModel", "list<Item>"
    QString name;
    int line = 0;
    bool required = false;
    NodePtr value; // its initial value, if any
    QString source;
};

struct Function
{
    QString name;
    QStringList parameters;
    int line = 0;
    NodePtr body; // a Block
};

struct Object
{
    QString type;
    QString id;
    int line = 0;
    int parent = -1;
    // The property of the parent that holds this object ("delegate", "contentItem"); empty
    // for a child of the default property.
    QString parentProperty;
    // The name of the inline component this object is the root of ("component Row: Item").
    QString inlineComponent;
    QList<Binding> bindings;
    QList<Property> properties;
    QList<Function> functions;
    QList<int> children;

    [[nodiscard]] const Binding *binding(const QString &name) const;
    [[nodiscard]] const Property *property(const QString &name) const;
    [[nodiscard]] const Function *function(const QString &name) const;
};

struct File
{
    QString path;      // as given
    QString component; // the type the file declares: its base name
    bool singleton = false;
    QList<Object> objects; // objects[0] is the root
    // What could not be read, with its line: a check should fail on any.
    QStringList errors;
};

[[nodiscard]] QList<Token> tokenize(const QString &source, QStringList *errors = nullptr);
[[nodiscard]] File parse(const QString &path, const QString &source);
// One expression on its own, for tests of a rule over expressions.
[[nodiscard]] NodePtr parseExpression(const QString &source);

} // namespace QmlOutline
