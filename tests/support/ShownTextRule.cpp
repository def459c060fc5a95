#include "ShownTextRule.h"

#include "QmlOutline.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <list>
#include <optional>

namespace ShownTextRule {

using QmlOutline::Node;
using QmlOutline::NodePtr;

QString Finding::text() const
{
    if (kind == Kind::Markup && sink.isEmpty())
        return QStringLiteral("%1:%2: %3: draw it plain (textFormat: Text.PlainText) or compose it "
                              "with Appearance.richText")
            .arg(file)
            .arg(line)
            .arg(chain);
    if (kind == Kind::Markup)
        return QStringLiteral("%1:%2: %3 reaches %4, which lays it out as markup")
            .arg(file)
            .arg(line)
            .arg(chain, sink);
    return QStringLiteral("%1:%2: %3 reaches %4 uncut").arg(file).arg(line).arg(chain, sink);
}

namespace RuleDetail {

// What a value may be made of. Ok: text the QML writes itself, a number, text already cut.
// Model: a value from outside the QML not known to be cut (chain says which). Object: an
// object of a QML file, whose members are followed. Type: a type, singleton or namespace.
// Roles: the model roles of a delegate ("model.name").
struct Atom
{
    enum class Kind { Ok, Model, Object, Type, Roles };
    Kind kind = Kind::Ok;
    int file = -1;
    int obj = -1;
    QString name;
    int originFile = -1;
    int originLine = 0;
    // Model: the C++ class the value is, when known ("InspectorModel", "QList<ScanItem>").
    QString cls;
    // Where the expression that made it lies in its file, to wrap it there.
    qsizetype begin = 0;
    qsizetype end = 0;
    // Made at a property's declaration (given from outside the file, or a role): named where
    // it is read instead, once that is known.
    bool declared = false;
    // Ok: text from outside that is cut already (name and origin say where it was read). A
    // label that is laid out as markup must not be given it.
    bool outside = false;
};
using Value = QList<Atom>;

// Where a value is made or read.
struct Site
{
    int file = -1;
    int line = 0;
    qsizetype begin = 0;
    qsizetype end = 0;
    bool declared = false;
};

Site siteOf(int file, const QmlOutline::Node &node)
{
    return Site{file, node.line, node.begin, node.end, false};
}

Site declaredAt(int file, int line)
{
    return Site{file, line, 0, 0, true};
}

Atom ok()
{
    return Atom{};
}

bool startsShown(const QString &name)
{
    return name.size() > 5 && name.startsWith(QLatin1String("shown")) && name.at(5).isUpper();
}

// Types whose values are no text: numbers, flags, colours, dates, geometry.
bool isValueType(QString type)
{
    type.remove(QLatin1String("const"));
    type.remove(u'&');
    type = type.trimmed();
    static const QSet<QString> plain{
        "bool",       "int",    "uint",    "unsigned",    "qint64",   "quint64",   "qint32",
        "quint32",    "qint16", "quint16", "qint8",       "quint8",   "long",      "qlonglong",
        "qulonglong", "double", "qreal",   "float",       "size_t",   "qsizetype", "QColor",
        "QDateTime",  "QDate",  "QTime",   "QFont",       "QSize",    "QSizeF",    "QPoint",
        "QPointF",    "QRect",  "QRectF",  "real",        "color",    "date",      "font",
        "point",      "size",   "rect",    "enumeration", "vector2d", "vector3d",  "matrix4x4",
        "QImage",     "QPixmap"};
    return plain.contains(type);
}

// JavaScript methods whose result is a number or a flag, whatever they are called on.
bool yieldsNumber(const QString &method)
{
    static const QSet<QString> names{
        "indexOf",       "lastIndexOf",    "includes",    "startsWith", "endsWith",    "search",
        "localeCompare", "toFixed",        "toPrecision", "charCodeAt", "codePointAt", "some",
        "every",         "findIndex",      "test",        "getTime",    "valueOf",     "push",
        "unshift",       "hasOwnProperty", "getFullYear", "getMonth",   "getDate",     "getDay",
        "getHours",      "getMinutes"};
    return names.contains(method);
}

// Methods whose result holds what they were called on and their arguments.
bool passesThrough(const QString &method)
{
    static const QSet<QString> names{"arg",
                                     "concat",
                                     "replace",
                                     "replaceAll",
                                     "join",
                                     "padStart",
                                     "padEnd",
                                     "repeat",
                                     "slice",
                                     "substring",
                                     "substr",
                                     "trim",
                                     "trimStart",
                                     "trimEnd",
                                     "toUpperCase",
                                     "toLowerCase",
                                     "toLocaleUpperCase",
                                     "toLocaleLowerCase",
                                     "toString",
                                     "split",
                                     "map",
                                     "filter",
                                     "find",
                                     "reverse",
                                     "sort",
                                     "charAt",
                                     "at",
                                     "flat",
                                     "toLocaleString",
                                     "normalize",
                                     "pop",
                                     "shift",
                                     "get",
                                     "value"};
    return names.contains(method);
}

// Names of JavaScript and Qt that are no value from outside.
bool isGlobal(const QString &name)
{
    static const QSet<QString> names{"Math",
                                     "JSON",
                                     "Qt",
                                     "Number",
                                     "String",
                                     "Array",
                                     "Object",
                                     "Date",
                                     "console",
                                     "parseInt",
                                     "parseFloat",
                                     "isNaN",
                                     "isFinite",
                                     "encodeURIComponent",
                                     "decodeURIComponent",
                                     "qsTr",
                                     "qsTranslate",
                                     "qsTrId",
                                     "Boolean",
                                     "Promise",
                                     "NaN",
                                     "Infinity",
                                     "RegExp",
                                     "Symbol",
                                     "Map",
                                     "Set"};
    return names.contains(name);
}

// Calls of globals whose result holds their arguments.
bool globalPassesThrough(const QString &name)
{
    static const QSet<QString> names{"qsTr",
                                     "qsTranslate",
                                     "qsTrId",
                                     "String",
                                     "JSON.stringify",
                                     "Array.from",
                                     "Object.keys",
                                     "Object.values",
                                     "encodeURIComponent",
                                     "decodeURIComponent"};
    return names.contains(name);
}

// Properties every item has, which are no text: an unknown bare name in a binding that is one
// of these is the scope object's own.
bool isItemProperty(const QString &name)
{
    static const QSet<QString> names{"width",
                                     "height",
                                     "x",
                                     "y",
                                     "z",
                                     "implicitWidth",
                                     "implicitHeight",
                                     "visible",
                                     "enabled",
                                     "opacity",
                                     "truncated",
                                     "hovered",
                                     "pressed",
                                     "down",
                                     "checked",
                                     "focus",
                                     "activeFocus",
                                     "contentWidth",
                                     "contentHeight",
                                     "lineCount",
                                     "font",
                                     "color",
                                     "scale",
                                     "rotation",
                                     "highlighted",
                                     "availableWidth",
                                     "availableHeight",
                                     "padding",
                                     "spacing",
                                     "radius",
                                     "currentIndex",
                                     "count",
                                     "length",
                                     "containsMouse",
                                     "running",
                                     "status",
                                     "progress",
                                     "paintedWidth",
                                     "paintedHeight",
                                     "visualFocus",
                                     "checkState",
                                     "value",
                                     "from",
                                     "to",
                                     "position",
                                     "leftPadding",
                                     "rightPadding",
                                     "topPadding",
                                     "bottomPadding"};
    return names.contains(name);
}

const QSet<QString> &textItems()
{
    static const QSet<QString> names{"Text",      "Label",     "TextEdit",
                                     "TextInput", "TextField", "TextArea"};
    return names;
}

const QSet<QString> &buttonItems()
{
    static const QSet<QString> names{
        "Button",      "ToolButton",    "RoundButton",    "TabButton",
        "CheckBox",    "RadioButton",   "Switch",         "ItemDelegate",
        "MenuItem",    "CheckDelegate", "SwitchDelegate", "RadioDelegate",
        "DelayButton", "MenuBarItem",   "Action",         "SwipeDelegate"};
    return names;
}

// The properties of a Qt type that it draws as text.
QStringList drawnProperties(const QString &type, bool ownContent)
{
    if (textItems().contains(type))
        return {"text", "placeholderText"};
    if (buttonItems().contains(type))
        return ownContent ? QStringList() : QStringList{"text"};
    static const QSet<QString> titled{
        "Dialog", "Menu", "GroupBox", "Page", "Window", "ApplicationWindow", "ChartView"};
    if (titled.contains(type))
        return {"title"};
    if (type == u"ToolTip")
        return {"text"};
    // It lays out all it is given to measure it.
    if (type == u"TextMetrics")
        return {"text"};
    if (type == u"MessageDialog")
        return {"title", "text", "informativeText", "detailedText"};
    if (type == u"SystemTrayIcon")
        return {"tooltip"};
    if (type == u"PieSlice" || type == u"BarSet")
        return {"label"};
    if (type == u"BarCategoryAxis")
        return {"categories"};
    if (type == u"ValueAxis" || type == u"DateTimeAxis" || type == u"CategoryAxis")
        return {"titleText"};
    if (type.endsWith(QLatin1String("Series")))
        return {"name"};
    if (type == u"ComboBox")
        return ownContent ? QStringList{"displayText"} : QStringList{"displayText", "model"};
    return {};
}

// The properties that hold a component a view makes its delegates from.
bool holdsComponent(const QString &property)
{
    static const QSet<QString> names{"delegate",  "sourceComponent",  "header",    "footer",
                                     "highlight", "section.delegate", "component", "pinDelegate"};
    return names.contains(property);
}

struct Files
{
    QList<QmlOutline::File> files;
    // Component name -> (file, object) of its root.
    QHash<QString, QPair<int, int>> components;
    // Component name -> every object of that type.
    QHash<QString, QList<QPair<int, int>>> instances;
    QHash<QString, int> singletons; // QML singleton -> file
};

} // namespace RuleDetail

using namespace RuleDetail;

struct Checker::Impl
{
    Files q;
    // Each file's tokens, in the order of q.files, for the shapes read off the text itself.
    QList<QList<QmlOutline::Token>> tokens;
    // Member names whose every C++ declaration is no text.
    QHash<QString, bool> valueNames;
    QSet<QString> cppSingletons;
    QSet<QString> singletonConstants; // "Class.member"
    QSet<QString> enums;
    QSet<QString> ownText;
    QList<QPair<QString, QString>> headerProperties; // (type, name)
    // Class -> its QML-facing members (properties and invokable methods) -> their types.
    QHash<QString, QHash<QString, QString>> classMembers;
    QHash<QString, QString> bases; // class -> the class it derives from
    // "Class.method" -> the parameter types of each overload, and whether some overload
    // takes a parameter that may be text.
    QList<QPair<QString, QStringList>> invokableParameters;
    // "Class.method" -> for each parameter, whether some overload takes text there.
    QHash<QString, QList<bool>> textParameters;
    QHash<QString, QString> valueTypes; // QML value type name -> class
    bool indexed = false;

    QHash<QString, Value> memo;
    QSet<QString> busy;
    int depth = 0;

    void index()
    {
        if (indexed)
            return;
        indexed = true;
        for (int f = 0; f < q.files.size(); ++f) {
            const QmlOutline::File &file = q.files.at(f);
            if (file.objects.isEmpty())
                continue;
            q.components.insert(file.component, {f, 0});
            if (file.singleton)
                q.singletons.insert(file.component, f);
            for (int o = 0; o < file.objects.size(); ++o) {
                const QmlOutline::Object &obj = file.objects.at(o);
                if (!obj.inlineComponent.isEmpty()) {
                    q.components.insert(obj.inlineComponent, {f, o});
                    q.components.insert(file.component + u'.' + obj.inlineComponent, {f, o});
                }
                q.instances[obj.type].append({f, o});
            }
        }
        for (const auto &[type, name] : std::as_const(headerProperties)) {
            QString bare = type;
            bare.remove(QRegularExpression(QStringLiteral("^.*::")));
            const bool value = isValueType(type) || enums.contains(bare);
            const auto it = valueNames.find(name);
            if (it == valueNames.end())
                valueNames.insert(name, value);
            else
                *it = *it && value;
        }
        for (const auto &[qualified, types] : std::as_const(invokableParameters)) {
            QList<bool> &text = textParameters[qualified];
            for (qsizetype i = 0; i < types.size(); ++i) {
                if (text.size() <= i)
                    text << false;
                text[i] = text[i] || !isNoText(types.at(i));
            }
        }
        // Typed properties declared in QML count the same way.
        for (const QmlOutline::File &file : std::as_const(q.files)) {
            for (const QmlOutline::Object &obj : file.objects) {
                for (const QmlOutline::Property &p : obj.properties) {
                    if (p.type.isEmpty() || p.type == u"alias")
                        continue;
                    const bool value = isValueType(p.type);
                    const auto it = valueNames.find(p.name);
                    if (it == valueNames.end())
                        valueNames.insert(p.name, value);
                    else
                        *it = *it && value;
                }
            }
        }
    }

    const QmlOutline::Object &object(int file, int obj) const
    {
        return q.files.at(file).objects.at(obj);
    }

    // A component's root object, when type names a QML file or inline component.
    [[nodiscard]] std::optional<QPair<int, int>> componentOf(const QString &type) const
    {
        const auto it = q.components.find(type);
        if (it == q.components.end())
            return std::nullopt;
        return *it;
    }

    // The Qt type a type finally is: a component's root type, followed down.
    QString baseType(const QString &type, bool *ownContent = nullptr) const
    {
        QString current = type;
        for (int guard = 0; guard < 20; ++guard) {
            const auto root = componentOf(current);
            if (!root)
                break;
            const QmlOutline::Object &r = object(root->first, root->second);
            if (ownContent && (r.binding(QStringLiteral("contentItem")) ||
                               r.binding(QStringLiteral("delegate")) ||
                               hasObjectProperty(root->first, root->second, "contentItem") ||
                               hasObjectProperty(root->first, root->second, "delegate")))
                *ownContent = true;
            current = r.type;
        }
        const qsizetype dot = current.lastIndexOf(u'.');
        return dot < 0 ? current : current.mid(dot + 1);
    }

    bool hasObjectProperty(int file, int obj, const char *property) const
    {
        for (int child : object(file, obj).children) {
            if (object(file, child).parentProperty == QLatin1String(property))
                return true;
        }
        return false;
    }

    [[nodiscard]] bool isComponentRoot(int file, int obj) const
    {
        const QmlOutline::Object &o = object(file, obj);
        return obj == 0 || !o.inlineComponent.isEmpty();
    }

    // The objects whose properties are in scope for a binding on obj: obj's enclosing
    // component roots, innermost first (a delegate, a Component's object, the file's root).
    QList<int> scopeRoots(int file, int obj) const
    {
        QList<int> roots;
        for (int o = obj; o >= 0; o = object(file, o).parent) {
            const QmlOutline::Object &cur = object(file, o);
            const bool root = o == 0 || !cur.inlineComponent.isEmpty() ||
                              holdsComponent(cur.parentProperty) ||
                              (cur.parent >= 0 && object(file, cur.parent).type == u"Component") ||
                              isRepeated(file, o);
            if (root)
                roots << o;
        }
        return roots;
    }

    // A child of a Repeater or Instantiator is its delegate.
    bool isRepeated(int file, int obj) const
    {
        const QmlOutline::Object &o = object(file, obj);
        if (o.parent < 0 || !o.parentProperty.isEmpty())
            return false;
        const QString &type = object(file, o.parent).type;
        return type == u"Repeater" || type == u"Instantiator";
    }

    // The view whose delegate obj belongs to, if any; -1 and the file's root when the roles
    // come from where the file's component is used.
    int delegateView(int file, int obj, bool *fromUses) const
    {
        *fromUses = false;
        for (int o = obj; o >= 0; o = object(file, o).parent) {
            const QmlOutline::Object &cur = object(file, o);
            if (cur.parentProperty == u"delegate" || cur.parentProperty == u"section.delegate" ||
                cur.parentProperty == u"pinDelegate" || isRepeated(file, o))
                return cur.parent;
            if (cur.parent >= 0 && object(file, cur.parent).type == u"Component") {
                const QString id = object(file, cur.parent).id;
                if (!id.isEmpty()) {
                    const QmlOutline::File &f = q.files.at(file);
                    for (int v = 0; v < f.objects.size(); ++v) {
                        const QmlOutline::Binding *b = f.objects.at(v).binding("delegate");
                        if (b && b->value && b->value->kind == Node::Kind::Name &&
                            b->value->text == id)
                            return v;
                    }
                }
            }
            if (o == 0 || !cur.inlineComponent.isEmpty()) {
                *fromUses = true;
                return -1;
            }
        }
        return -1;
    }

    static QString plainType(QString type)
    {
        type.remove(QLatin1String("const"));
        type.remove(u'*');
        type.remove(u'&');
        type.remove(QLatin1String("[[nodiscard]]"));
        return type.simplified().remove(u' ');
    }

    // The class a declared type names, if the app's headers declare its members.
    QString classOf(const QString &declared) const
    {
        QString type = plainType(declared);
        if (const auto v = valueTypes.find(type); v != valueTypes.end())
            type = *v;
        if (classMembers.contains(type))
            return type;
        if (type.startsWith(QLatin1String("QList<")) && type.endsWith(u'>')) {
            const QString element = classOf(type.mid(6, type.size() - 7));
            if (!element.isEmpty())
                return QStringLiteral("QList<") + element + u'>';
        }
        return QString();
    }

    // The type of a member of a class or its bases; empty when none is declared.
    QString memberType(QString cls, const QString &name) const
    {
        for (int guard = 0; guard < 10 && !cls.isEmpty(); ++guard) {
            const auto members = classMembers.find(cls);
            if (members != classMembers.end()) {
                const auto it = members->find(name);
                if (it != members->end())
                    return *it;
            }
            cls = bases.value(cls);
        }
        return QString();
    }

    [[nodiscard]] bool isNoText(const QString &type) const
    {
        QString bare = plainType(type);
        bare.remove(QRegularExpression(QStringLiteral("^.*::")));
        return isValueType(plainType(type)) || enums.contains(bare);
    }

    // An element of a list value.
    static Atom element(const Atom &list)
    {
        Atom a = list;
        a.name += QStringLiteral("[]");
        a.cls = list.cls.startsWith(QLatin1String("QList<")) ? list.cls.mid(6, list.cls.size() - 7)
                                                             : QString();
        return a;
    }

    static Atom model(const QString &chain, const Site &at)
    {
        Atom a;
        a.kind = Atom::Kind::Model;
        a.name = chain;
        a.originFile = at.file;
        a.originLine = at.line;
        a.begin = at.begin;
        a.end = at.end;
        a.declared = at.declared;
        return a;
    }

    // Text from outside that is cut: no longer uncut, still not the app's own.
    static Atom cut(Atom a)
    {
        a.kind = Atom::Kind::Ok;
        a.outside = true;
        a.cls.clear();
        return a;
    }

    // Values made at a declaration, named where they are read.
    static Value readAt(Value v, const Site &at)
    {
        for (Atom &a : v) {
            if ((a.kind == Atom::Kind::Model || a.outside) && a.declared) {
                a.originFile = at.file;
                a.originLine = at.line;
                a.begin = at.begin;
                a.end = at.end;
                a.declared = false;
            }
        }
        return v;
    }

    // A member of a value from outside: by its class where that is known, else by its name.
    Atom member(const Atom &of, const QString &name, const Site &at, bool called = false) const
    {
        if (name == u"length" || name == u"count")
            return ok();
        // Named where the member is read: that is where a cut belongs.
        Atom a = model(of.name + u'.' + name + (called ? QStringLiteral("()") : QString()), at);
        const QString type = of.cls.isEmpty() ? QString() : memberType(of.cls, name);
        if (!type.isEmpty() && isNoText(type))
            return ok();
        if (startsShown(name))
            return cut(a);
        if (!type.isEmpty()) {
            a.cls = classOf(type);
            return a;
        }
        if (!called && valueNames.value(name, false))
            return ok();
        return a;
    }

    struct Scope
    {
        int file = -1;
        int obj = -1;
        const QHash<QString, Value> *params = nullptr;
        const Node *block = nullptr;
        // A function expression whose body this is: its parameters are values from outside.
        const Node *function = nullptr;
        // The scope the function expression was written in: its locals are seen here too.
        const Scope *outer = nullptr;
    };

    // A parameter or local of the scope or of those it is written in.
    std::optional<Value> local(const QString &n, const Scope &scope, const Site &here)
    {
        if (scope.params) {
            const auto it = scope.params->find(n);
            if (it != scope.params->end())
                return *it;
        }
        if (scope.function) {
            for (const auto &[parameter, value] : scope.function->locals) {
                if (parameter == n)
                    return Value{model(n, here)};
            }
        }
        if (scope.block) {
            Value v;
            bool found = false;
            for (const auto &[name, value] : scope.block->locals) {
                if (name != n)
                    continue;
                found = true;
                const QString key = QStringLiteral("local:%1").arg(quintptr(value.get()));
                if (busy.contains(key))
                    continue;
                busy.insert(key);
                v += evaluate(value, scope);
                busy.remove(key);
            }
            if (found)
                return v;
        }
        if (scope.outer)
            return local(n, *scope.outer, here);
        return std::nullopt;
    }

    // A row code appends to a ListModel (file, obj), with the scope it was written in.
    struct Appended
    {
        int file = -1;
        int obj = -1;
        NodePtr row;
        Scope scope;
        // setProperty(i, key, row): row is the value of that one role.
        QString key;
    };
    QList<Appended> appends;
    // Initial properties code gives an object it makes (createObject, Loader.setSource):
    // "file/obj/name" of the object made -> each value with its scope.
    QHash<QString, QList<QPair<NodePtr, Scope>>> initial;
    // What code assigns to a property: "file/obj/name" -> each value with its scope.
    QHash<QString, QList<QPair<NodePtr, Scope>>> assigned;
    // The scopes of function expressions, kept for the rows appended inside them.
    std::list<Scope> keptScopes;
    std::list<QHash<QString, Value>> keptParams;

    Value evaluate(const NodePtr &node, const Scope &scope)
    {
        if (!node)
            return {};
        if (++depth > 60) {
            --depth;
            return {model(QStringLiteral("(too deep to follow)"), siteOf(scope.file, *node))};
        }
        Value v = evaluateInner(*node, scope);
        --depth;
        return v;
    }

    Value join(const QList<NodePtr> &nodes, const Scope &scope, qsizetype from = 0)
    {
        Value v;
        for (qsizetype i = from; i < nodes.size(); ++i)
            v += evaluate(nodes.at(i), scope);
        return v;
    }

    Value evaluateInner(const Node &node, const Scope &scope)
    {
        switch (node.kind) {
        case Node::Kind::Literal:
        case Node::Kind::Function:
        case Node::Kind::New:
        case Node::Kind::Unary:
            return {ok()};
        case Node::Kind::Template:
        case Node::Kind::Array:
        case Node::Kind::Object:
            return join(node.children, scope);
        case Node::Kind::Ternary:
            return join(node.children, scope, 1);
        case Node::Kind::Binary: {
            const QString &op = node.text;
            if (op == u"+" || op == u"||" || op == u"&&" || op == u"??")
                return join(node.children, scope);
            const bool assigns = op.endsWith(u'=') && op != u"==" && op != u"===" && op != u"!=" &&
                                 op != u"!==" && op != u"<=" && op != u">=";
            if (op == u"," || assigns)
                return evaluate(node.children.at(1), scope);
            return {ok()};
        }
        case Node::Kind::Block: {
            Scope inner = scope;
            inner.block = &node;
            return join(node.children, inner);
        }
        case Node::Kind::Name:
            return name(node.text, node, scope);
        case Node::Kind::Member: {
            const Value of = evaluate(node.children.at(0), scope);
            Value v;
            for (const Atom &a : of)
                v += memberOf(a, node.text, siteOf(scope.file, node), scope);
            return v;
        }
        case Node::Kind::Index: {
            const Value of = evaluate(node.children.at(0), scope);
            Value v;
            for (const Atom &a : of) {
                if (a.kind == Atom::Kind::Model) {
                    // Named where the element is read: the cut belongs around the whole.
                    Atom e = element(a);
                    const Site at = siteOf(scope.file, node);
                    e.originFile = at.file;
                    e.originLine = at.line;
                    e.begin = at.begin;
                    e.end = at.end;
                    v << e;
                } else {
                    v << (a.outside ? a : ok());
                }
            }
            return v;
        }
        case Node::Kind::Call:
            return call(node, scope);
        }
        return {ok()};
    }

    Value call(const Node &node, const Scope &scope)
    {
        const NodePtr &callee = node.children.at(0);
        QList<NodePtr> argNodes = node.children.mid(1);
        const auto args = [&] { return join(argNodes, scope); };
        if (callee->kind == Node::Kind::Name) {
            const QString &fn = callee->text;
            if (isGlobal(fn))
                return globalPassesThrough(fn) ? args() : Value{ok()};
            // A function of an object in scope.
            for (int o = scope.obj; o >= 0; o = object(scope.file, o).parent) {
                if (const QmlOutline::Function *f = object(scope.file, o).function(fn))
                    return function(scope.file, o, *f, argNodes, scope);
            }
            return {model(fn + QStringLiteral("()"), siteOf(scope.file, node))};
        }
        if (callee->kind != Node::Kind::Member)
            return {model(QStringLiteral("(a call)"), siteOf(scope.file, node))};
        const QString &method = callee->text;
        const Value receivers = evaluate(callee->children.at(0), scope);
        Value v;
        for (const Atom &a : receivers) {
            switch (a.kind) {
            case Atom::Kind::Ok:
                v += passesThrough(method) ? args() : Value{};
                v << (a.outside && passesThrough(method) ? a : ok());
                break;
            case Atom::Kind::Type: {
                // A formatter of the app: its text is its own and that of what it is given
                // as text (a count and its noun: the noun).
                const QString qualified = a.name + u'.' + method;
                if (qualified == u"Qt.binding") {
                    // The binding's value is what its function returns.
                    v += boundValue(argNodes, scope);
                } else if (qualified == u"Appearance.richText") {
                    // The kit's rich text: the app's markup and its parts escaped, which must
                    // be cut like any text.
                    for (const Atom &part : args()) {
                        if (part.kind == Atom::Kind::Model)
                            v << part;
                    }
                    v << ok();
                } else if (startsShown(method)) {
                    // The kit's cut: what it is given, cut, named as it was read.
                    for (const Atom &part : args()) {
                        if (part.kind == Atom::Kind::Model)
                            v << cut(part);
                        else if (part.outside)
                            v << part;
                    }
                    v << ok();
                } else if (ownText.contains(qualified)) {
                    v << ok();
                } else if (const auto text = textParameters.find(qualified);
                           text != textParameters.end()) {
                    for (qsizetype i = 0; i < argNodes.size(); ++i) {
                        if (i >= text->size() || text->at(i))
                            v += evaluate(argNodes.at(i), scope);
                    }
                    v << ok();
                } else if (isGlobal(a.name)) {
                    if (globalPassesThrough(a.name + u'.' + method))
                        v += args();
                    v << ok();
                } else if (const auto file = q.singletons.find(a.name);
                           file != q.singletons.end()) {
                    const QmlOutline::Function *f = object(*file, 0).function(method);
                    v += f ? function(*file, 0, *f, argNodes, scope) : args();
                } else {
                    // A formatter of the app: its text is its own and its arguments'.
                    v += args();
                    v << ok();
                }
                break;
            }
            case Atom::Kind::Object: {
                const QmlOutline::Function *f = object(a.file, a.obj).function(method);
                int file = a.file;
                int obj = a.obj;
                if (!f) {
                    if (const auto root = componentOf(object(a.file, a.obj).type)) {
                        f = object(root->first, root->second).function(method);
                        file = root->first;
                        obj = root->second;
                    }
                }
                if (f)
                    v += function(file, obj, *f, argNodes, scope);
                else
                    v += passesThrough(method) ? args() : Value{ok()};
                break;
            }
            case Atom::Kind::Model:
            case Atom::Kind::Roles:
                if (startsShown(method)) {
                    v << cut(model(a.name + u'.' + method + QStringLiteral("()"),
                                   siteOf(scope.file, node)));
                } else if (yieldsNumber(method)) {
                    v << ok();
                } else if (a.kind == Atom::Kind::Model && !memberType(a.cls, method).isEmpty()) {
                    v << member(a, method, siteOf(scope.file, node), true);
                } else if (passesThrough(method) && a.kind == Atom::Kind::Model) {
                    v << a;
                    v += args();
                } else {
                    v << model(a.name + u'.' + method + QStringLiteral("()"),
                               siteOf(scope.file, node));
                }
                break;
            }
        }
        return v;
    }

    // What Qt.binding(f) gives: what the function returns, read where it is written.
    Value boundValue(const QList<NodePtr> &args, const Scope &scope)
    {
        if (args.isEmpty())
            return {ok()};
        const NodePtr &fn = args.at(0);
        if (fn->kind != Node::Kind::Function)
            return evaluate(fn, scope);
        if (fn->children.isEmpty())
            return {ok()};
        Scope body;
        body.file = scope.file;
        body.obj = scope.obj;
        body.function = fn.get();
        body.outer = &scope;
        return evaluate(fn->children.at(0), body);
    }

    // A member of text from outside that is cut: a number, or text still from outside.
    Atom outsideMember(const Atom &a, const QString &name) const
    {
        if (name == u"length" || name == u"count" || valueNames.value(name, false))
            return ok();
        Atom m = a;
        m.name += u'.' + name;
        return m;
    }

    Value function(int file, int obj, const QmlOutline::Function &f, const QList<NodePtr> &args,
                   const Scope &caller)
    {
        QHash<QString, Value> params;
        for (qsizetype i = 0; i < f.parameters.size(); ++i)
            params.insert(f.parameters.at(i),
                          i < args.size() ? evaluate(args.at(i), caller) : Value{ok()});
        Scope scope;
        scope.file = file;
        scope.obj = obj;
        scope.params = &params;
        return evaluate(f.body, scope);
    }

    Value name(const QString &n, const Node &node, const Scope &scope)
    {
        const Site here = siteOf(scope.file, node);
        if (const std::optional<Value> v = local(n, scope, here))
            return *v;
        const QmlOutline::File &file = q.files.at(scope.file);
        for (int o = 0; o < file.objects.size(); ++o) {
            if (file.objects.at(o).id == n) {
                Atom a;
                a.kind = Atom::Kind::Object;
                a.file = scope.file;
                a.obj = o;
                return {a};
            }
        }
        const QmlOutline::Object &self = object(scope.file, scope.obj);
        if (self.binding(n) || self.property(n))
            return readAt(propertyValue(scope.file, scope.obj, n), here);
        for (int root : scopeRoots(scope.file, scope.obj)) {
            const QmlOutline::Object &r = object(scope.file, root);
            if (r.binding(n) || r.property(n))
                return readAt(propertyValue(scope.file, root, n), here);
        }
        if (n == u"index")
            return {ok()};
        if (n == u"displayText" || n == u"currentText" || n == u"currentValue")
            return readAt(propertyValue(scope.file, scope.obj, n), here);
        if (n == u"parent" && self.parent >= 0) {
            Atom a;
            a.kind = Atom::Kind::Object;
            a.file = scope.file;
            a.obj = self.parent;
            return {a};
        }
        if (isGlobal(n) || n.at(0).isUpper() || cppSingletons.contains(n)) {
            Atom a;
            a.kind = Atom::Kind::Type;
            a.name = n;
            return {a};
        }
        bool fromUses = false;
        const int view = delegateView(scope.file, scope.obj, &fromUses);
        const bool inDelegate = view >= 0 || (fromUses && scopeIsUsedAsDelegate(scope.file));
        if (n == u"modelData" || n == u"model" || n == u"section" ||
            (inDelegate && !isItemProperty(n)))
            return readAt(role(scope.file, scope.obj, n, here), here);
        if (isItemProperty(n))
            return {ok()};
        return {model(n, here)};
    }

    // Whether the file's component is made as a delegate somewhere.
    bool scopeIsUsedAsDelegate(int file) const
    {
        for (const auto &[f, o] : q.instances.value(q.files.at(file).component)) {
            bool fromUses = false;
            if (delegateView(f, o, &fromUses) >= 0)
                return true;
        }
        return false;
    }

    Value memberOf(const Atom &a, const QString &m, const Site &at, const Scope &scope)
    {
        Q_UNUSED(scope)
        switch (a.kind) {
        case Atom::Kind::Ok:
            return {a.outside ? outsideMember(a, m) : ok()};
        case Atom::Kind::Model:
            return {member(a, m, at)};
        case Atom::Kind::Object:
            return readAt(propertyValue(a.file, a.obj, m), at);
        case Atom::Kind::Roles:
            return readAt(role(a.file, a.obj, m, at), at);
        case Atom::Kind::Type:
            break;
        }
        if (const auto file = q.singletons.find(a.name); file != q.singletons.end())
            return readAt(propertyValue(*file, 0, m), at);
        if (cppSingletons.contains(a.name)) {
            if (singletonConstants.contains(a.name + u'.' + m))
                return {ok()};
            Atom of = model(a.name, at);
            of.cls = a.name;
            return {member(of, m, at)};
        }
        // An enumeration, an attached property, a namespace of Qt.
        return {ok()};
    }

    // The objects written as the value of an object's property ("contentItem: Text {}",
    // "sourceComponent: Component {}").
    Value objectsGiven(int file, int obj, const QString &property) const
    {
        Value v;
        for (int child : object(file, obj).children) {
            if (object(file, child).parentProperty == property) {
                Atom a;
                a.kind = Atom::Kind::Object;
                a.file = file;
                a.obj = child;
                v << a;
            }
        }
        return v;
    }

    // The root object of what a loader loads: its sourceComponent's (a Component's object, or
    // an object written in its place) or its source file's.
    QList<QPair<int, int>> loadedBy(int file, int loader)
    {
        QList<QPair<int, int>> roots;
        for (const auto &[f, o] : objectsOf(propertyValue(file, loader, QStringLiteral("sourceComponent")))) {
            const QmlOutline::Object &component = object(f, o);
            if (component.type != u"Component")
                roots.append({f, o});
            else if (!component.children.isEmpty())
                roots.append({f, component.children.constFirst()});
        }
        if (const QmlOutline::Binding *source = object(file, loader).binding("source");
            source && source->value) {
            const Node *url = source->value.get();
            // Qt.resolvedUrl("X.qml")
            if (url->kind == Node::Kind::Call && url->children.size() > 1)
                url = url->children.at(1).get();
            const QString name = unquoted(*url).section(u'/', -1);
            if (name.endsWith(QLatin1String(".qml")))
                if (const auto root = componentOf(name.chopped(4)))
                    roots.append(*root);
        }
        return roots;
    }

    // The loaded objects a receiver names: "item" in a loader's own code, or "x.item" of a
    // loader x; none for any other receiver.
    QList<QPair<int, int>> loadedItems(const Node &receiver, const Scope &scope)
    {
        if (receiver.kind == Node::Kind::Name && receiver.text == u"item" &&
            !local(receiver.text, scope, siteOf(scope.file, receiver)) &&
            baseType(object(scope.file, scope.obj).type) == u"Loader" &&
            !object(scope.file, scope.obj).property(QStringLiteral("item")))
            return loadedBy(scope.file, scope.obj);
        QList<QPair<int, int>> roots;
        if (receiver.kind == Node::Kind::Member && receiver.text == u"item") {
            for (const auto &[f, o] : objectsOf(evaluate(receiver.children.at(0), scope)))
                if (baseType(object(f, o).type) == u"Loader")
                    roots += loadedBy(f, o);
        }
        return roots;
    }

    // The value a property of an object has: its binding or initial value, and for a
    // component's input what every use of the component gives it.
    Value propertyValue(int file, int obj, const QString &name)
    {
        const QString key = QStringLiteral("%1/%2/%3").arg(file).arg(obj).arg(name);
        if (const auto it = memo.find(key); it != memo.end())
            return *it;
        if (busy.contains(key))
            return {};
        busy.insert(key);
        Value v = propertyValueInner(file, obj, name);
        busy.remove(key);
        memo.insert(key, v);
        return v;
    }

    Value propertyValueInner(int file, int obj, const QString &name)
    {
        Value v;
        const QString key = QStringLiteral("%1/%2/%3").arg(file).arg(obj).arg(name);
        for (const auto &[value, scope] : assigned.value(key))
            v += evaluate(value, scope);
        const auto made = initial.constFind(key);
        const bool given = made != initial.cend();
        if (given) {
            for (const auto &[value, scope] : *made)
                v += evaluate(value, scope);
        }
        const QmlOutline::Object &o = object(file, obj);
        const QmlOutline::Property *declared = o.property(name);
        if (declared && isValueType(declared->type))
            return {ok()};
        Scope scope;
        scope.file = file;
        scope.obj = obj;
        const QmlOutline::Binding *bound = o.binding(name);
        if (bound)
            v += bound->value ? evaluate(bound->value, scope) : objectsGiven(file, obj, name);
        else if (declared && declared->value)
            v += evaluate(declared->value, scope);
        if (isComponentRoot(file, obj)) {
            const QString component = obj == 0 ? q.files.at(file).component : o.inlineComponent;
            bool used = given;
            for (const auto &[f, i] : q.instances.value(component)) {
                const QmlOutline::Object &use = object(f, i);
                if (const QmlOutline::Binding *b = use.binding(name)) {
                    Scope at;
                    at.file = f;
                    at.obj = i;
                    v += b->value ? evaluate(b->value, at) : objectsGiven(f, i, name);
                    used = true;
                } else if (declared && declared->required) {
                    v += role(f, i, name, declaredAt(f, use.line));
                    used = true;
                }
            }
            // Given by code the check can't read (a loader's source, the app's router): from
            // outside unless its type says otherwise.
            if (declared && !bound && (!declared->value || isPlaceholder(*declared->value)) &&
                !used && declared->type != u"alias") {
                Atom a = model(name, declaredAt(file, declared->line));
                a.cls = classOf(declared->type);
                v << a;
            }
        } else if (declared && declared->required && !bound) {
            v += role(file, obj, name, declaredAt(file, declared->line));
        }
        // A value of a declared class is known by its class, whoever gives it.
        if (declared && !classOf(declared->type).isEmpty()) {
            for (Atom &a : v) {
                if (a.kind == Atom::Kind::Model && a.cls.isEmpty())
                    a.cls = classOf(declared->type);
            }
        }
        if (!bound && !declared) {
            if (const auto root = componentOf(o.type)) {
                // What the component gives the property itself.
                const QmlOutline::Object &r = object(root->first, root->second);
                Scope inner;
                inner.file = root->first;
                inner.obj = root->second;
                if (const QmlOutline::Binding *b = r.binding(name))
                    v += evaluate(b->value, inner);
                else if (const QmlOutline::Property *p = r.property(name); p && p->value)
                    v += evaluate(p->value, inner);
            } else if (name == u"displayText" || name == u"currentText" ||
                       name == u"currentValue") {
                v += role(file, obj, QStringLiteral("modelData"), declaredAt(file, o.line), obj);
            }
        }
        return v;
    }

    // A role of a ListModel as what code appends to it gives it.
    Value appendedRole(int file, int obj, const QString &name, const Site &at)
    {
        Value v;
        for (const Appended &appended : std::as_const(appends)) {
            if (appended.file != file || appended.obj != obj)
                continue;
            const Node &row = *appended.row;
            if (!appended.key.isEmpty()) {
                if (appended.key == name)
                    v += readAt(evaluate(appended.row, appended.scope), at);
            } else if (row.kind == Node::Kind::Object) {
                const QStringList keys = row.text.split(u'\n');
                for (qsizetype i = 0; i < keys.size() && i < row.children.size(); ++i) {
                    if (keys.at(i) == name)
                        v += readAt(evaluate(row.children.at(i), appended.scope), at);
                }
            } else {
                for (const Atom &a : evaluate(appended.row, appended.scope))
                    v << (a.kind == Atom::Kind::Model ? member(a, name, at)
                          : a.outside                 ? outsideMember(a, name)
                                                      : ok());
            }
        }
        return v;
    }

    static bool isPlaceholder(const Node &value)
    {
        return value.kind == Node::Kind::Literal &&
               (value.text == u"null" || value.text == u"undefined");
    }

    // A role of the model that obj is a delegate of; view, when given, is the view itself.
    Value role(int file, int obj, const QString &name, const Site &at, int view = -1)
    {
        if (name == u"index")
            return {ok()};
        bool fromUses = false;
        if (view < 0)
            view = delegateView(file, obj, &fromUses);
        if (view < 0) {
            if (!fromUses)
                return {model(name, at)};
            Value v;
            const QString component = q.files.at(file).component;
            const auto uses = q.instances.value(component);
            for (const auto &[f, i] : uses) {
                if (const QmlOutline::Binding *b = object(f, i).binding(name)) {
                    Scope at;
                    at.file = f;
                    at.obj = i;
                    v += evaluate(b->value, at);
                } else {
                    v += role(f, i, name, declaredAt(f, object(f, i).line));
                }
            }
            if (uses.isEmpty())
                v << model(name, at);
            return v;
        }
        if (name == u"model") {
            Atom a;
            a.kind = Atom::Kind::Roles;
            a.file = file;
            a.obj = obj;
            return {a};
        }
        Value source;
        const QmlOutline::Object &v = object(file, view);
        if (v.binding("model") || v.property("model") || isComponentRoot(file, view)) {
            source = propertyValue(file, view, QStringLiteral("model"));
        } else if (v.binding("syncView")) {
            Scope scope;
            scope.file = file;
            scope.obj = view;
            for (const Atom &synced : evaluate(v.binding("syncView")->value, scope))
                source += memberOf(synced, QStringLiteral("model"), at, scope);
        }
        Value out;
        for (const Atom &a : source) {
            if (a.kind == Atom::Kind::Model) {
                if (name == u"modelData" || name == u"section") {
                    Atom e = element(a);
                    e.originFile = at.file;
                    e.originLine = at.line;
                    e.begin = at.begin;
                    e.end = at.end;
                    e.declared = at.declared;
                    out << e;
                } else {
                    out << member(element(a), name, at);
                }
            } else if (a.kind == Atom::Kind::Object && object(a.file, a.obj).type == u"ListModel") {
                // Its elements are constants; what code appends to it is followed.
                out << ok();
                out += appendedRole(a.file, a.obj, name, at);
            } else if (a.kind == Atom::Kind::Object) {
                out << model(QStringLiteral("(model of %1)").arg(object(a.file, a.obj).type), at);
            } else if (a.outside) {
                // A cut list: its entries are cut, and still text from outside.
                Atom e = name == u"modelData" || name == u"section" ? a : outsideMember(a, name);
                if (e.outside) {
                    e.name =
                        a.name + QStringLiteral("[]") +
                        (e.name.size() > a.name.size() ? e.name.mid(a.name.size()) : QString());
                    e.originFile = at.file;
                    e.originLine = at.line;
                    e.begin = at.begin;
                    e.end = at.end;
                    e.declared = at.declared;
                }
                out << e;
            } else {
                out << ok();
            }
        }
        return out;
    }

    // The properties an object draws as text.
    QStringList drawnBy(int file, int obj)
    {
        const QmlOutline::Object &o = object(file, obj);
        bool ownContent = o.binding("contentItem") || o.binding("delegate") ||
                          hasObjectProperty(file, obj, "contentItem") ||
                          hasObjectProperty(file, obj, "delegate");
        const QString base = baseType(o.type, &ownContent);
        QStringList drawn = drawnProperties(base, ownContent);
        drawn << QStringLiteral("ToolTip.text");
        drawn += aliasedTexts(o.type);
        return drawn;
    }

    // Whether an object or the component it is made from sets part (a control's contentItem).
    bool ownsPart(int file, int obj, const char *part) const
    {
        const QmlOutline::Object &o = object(file, obj);
        if (o.binding(part) || hasObjectProperty(file, obj, part))
            return true;
        QString current = o.type;
        for (int guard = 0; guard < 20; ++guard) {
            const auto root = componentOf(current);
            if (!root)
                break;
            const QmlOutline::Object &r = object(root->first, root->second);
            if (r.binding(part) || hasObjectProperty(root->first, root->second, part))
                return true;
            current = r.type;
        }
        return false;
    }

    // The properties of an object that its style or its module lays out as markup
    // (Text.AutoText, HTML): a control's label the style draws, a dialog's or group box's
    // title, a combo box's entries, a field's placeholder, a tooltip of its own, a chart's
    // titles and labels. Text from outside, cut or not, must not reach them.
    QStringList markupBy(int file, int obj)
    {
        const QString base = baseType(object(file, obj).type);
        const auto unless = [&](const char *part, QStringList properties) {
            return ownsPart(file, obj, part) ? QStringList() : properties;
        };
        if (buttonItems().contains(base))
            return unless("contentItem", {"text"});
        if (base == u"GroupBox")
            return unless("label", {"title"});
        if (base == u"Dialog")
            return unless("header", {"title"});
        if (base == u"ComboBox")
            return unless("delegate", {"model"});
        if (base == u"ToolTip")
            return unless("contentItem", {"text"});
        if (base == u"TextField" || base == u"TextArea")
            return unless("placeholder", {"placeholderText"});
        if (base == u"MessageDialog")
            return {"title", "text", "informativeText", "detailedText"};
        if (base == u"ChartView")
            return {"title"};
        if (base == u"PieSlice" || base == u"BarSet")
            return {"label"};
        if (base == u"BarCategoryAxis")
            return {"categories"};
        if (base == u"ValueAxis" || base == u"DateTimeAxis" || base == u"CategoryAxis")
            return {"titleText"};
        if (base.endsWith(QLatin1String("Series")))
            return {"name"};
        return {};
    }

    static bool isPlainFormat(const QString &source)
    {
        static const QRegularExpression plain(
            QStringLiteral(R"(^\s*(Text|TextEdit|Label|TextArea)\.PlainText\s*$)"));
        return plain.match(source).hasMatch();
    }

    // Whether an object's text is the kit's one composer of rich text.
    bool isComposedRichText(int file, int obj) const
    {
        const QmlOutline::Binding *text = object(file, obj).binding("text");
        if (!text || !text->value || text->value->kind != Node::Kind::Call)
            return false;
        const Node &callee = *text->value->children.at(0);
        return callee.kind == Node::Kind::Member && callee.text == u"richText" &&
               callee.children.at(0)->kind == Node::Kind::Name &&
               callee.children.at(0)->text == u"Appearance";
    }

    // A text item that lays its text out as markup: a Text or Label that does not say
    // textFormat: Text.PlainText (itself or its component), or any text item given another
    // format, but for the kit's composer of rich text. Named once, where the item or its
    // component is written.
    void checkFormat(int file, int obj, QList<Finding> &found)
    {
        const QmlOutline::Object &o = object(file, obj);
        const QString base = baseType(o.type);
        const bool autoByDefault = base == u"Text" || base == u"Label";
        if (!autoByDefault && base != u"TextEdit" && base != u"TextArea")
            return;
        const QmlOutline::Binding *own = o.binding("textFormat");
        // A use of a component is judged with the component, unless it sets a format itself.
        if (!own && componentOf(o.type))
            return;
        QString problem;
        if (!own && autoByDefault)
            problem = QStringLiteral("a %1 without textFormat: Text.PlainText lays its text out "
                                     "as markup")
                          .arg(o.type);
        else if (own && !isPlainFormat(own->source))
            problem = QStringLiteral("a %1 with textFormat: %2").arg(o.type, own->source);
        if (problem.isEmpty() || (own && isComposedRichText(file, obj)))
            return;
        Finding finding;
        finding.kind = Finding::Kind::Markup;
        finding.file = q.files.at(file).path;
        finding.line = own ? own->line : o.line;
        finding.chain = problem;
        if (!found.contains(finding))
            found << finding;
    }

    static QString unquoted(const Node &node)
    {
        if (node.kind != Node::Kind::Literal || node.text.size() < 2 ||
            (!node.text.startsWith(u'"') && !node.text.startsWith(u'\'')))
            return QString();
        return node.text.mid(1, node.text.size() - 2);
    }

    // A value given to a property of another object by a Binding or PropertyChanges:
    // Binding { target: t; property: "text"; value: x }, Binding on text { value: x },
    // Binding { t.text: x }, PropertyChanges { target: t; text: x } or { t.text: x }. The
    // first pass (found null) keeps it as what the property is given.
    void givenElsewhere(int file, int obj, QList<Finding> *found)
    {
        const QmlOutline::Object &o = object(file, obj);
        const QString base = baseType(o.type);
        if (base != u"Binding" && base != u"PropertyChanges")
            return;
        Scope scope;
        scope.file = file;
        scope.obj = obj;
        const auto give = [&](const QList<QPair<int, int>> &targets, const QString &property,
                              const NodePtr &value, int line, const QString &source) {
            for (const auto &[f, t] : targets) {
                // A text item's format set from here lays its text out as markup as surely
                // as its own binding would.
                if (found && property == u"textFormat" && !isPlainFormat(source) &&
                    textItems().contains(baseType(object(f, t).type))) {
                    Finding finding;
                    finding.kind = Finding::Kind::Markup;
                    finding.file = q.files.at(file).path;
                    finding.line = line;
                    finding.chain = QStringLiteral("a %1 given textFormat: %2 by a %3")
                                        .arg(object(f, t).type, source.simplified(), base);
                    if (!found->contains(finding))
                        *found << finding;
                }
                if (!found) {
                    assigned[QStringLiteral("%1/%2/%3").arg(f).arg(t).arg(property)].append(
                        {value, scope});
                    continue;
                }
                const Value v = evaluate(value, scope);
                if (drawnBy(f, t).contains(property))
                    report(v, f, t, line, property, *found);
                if (markupBy(f, t).contains(property))
                    report(v, f, t, line, property, *found, Finding::Kind::Markup);
            }
        };
        QList<QPair<int, int>> targets;
        if (const QmlOutline::Binding *t = o.binding("target"); t && t->value)
            targets = objectsOf(evaluate(t->value, scope));
        else if (o.parentProperty.startsWith(QLatin1String("on ")) && o.parent >= 0)
            targets.append({file, o.parent});
        if (base == u"Binding") {
            const QmlOutline::Binding *value = o.binding("value");
            QString property = o.parentProperty.startsWith(QLatin1String("on "))
                                   ? o.parentProperty.mid(3)
                                   : QString();
            if (const QmlOutline::Binding *p = o.binding("property"); p && p->value)
                property = unquoted(*p->value);
            if (value && value->value && !property.isEmpty())
                give(targets, property, value->value, value->line, value->source);
        }
        static const QSet<QString> own{"target",    "property",    "value",    "when",
                                       "delayed",   "restoreMode", "explicit", "restoreEntryValues",
                                       "objectName"};
        for (const QmlOutline::Binding &b : o.bindings) {
            if (own.contains(b.name) || !b.value)
                continue;
            const qsizetype dot = b.name.indexOf(u'.');
            QList<QPair<int, int>> named;
            if (dot > 0) {
                const QString id = b.name.left(dot);
                const QmlOutline::File &f = q.files.at(file);
                for (int i = 0; i < f.objects.size(); ++i) {
                    if (f.objects.at(i).id == id)
                        named.append({file, i});
                }
            }
            if (!named.isEmpty())
                give(named, b.name.mid(dot + 1), b.value, b.line, b.source);
            else if (base == u"PropertyChanges")
                give(targets, b.name, b.value, b.line, b.source);
        }
    }

    // Whether node is the window an item is in: Window.window, item.Window.window,
    // ApplicationWindow.window.
    static bool isAttachedWindow(const Node &node)
    {
        if (node.kind != Node::Kind::Member || node.text != u"window")
            return false;
        const Node &of = *node.children.at(0);
        return (of.kind == Node::Kind::Name || of.kind == Node::Kind::Member) &&
               (of.text == u"Window" || of.text == u"ApplicationWindow");
    }

    // Whether node names the attached ToolTip: ToolTip, or item.ToolTip.
    static bool isToolTip(const Node &node)
    {
        return (node.kind == Node::Kind::Name || node.kind == Node::Kind::Member) &&
               node.text == u"ToolTip";
    }

    // The object code makes with createObject or a loader's setSource: (file, object) of its
    // root, when the check can tell.
    std::optional<QPair<int, int>> madeBy(const Node &call, const Scope &scope)
    {
        const Node &callee = *call.children.at(0);
        const Node &receiver = *callee.children.at(0);
        const auto byUrl = [this](const Node &url) -> std::optional<QPair<int, int>> {
            const Node *literal = &url;
            // Qt.resolvedUrl("X.qml")
            if (url.kind == Node::Kind::Call && url.children.size() > 1)
                literal = url.children.at(1).get();
            QString name = unquoted(*literal);
            name = name.section(u'/', -1);
            if (!name.endsWith(QLatin1String(".qml")))
                return std::nullopt;
            return componentOf(name.chopped(4));
        };
        if (callee.text == u"setSource")
            return byUrl(*call.children.at(1));
        // Qt.createComponent("X.qml").createObject(...)
        if (receiver.kind == Node::Kind::Call && receiver.children.size() > 1 &&
            receiver.children.at(0)->text == u"createComponent")
            return byUrl(*receiver.children.at(1));
        for (const auto &[f, o] : objectsOf(evaluate(callee.children.at(0), scope))) {
            if (object(f, o).type == u"Component" && !object(f, o).children.isEmpty())
                return QPair<int, int>{f, object(f, o).children.constFirst()};
        }
        return std::nullopt;
    }

    // What a call draws or lays out whole: ToolTip.show(x), a canvas's fillText(x), a font's
    // measures of x, the initial properties of an object code makes (createObject,
    // Loader.setSource). The first pass (found null) keeps those initial properties as what
    // the object made is given.
    void callSink(const Node &call, const Scope &scope, QList<Finding> *found)
    {
        const Node &callee = *call.children.at(0);
        if (callee.kind != Node::Kind::Member)
            return;
        const QString &method = callee.text;
        const QList<NodePtr> args = call.children.mid(1);
        if (args.isEmpty())
            return;
        const Node &receiver = *callee.children.at(0);
        if (method == u"createObject" || method == u"setSource" || method == u"incubateObject") {
            if (args.size() < 2)
                return;
            const Node &given = *args.at(1);
            const std::optional<QPair<int, int>> made = madeBy(call, scope);
            if (given.kind != Node::Kind::Object) {
                // Properties the check can't read one by one: whatever the object made draws
                // is what they hold. (Made from a file the check can't tell, its inputs are
                // judged in that file as given from outside.)
                if (found && made) {
                    const Value v = evaluate(args.at(1), scope);
                    for (const QString &property : drawnBy(made->first, made->second))
                        report(v, made->first, made->second, call.line, property, *found);
                }
                return;
            }
            const QStringList keys = given.text.split(u'\n');
            for (qsizetype i = 0; i < keys.size() && i < given.children.size(); ++i) {
                const QString &key = keys.at(i);
                if (!found) {
                    if (made)
                        initial
                            [QStringLiteral("%1/%2/%3").arg(made->first).arg(made->second).arg(key)]
                                .append({given.children.at(i), scope});
                    continue;
                }
                static const QStringList drawnNames{
                    "text",    "title",           "label",       "titleText", "placeholderText",
                    "tooltip", "informativeText", "detailedText"};
                const Value v = evaluate(given.children.at(i), scope);
                if (!made) {
                    // Made from what the check can't tell: a drawn name is drawn.
                    if (drawnNames.contains(key))
                        report(v, scope.file, scope.obj, call.line, method + u' ' + key, *found);
                    continue;
                }
                if (drawnBy(made->first, made->second).contains(key))
                    report(v, made->first, made->second, call.line, key, *found);
                if (markupBy(made->first, made->second).contains(key))
                    report(v, made->first, made->second, call.line, key, *found,
                           Finding::Kind::Markup);
            }
            return;
        }
        if (!found)
            return;
        if (method == u"show" && isToolTip(receiver)) {
            report(evaluate(args.at(0), scope), scope.file, scope.obj, call.line,
                   QStringLiteral("ToolTip.show"), *found);
        } else if (method == u"fillText" || method == u"strokeText" || method == u"measureText") {
            report(evaluate(args.at(0), scope), scope.file, scope.obj, call.line, method, *found);
        } else if (method == u"advanceWidth" || method == u"boundingRect" ||
                   method == u"tightBoundingRect" || method == u"elidedText") {
            for (const auto &[f, o] : objectsOf(evaluate(callee.children.at(0), scope))) {
                if (baseType(object(f, o).type) == u"FontMetrics")
                    report(evaluate(args.at(0), scope), f, o, call.line, method, *found);
            }
        }
    }

    // The uncut parts of a value that reaches a drawn text of object obj at line; or, for
    // a text laid out as markup, every part from outside.
    void report(const Value &v, int file, int obj, int line, const QString &property,
                QList<Finding> &found, Finding::Kind kind = Finding::Kind::Uncut)
    {
        const QmlOutline::Object &o = object(file, obj);
        const QString sink = QStringLiteral("%1:%2 %3 of %4")
                                 .arg(q.files.at(file).path)
                                 .arg(line)
                                 .arg(property, o.type);
        for (const Atom &a : v) {
            if (a.kind != Atom::Kind::Model && (kind == Finding::Kind::Uncut || !a.outside))
                continue;
            Finding finding;
            finding.kind = kind;
            finding.file = q.files.at(a.originFile >= 0 ? a.originFile : file).path;
            finding.line = a.originFile >= 0 ? a.originLine : line;
            finding.chain = a.name;
            finding.sink = sink;
            finding.begin = a.begin;
            finding.end = a.end;
            const QmlOutline::Binding *wrap = o.binding("wrapMode");
            finding.wraps = wrap && !wrap->source.endsWith(QLatin1String("NoWrap"));
            if (!found.contains(finding))
                found << finding;
        }
    }

    // The objects a value is.
    QList<QPair<int, int>> objectsOf(const Value &v) const
    {
        QList<QPair<int, int>> objects;
        for (const Atom &a : v) {
            if (a.kind == Atom::Kind::Object)
                objects.append({a.file, a.obj});
        }
        return objects;
    }

    // Walks code for what it draws: a drawn property given a value ("label.text = x"), text
    // put into an editor, a label added to a chart. The first walk (found null) only collects
    // the rows appended to list models, which delegates read.
    void walk(const NodePtr &node, const Scope &scope, QList<Finding> *found)
    {
        if (!node)
            return;
        if (node->kind == Node::Kind::Block) {
            keptScopes.push_back(scope);
            Scope &inner = keptScopes.back();
            inner.block = node.get();
            for (const NodePtr &effect : node->effects) {
                statement(*effect, inner, found);
                walk(effect, inner, found);
            }
            for (const NodePtr &child : node->children)
                walk(child, inner, found);
            for (const auto &[name, value] : node->locals)
                walk(value, inner, found);
            return;
        }
        if (node->kind == Node::Kind::Call)
            callSink(*node, scope, found);
        if (node->kind == Node::Kind::Function) {
            keptScopes.push_back(scope);
            const Scope *outer = &keptScopes.back();
            Scope body;
            body.file = scope.file;
            body.obj = scope.obj;
            body.function = node.get();
            body.outer = outer;
            if (!node->children.isEmpty())
                walk(node->children.at(0), body, found);
            return;
        }
        for (const NodePtr &child : node->children)
            walk(child, scope, found);
    }

    void statement(const Node &effect, const Scope &scope, QList<Finding> *found)
    {
        if (effect.kind == Node::Kind::Binary && (effect.text == u"=" || effect.text == u"+=")) {
            const Node &target = *effect.children.at(0);
            QList<QPair<int, int>> objects;
            // What a loader's code gives the object it loaded ("onLoaded: item.title = x") is
            // what that object is made with, as setSource's initial properties are.
            if (target.kind == Node::Kind::Member) {
                const QList<QPair<int, int>> loaded = loadedItems(*target.children.at(0), scope);
                for (const auto &[f, o] : loaded) {
                    if (!found) {
                        initial[QStringLiteral("%1/%2/%3").arg(f).arg(o).arg(target.text)].append(
                            {effect.children.at(1), scope});
                        continue;
                    }
                    const Value v = evaluate(effect.children.at(1), scope);
                    if (drawnBy(f, o).contains(target.text))
                        report(v, f, o, effect.line, target.text, *found);
                    if (markupBy(f, o).contains(target.text))
                        report(v, f, o, effect.line, target.text, *found, Finding::Kind::Markup);
                }
                if (!loaded.isEmpty())
                    return;
                objects = objectsOf(evaluate(target.children.at(0), scope));
            }
            else if (target.kind == Node::Kind::Name &&
                     !local(target.text, scope, siteOf(scope.file, target)))
                objects.append({scope.file, scope.obj});
            for (const auto &[f, o] : std::as_const(objects)) {
                if (!found) {
                    // Whatever reads the property later reads this too.
                    assigned[QStringLiteral("%1/%2/%3").arg(f).arg(o).arg(target.text)].append(
                        {effect.children.at(1), scope});
                    continue;
                }
                if (drawnBy(f, o).contains(target.text))
                    report(evaluate(effect.children.at(1), scope), f, o, effect.line, target.text,
                           *found);
                if (markupBy(f, o).contains(target.text))
                    report(evaluate(effect.children.at(1), scope), f, o, effect.line, target.text,
                           *found, Finding::Kind::Markup);
            }
            // The title of the window an item is in: Window.window.title = x.
            if (found && objects.isEmpty() && target.kind == Node::Kind::Member &&
                target.text == u"title" && isAttachedWindow(*target.children.at(0)))
                report(evaluate(effect.children.at(1), scope), scope.file, scope.obj, effect.line,
                       QStringLiteral("Window.window.title"), *found);
            return;
        }
        if (effect.kind != Node::Kind::Call)
            return;
        const Node &callee = *effect.children.at(0);
        const QString &method = callee.text;
        const QList<NodePtr> args = effect.children.mid(1);
        QList<QPair<int, int>> objects;
        if (callee.kind == Node::Kind::Member)
            objects = objectsOf(evaluate(callee.children.at(0), scope));
        else if (callee.kind == Node::Kind::Name &&
                 !local(method, scope, siteOf(scope.file, callee)))
            objects.append({scope.file, scope.obj}); // a method of the object itself
        for (const auto &[f, o] : std::as_const(objects)) {
            const QString &type = object(f, o).type;
            const QString base = baseType(type);
            if (type == u"ListModel") {
                const qsizetype row = method == u"append" ? 0 : 1;
                if (!found && (method == u"append" || method == u"insert" || method == u"set") &&
                    row < args.size())
                    appends.append({f, o, args.at(row), scope, {}});
                // setProperty(i, "role", value)
                if (!found && method == u"setProperty" && args.size() > 2 &&
                    !unquoted(*args.at(1)).isEmpty())
                    appends.append({f, o, args.at(2), scope, unquoted(*args.at(1))});
                continue;
            }
            if (!found)
                continue;
            if (textItems().contains(base) && (method == u"insert" || method == u"append")) {
                const qsizetype text = method == u"insert" ? 1 : 0;
                if (text < args.size())
                    report(evaluate(args.at(text), scope), f, o, effect.line, method, *found);
            } else if (base.endsWith(QLatin1String("Series")) && method == u"append" &&
                       !args.isEmpty()) {
                report(evaluate(args.at(0), scope), f, o, effect.line, QStringLiteral("label"),
                       *found);
            }
        }
    }

    // Every piece of code of an object: its bindings, initial values and functions.
    void walkObject(int f, int o, QList<Finding> *found)
    {
        const QmlOutline::Object &obj = object(f, o);
        Scope scope;
        scope.file = f;
        scope.obj = o;
        for (const QmlOutline::Binding &b : obj.bindings)
            walk(b.value, scope, found);
        for (const QmlOutline::Property &p : obj.properties)
            walk(p.value, scope, found);
        for (const QmlOutline::Function &fn : obj.functions) {
            Scope body = scope;
            QHash<QString, Value> unknown;
            // A handler of a signal named shown… is given text its model cut.
            const bool shownSignal = fn.name.startsWith(QLatin1String("onShown"));
            for (const QString &parameter : fn.parameters)
                unknown.insert(parameter,
                               {shownSignal ? cut(model(parameter, Site{f, fn.line, 0, 0, false}))
                                            : model(parameter, Site{f, fn.line, 0, 0, false})});
            keptParams.push_back(unknown);
            body.params = &keptParams.back();
            walk(fn.body, body, found);
        }
    }

    // Every text drawn, with what reaches it.
    QList<Finding> run()
    {
        index();
        appends.clear();
        assigned.clear();
        initial.clear();
        keptScopes.clear();
        keptParams.clear();
        for (int f = 0; f < q.files.size(); ++f) {
            for (int o = 0; o < q.files.at(f).objects.size(); ++o) {
                walkObject(f, o, nullptr);
                givenElsewhere(f, o, nullptr);
            }
        }
        // What was worked out before every appended row was known is worked out again.
        memo.clear();
        QList<Finding> found;
        for (int f = 0; f < q.files.size(); ++f) {
            const QmlOutline::File &file = q.files.at(f);
            for (int o = 0; o < file.objects.size(); ++o) {
                const QmlOutline::Object &obj = file.objects.at(o);
                Scope scope;
                scope.file = f;
                scope.obj = o;
                const auto check = [&](const QStringList &properties, Finding::Kind kind) {
                    for (const QString &property : properties) {
                        if (const QmlOutline::Binding *b = obj.binding(property)) {
                            if (property == u"model" && b->value->kind == Node::Kind::Block)
                                continue;
                            report(evaluate(b->value, scope), f, o, b->line, property, found, kind);
                        } else if (const QmlOutline::Property *p = obj.property(property);
                                   p && p->value) {
                            report(evaluate(p->value, scope), f, o, p->line, property, found, kind);
                        }
                    }
                };
                check(drawnBy(f, o), Finding::Kind::Uncut);
                check(markupBy(f, o), Finding::Kind::Markup);
                checkFormat(f, o, found);
                givenElsewhere(f, o, &found);
                walkObject(f, o, &found);
                if (baseType(obj.type) == u"Tumbler")
                    checkTumbler(f, obj, found);
            }
            checkWrittenShapes(f, found);
        }
        std::sort(found.begin(), found.end(), [](const Finding &a, const Finding &b) {
            return std::tie(a.file, a.line, a.kind, a.chain, a.sink) <
                   std::tie(b.file, b.line, b.kind, b.chain, b.sink);
        });
        return found;
    }

    void markupAt(int file, int line, const QString &problem, QList<Finding> &found) const
    {
        Finding finding;
        finding.kind = Finding::Kind::Markup;
        finding.file = q.files.at(file).path;
        finding.line = line;
        finding.chain = problem;
        if (!found.contains(finding))
            found << finding;
    }

    // A Tumbler's delegate draws its model's texts with the style's label, which lays them out
    // as markup: only a count or a list of literals is the app's own.
    void checkTumbler(int file, const QmlOutline::Object &o, QList<Finding> &found) const
    {
        static const QRegularExpression own(QStringLiteral(
            R"(^\s*(\d+|\[\s*((\d+|"[^"\\]*"|'[^'\\]*')\s*(,\s*(\d+|"[^"\\]*"|'[^'\\]*')\s*)*)?\])\s*$)"));
        const QmlOutline::Binding *model = o.binding(QStringLiteral("model"));
        if (model && !own.match(model->source).hasMatch())
            markupAt(file, model->line,
                     QStringLiteral("a Tumbler's model (%1) is drawn by its style as markup: give "
                                    "it a count or literal texts")
                         .arg(model->source.simplified()),
                     found);
    }

    // Shapes read off the file's tokens, wherever they stand (bindings, functions, handlers):
    // text that can change how other text is laid out, or what code is made.
    void checkWrittenShapes(int file, QList<Finding> &found) const
    {
        using K = QmlOutline::Token::Kind;
        const QList<QmlOutline::Token> &t = tokens.at(file);
        const auto is = [&](qsizetype i, K kind, const char *text) {
            return i >= 0 && i < t.size() && t.at(i).kind == kind &&
                   t.at(i).text == QLatin1String(text);
        };
        // A literal argument: strings (or templates with nothing put in), joined by + alone.
        const auto literal = [&](qsizetype i) {
            return i < t.size() &&
                   (t.at(i).kind == K::String ||
                    (t.at(i).kind == K::Template && !t.at(i).text.contains(QLatin1String("${"))));
        };
        const auto literalArgument = [&](qsizetype i) {
            if (!literal(i))
                return false;
            while (is(i + 1, K::Punct, "+") && literal(i + 2))
                i += 2;
            return is(i + 1, K::Punct, ",") || is(i + 1, K::Punct, ")");
        };
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QmlOutline::Token &tok = t.at(i);
            if (tok.kind != K::Name)
                continue;
            const bool member = is(i - 1, K::Punct, ".");
            const bool called = is(i + 1, K::Punct, "(");
            if (tok.text == u"richText" && called && member && is(i - 2, K::Name, "Appearance") &&
                !literalArgument(i + 2)) {
                markupAt(file, tok.line,
                         QStringLiteral("Appearance.richText's template is laid out as markup "
                                        "unescaped: give it a literal template"),
                         found);
            } else if (tok.text == u"createQmlObject" && called && member &&
                       is(i - 2, K::Name, "Qt") && !literalArgument(i + 2)) {
                markupAt(file, tok.line,
                         QStringLiteral("Qt.createQmlObject makes code of text that is not "
                                        "written here: give it a literal"),
                         found);
            } else if (tok.text == u"setSource" && called && !member &&
                       !is(i - 1, K::Name, "function")) {
                markupAt(file, tok.line,
                         QStringLiteral("setSource(…) without its loader: name the loader whose "
                                        "source it sets"),
                         found);
            } else if (tok.text == u"textFormat" && is(i + 1, K::Punct, "=") &&
                       !(is(i + 2, K::Name, "Text") && is(i + 3, K::Punct, ".") &&
                         is(i + 4, K::Name, "PlainText"))) {
                markupAt(file, tok.line,
                         QStringLiteral("textFormat set from JavaScript: a text item's format is "
                                        "bound once, textFormat: Text.PlainText"),
                         found);
            } else if (tok.text == u"alias" && is(i - 1, K::Name, "property")) {
                // property alias name: target.textFormat, on one line.
                for (qsizetype j = i + 1; j < t.size() && !t.at(j).newlineBefore; ++j)
                    if (is(j, K::Name, "textFormat") && is(j - 1, K::Punct, ".")) {
                        markupAt(file, tok.line,
                                 QStringLiteral("an alias of textFormat lets a text item's format "
                                                "be set from outside it"),
                                 found);
                        break;
                    }
            }
        }
    }

    // The properties of a component that are aliases of a drawn text inside it.
    QStringList aliasedTexts(const QString &type)
    {
        QStringList names;
        const auto root = componentOf(type);
        if (!root)
            return names;
        const QmlOutline::Object &r = object(root->first, root->second);
        for (const QmlOutline::Property &p : r.properties) {
            if (p.type != u"alias" || !p.value || p.value->kind != Node::Kind::Member ||
                p.value->children.at(0)->kind != Node::Kind::Name)
                continue;
            const QString id = p.value->children.at(0)->text;
            const QmlOutline::File &file = q.files.at(root->first);
            for (const QmlOutline::Object &target : file.objects) {
                if (target.id != id)
                    continue;
                bool own = false;
                if (drawnProperties(baseType(target.type, &own), own).contains(p.value->text))
                    names << p.name;
            }
        }
        return names;
    }
};

Checker::Checker() : d(std::make_unique<Impl>()) {}

Checker::~Checker() = default;

void Checker::addQml(const QString &path, const QString &source)
{
    d->q.files.append(QmlOutline::parse(path, source));
    d->tokens.append(QmlOutline::tokenize(source));
    d->indexed = false;
    d->memo.clear();
}

void Checker::addOwnText(const QString &name)
{
    d->ownText.insert(name);
}

void Checker::addHeader(const QString &source)
{
    static const QRegularExpression property(
        QStringLiteral(R"(Q_PROPERTY\(\s*([\w:<>,\s\*&]+?)\s*\b(\w+)\s+(READ|MEMBER)\b([^\n]*))"));
    static const QRegularExpression enumeration(QStringLiteral(R"(\benum\s+(?:class\s+)?(\w+))"));
    static const QRegularExpression klass(QStringLiteral(
        R"((?<!enum\s)\b(?:class|struct)\s+(\w+)\b\s*(?::\s*public\s+([\w:]+))?[^;{]*\{)"));
    static const QRegularExpression invokable(QStringLiteral(
        R"(Q_INVOKABLE\s+(?:\[\[nodiscard\]\]\s+)?(?:static\s+)?([\w:<>,\s\*&]+?)\s*\b(\w+)\s*\()"));
    static const QRegularExpression valueType(QStringLiteral(R"(QML_VALUE_TYPE\((\w+)\))"));
    for (auto it = enumeration.globalMatch(source); it.hasNext();)
        d->enums.insert(it.next().captured(1));
    // Each class's stretch of the header, for its singleton mark and its constants.
    QList<QPair<qsizetype, QString>> classes;
    for (auto it = klass.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        classes.append({m.capturedStart(), m.captured(1)});
        if (!m.captured(2).isEmpty())
            d->bases.insert(m.captured(1), m.captured(2).section(QStringLiteral("::"), -1));
    }
    const auto classAt = [&classes](qsizetype offset) {
        QString name;
        for (const auto &[start, n] : classes) {
            if (start <= offset)
                name = n;
        }
        return name;
    };
    for (qsizetype at = source.indexOf(QLatin1String("QML_SINGLETON")); at >= 0;
         at = source.indexOf(QLatin1String("QML_SINGLETON"), at + 1)) {
        const QString name = classAt(at);
        if (!name.isEmpty())
            d->cppSingletons.insert(name);
    }
    for (auto it = property.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        QString type = m.captured(1).trimmed();
        type.remove(u'*');
        d->headerProperties.append({type.trimmed(), m.captured(2)});
        const QString owner = classAt(m.capturedStart());
        d->classMembers[owner].insert(m.captured(2), type.trimmed());
        if (m.captured(4).contains(QLatin1String("CONSTANT")))
            d->singletonConstants.insert(owner + u'.' + m.captured(2));
    }
    for (auto it = invokable.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        const QString owner = classAt(m.capturedStart());
        d->classMembers[owner].insert(m.captured(2), m.captured(1).trimmed());
        // The parameters, up to the closing parenthesis.
        qsizetype at = m.capturedEnd();
        int depth = 1;
        QString parameters;
        for (; at < source.size() && depth > 0; ++at) {
            const QChar c = source.at(at);
            depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
            if (depth > 0)
                parameters += c;
        }
        QStringList types;
        for (QString parameter : parameters.split(u',', Qt::SkipEmptyParts)) {
            parameter = parameter.section(u'=', 0, 0).trimmed();
            types << parameter.left(
                parameter.lastIndexOf(QRegularExpression(QStringLiteral(R"(\b\w+$)"))));
        }
        d->invokableParameters.append({owner + u'.' + m.captured(2), types});
    }
    for (auto it = valueType.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        d->valueTypes.insert(m.captured(1), classAt(m.capturedStart()));
    }
    d->indexed = false;
    d->memo.clear();
}

QList<Finding> Checker::findings()
{
    d->memo.clear();
    return d->run();
}

QStringList Checker::errors() const
{
    QStringList all;
    for (const QmlOutline::File &file : std::as_const(d->q.files)) {
        for (const QString &e : file.errors)
            all << file.path + u':' + e;
    }
    return all;
}

} // namespace ShownTextRule
