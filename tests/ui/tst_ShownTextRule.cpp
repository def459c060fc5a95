#include "ShownTextRule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

namespace {

using Sources = QList<QPair<QString, QString>>;

const char *const kHeader = R"(
class Fmt : public QObject
{
    Q_OBJECT
    QML_SINGLETON
public:
    Q_INVOKABLE QString size(double bytes) const;
    Q_INVOKABLE QString label(const QString &name, int count) const;
};
class Box : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(Box *inner READ inner CONSTANT)
};
)";

// A QML file with the imports every file has.
QString qml(const QString &body)
{
    return QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Korvane\n") + body;
}

// The findings of one kind, each as "file:line chain".
QStringList run(const Sources &files,
                ShownTextRule::Finding::Kind kind = ShownTextRule::Finding::Kind::Uncut)
{
    ShownTextRule::Checker checker;
    checker.addHeader(QString::fromLatin1(kHeader));
    for (const auto &[path, source] : files)
        checker.addQml(path, source);
    QStringList found;
    for (const ShownTextRule::Finding &f : checker.findings()) {
        if (f.kind == kind)
            found << QStringLiteral("%1:%2 %3").arg(f.file).arg(f.line).arg(f.chain);
    }
    found.removeDuplicates();
    if (!checker.errors().isEmpty())
        found << checker.errors();
    return found;
}

// What the check lets through over the app's own sources, with why: a place it can't see to be
// safe, named by its file and the value as the check names it.
struct Allowed
{
    const char *file;
    const char *chain;
    const char *why;
};

const Allowed kAllowed[] = {
    {"apps/AppGridView.qml", "vm.search", "the search field shows what the user typed into it"},
    {"apps/TraceSearchView.qml", "vm.query", "the search field shows what the user typed"},
    {"media/MessagesView.qml", "vm.search", "the search field shows what the user typed"},
    {"scan/ScanListView.qml", "vm.search", "the filter field shows what the user typed"},
    {"updates/BrewToolbar.qml", "vm.query", "the search field shows what the user typed"},
    {"wipe/DriveEraseCard.qml", "drives.confirmName",
     "the confirmation field shows the name the user typed"},
};

// Functions of the kit whose text is the app's own, whatever they are given.
const char *const kOwnText[] = {
    // An icon font's glyph for a symbol name: one character, or the neutral fallback.
    "Appearance.glyph",
    // Outside texts as a chart's labels: each cut, then escaped, since the charts lay their
    // labels out as HTML.
    "Appearance.chartLabels",
};

} // namespace

class TestShownTextRule : public QObject
{
    Q_OBJECT

private slots:
    // The rule on small files: each row's uncut values, named where they enter.
    void rule_data()
    {
        QTest::addColumn<Sources>("files");
        QTest::addColumn<QStringList>("uncut");

        const auto row = [](const char *name, const QString &body, const QStringList &uncut) {
            QTest::newRow(name) << Sources{{"v/View.qml", qml(body)}} << uncut;
        };
        const QString view = QStringLiteral("Item {\n    id: view\n    required property Box vm\n");
        row("literal", view + "    Text { text: \"Scanning\" + \" …\" }\n}\n", {});
        row("model text", view + "    Text { text: view.vm.title }\n}\n",
            {"v/View.qml:7 vm.title"});
        row("kit cut", view + "    Text { text: Appearance.shownText(view.vm.title) }\n}\n", {});
        row("model cut by name", view + "    Text { text: view.vm.shownTitle }\n}\n", {});
        row("number by its declared type",
            view + "    Text { text: view.vm.total + \" items\" }\n}\n", {});
        row("member of a declared class", view + "    Text { text: view.vm.inner.title }\n}\n",
            {"v/View.qml:7 vm.inner.title"});
        row("sentence around model text",
            view + "    Text { text: \"Moved \" + view.vm.title + \" away\" }\n}\n",
            {"v/View.qml:7 vm.title"});
        row("formatter of numbers", view + "    Text { text: Fmt.size(view.vm.total) }\n}\n", {});
        row("formatter's text parameter",
            view + "    Text { text: Fmt.label(view.vm.title, view.vm.total) }\n}\n",
            {"v/View.qml:7 vm.title"});
        row("tooltip", view + "    Item { ToolTip.text: view.vm.title }\n}\n",
            {"v/View.qml:7 vm.title"});
        row("button's own label", view + "    Button { text: view.vm.title }\n}\n",
            {"v/View.qml:7 vm.title"});
        row("button whose label is not drawn",
            view + "    Button { text: view.vm.title; contentItem: Item {} }\n}\n", {});
        row("list entries",
            view + "    Repeater {\n        model: view.vm.names\n"
                   "        Text { text: modelData }\n    }\n}\n",
            {"v/View.qml:9 vm.names[]"});
        row("list entries cut",
            view + "    Repeater {\n        model: view.vm.shownNames\n"
                   "        Text { text: modelData }\n    }\n}\n",
            {});
        row("role",
            view + "    ListView {\n        model: view.vm.names\n"
                   "        delegate: Text {\n            required property string name\n"
                   "            text: name\n        }\n    }\n}\n",
            {"v/View.qml:11 vm.names[].name"});
        row("role cut by name",
            view + "    ListView {\n        model: view.vm.names\n"
                   "        delegate: Text {\n            required property string shownName\n"
                   "            text: shownName\n        }\n    }\n}\n",
            {});
        row("function",
            view + "    function describe(x) { return \"About \" + x }\n"
                   "    Text { text: describe(view.vm.title) }\n}\n",
            {"v/View.qml:8 vm.title"});
        row("local of a block",
            view + "    Text {\n        text: {\n            const parts = []\n"
                   "            parts.push(view.vm.title)\n            return parts.join(\", \")\n"
                   "        }\n    }\n}\n",
            {"v/View.qml:10 vm.title"});
        row("combo box entries", view + "    ComboBox { model: view.vm.names }\n}\n",
            {"v/View.qml:7 vm.names"});
        row("assigned by code",
            view +
                "    Text { id: label }\n    function show() { label.text = view.vm.title }\n}\n",
            {"v/View.qml:8 vm.title"});
        row("put into an editor",
            view + "    TextEdit {\n        function add() { insert(length, view.vm.title) }\n"
                   "    }\n}\n",
            {"v/View.qml:8 vm.title"});
        row("appended to a list model",
            view + "    ListModel { id: store }\n"
                   "    function add() { store.append({ line: view.vm.title, n: 1 }) }\n"
                   "    Repeater {\n        model: store\n"
                   "        Text {\n            required property string line\n"
                   "            text: line\n        }\n    }\n}\n",
            {"v/View.qml:8 vm.title"});
        row("a property a handler sets",
            view + "    property string shown: \"\"\n    Connections {\n        target: view.vm\n"
                   "        function onChanged(value) { view.shown = value }\n    }\n"
                   "    Text { text: view.shown }\n}\n",
            {"v/View.qml:10 value"});
        row("a handler of a signal that says it is cut",
            view + "    property string shown: \"\"\n    Connections {\n        target: view.vm\n"
                   "        function onShownChanged(value) { view.shown = value }\n    }\n"
                   "    Text { text: view.shown }\n}\n",
            {});
        row("given by the router",
            "Item {\n    id: view\n    property string title\n"
            "    Text { text: view.title }\n}\n",
            {"v/View.qml:7 title"});
    }
    void rule()
    {
        QFETCH(Sources, files);
        QFETCH(QStringList, uncut);
        QCOMPARE(run(files), uncut);
    }

    // A component's input is judged where the component is used: each use names its own line.
    void componentInputs_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<QStringList>("uncut");
        QTest::newRow("literal") << "Card { title: \"Storage\" }" << QStringList();
        QTest::newRow("model text")
            << "Card { title: view.vm.title }" << QStringList{"v/View.qml:7 vm.title"};
        QTest::newRow("cut") << "Card { title: Appearance.shownText(view.vm.title) }"
                             << QStringList();
        QTest::newRow("through an alias")
            << "Card { label: view.vm.title }" << QStringList{"v/View.qml:7 vm.title"};
    }
    void componentInputs()
    {
        QFETCH(QString, use);
        QFETCH(QStringList, uncut);
        const QString card = qml("Item {\n    id: card\n    property string title: \"\"\n"
                                 "    property alias label: caption.text\n"
                                 "    Text { text: card.title }\n    Text { id: caption }\n}\n");
        const QString view =
            qml("Item {\n    id: view\n    required property Box vm\n    " + use + "\n}\n");
        QCOMPARE(run({{"v/Card.qml", card}, {"v/View.qml", view}}), uncut);
    }

    // The shapes in which a text reaches the screen other than through a binding of a text
    // item's own: each with a value from outside, then in its cut or plain form. Uncut values
    // are named where they enter; texts laid out as markup where they are written.
    void shapes_data()
    {
        QTest::addColumn<Sources>("files");
        QTest::addColumn<QStringList>("uncut");
        QTest::addColumn<QStringList>("markup");

        const QString view = QStringLiteral("Item {\n    id: view\n    required property Box vm\n");
        const QString plain = QStringLiteral("textFormat: Text.PlainText");
        const auto row = [&](const char *name, const QString &body, const QStringList &uncut,
                             const QStringList &markup = {}) {
            QTest::newRow(name) << Sources{{"v/View.qml", qml(view + body + "}\n")}} << uncut
                                << markup;
        };
        const QString title = QStringLiteral("view.vm.title");
        const QString cut = QStringLiteral("Appearance.shownText(view.vm.title)");
        // Each shape's body, with the value it is given put in place of %1.
        const struct
        {
            const char *name;
            const char *body;
            int line; // where the value is read
        } shapes[] = {
            {"ToolTip.show()",
             "    Item {\n        id: spot\n        function hint() { spot.ToolTip.show(%1) }\n"
             "    }\n",
             9},
            {"Binding",
             "    Text { id: label; textFormat: Text.PlainText }\n"
             "    Binding { target: label; property: \"text\"; value: %1 }\n",
             8},
            {"Binding on a property",
             "    Text {\n        textFormat: Text.PlainText\n"
             "        Binding on text { value: %1 }\n    }\n",
             9},
            {"Binding of an id's property",
             "    Text { id: label; textFormat: Text.PlainText }\n    Binding { label.text: %1 }\n",
             8},
            {"PropertyChanges",
             "    Text { id: label; textFormat: Text.PlainText }\n"
             "    states: State {\n        name: \"named\"\n"
             "        PropertyChanges { target: label; text: %1 }\n    }\n",
             10},
            {"PropertyChanges of an id's property",
             "    Text { id: label; textFormat: Text.PlainText }\n"
             "    states: State {\n        name: \"named\"\n"
             "        PropertyChanges { label.text: %1 }\n    }\n",
             10},
            {"Qt.binding()",
             "    Text { id: label; textFormat: Text.PlainText }\n"
             "    function bind() { label.text = Qt.binding(() => %1) }\n",
             8},
            {"createObject()",
             "    Component {\n        id: maker\n        Text { textFormat: Text.PlainText }\n"
             "    }\n    function make() { maker.createObject(view, { text: %1 }) }\n",
             11},
            {"Loader.setSource()",
             "    Loader { id: loader }\n"
             "    function load() { loader.setSource(\"Card.qml\", { title: %1 }) }\n",
             8},
            {"TextMetrics", "    TextMetrics { text: %1 }\n", 7},
            {"FontMetrics.advanceWidth()",
             "    FontMetrics { id: metrics }\n    width: metrics.advanceWidth(%1)\n", 8},
            {"a window's title set by code",
             "    function rename() { view.Window.window.title = %1 }\n", 7},
            {"ListModel.setProperty()",
             "    ListModel { id: store }\n"
             "    function put() { store.setProperty(0, \"line\", %1) }\n"
             "    Repeater {\n        model: store\n        Text {\n"
             "            required property string line\n            textFormat: Text.PlainText\n"
             "            text: line\n        }\n    }\n",
             8},
            {"a loader's onLoaded, the item's property",
             "    Loader {\n        source: \"Card.qml\"\n"
             "        onLoaded: item.title = %1\n    }\n",
             9},
            {"a loader's onLoaded, through its id",
             "    Loader {\n        id: loader\n        source: Qt.resolvedUrl(\"Card.qml\")\n"
             "        onLoaded: loader.item.title = Qt.binding(() => %1)\n    }\n",
             10},
            {"a loader's onLoaded, a component of the file",
             "    Component {\n        id: shown\n        Item {\n            id: box\n"
             "            property var record\n"
             "            Text {\n                textFormat: Text.PlainText\n"
             "                text: box.record\n            }\n"
             "        }\n    }\n"
             "    Loader {\n        sourceComponent: shown\n"
             "        onLoaded: item.record = %1\n    }\n",
             20},
            {"Canvas fillText()",
             "    Canvas {\n        onPaint: {\n            const context = getContext(\"2d\")\n"
             "            context.fillText(%1, 0, 0)\n        }\n    }\n",
             10},
        };
        const QString card = qml("Item {\n    id: card\n    property string title\n"
                                 "    Text {\n        textFormat: Text.PlainText\n"
                                 "        text: card.title\n    }\n}\n");
        for (const auto &shape : shapes) {
            const QString body = QString::fromLatin1(shape.body);
            const QString where = QStringLiteral("v/View.qml:%1 vm.title").arg(shape.line);
            // The loader's file, for the shape that loads it.
            const Sources loaded = body.contains(QLatin1String("Card.qml"))
                                       ? Sources{{"v/Card.qml", card}}
                                       : Sources{};
            QTest::newRow(shape.name)
                << Sources{{"v/View.qml", qml(view + body.arg(title) + "}\n")}} + loaded
                << QStringList{where} << QStringList();
            QTest::newRow(qPrintable(QString::fromLatin1(shape.name) + " cut"))
                << Sources{{"v/View.qml", qml(view + body.arg(cut) + "}\n")}} + loaded
                << QStringList() << QStringList();
        }

        // Text laid out as markup.
        row("a Text without plain format", "    Text { text: " + cut + " }\n", {},
            {"v/View.qml:7 a Text without textFormat: Text.PlainText lays its text out as "
             "markup"});
        row("a Label without plain format, given its own text",
            "    Label { text: \"Scanning\" }\n", {},
            {"v/View.qml:7 a Label without textFormat: Text.PlainText lays its text out as "
             "markup"});
        row("a Text of plain format", "    Text { text: " + cut + "; " + plain + " }\n", {});
        row("rich text", "    Text { text: " + cut + "; textFormat: Text.RichText }\n", {},
            {"v/View.qml:7 a Text with textFormat: Text.RichText"});
        // A format given from elsewhere, as a Binding or a state gives it.
        const QString label = "    Text { id: label; text: " + cut + "; " + plain + " }\n";
        row("rich text by a Binding",
            label + "    Binding { target: label; property: \"textFormat\"; value: Text.RichText }\n",
            {}, {"v/View.qml:8 a Text given textFormat: Text.RichText by a Binding"});
        row("rich text by a Binding on the property",
            "    Text {\n        text: " + cut + "\n        " + plain +
                "\n        Binding on textFormat { value: Text.StyledText }\n    }\n",
            {}, {"v/View.qml:10 a Text given textFormat: Text.StyledText by a Binding"});
        row("rich text by a Binding of an id's property",
            label + "    Binding { label.textFormat: Text.MarkdownText }\n", {},
            {"v/View.qml:8 a Text given textFormat: Text.MarkdownText by a Binding"});
        row("rich text by a state",
            label + "    states: State {\n        name: \"rich\"\n"
                    "        PropertyChanges { target: label; textFormat: Text.AutoText }\n    }\n",
            {}, {"v/View.qml:10 a Text given textFormat: Text.AutoText by a PropertyChanges"});
        row("rich text by a state, of an id's property",
            label + "    states: State {\n        name: \"rich\"\n"
                    "        PropertyChanges { label.textFormat: Text.RichText }\n    }\n",
            {}, {"v/View.qml:10 a Text given textFormat: Text.RichText by a PropertyChanges"});
        row("plain text by a state",
            label + "    states: State {\n        name: \"plain\"\n"
                    "        PropertyChanges { target: label; textFormat: Text.PlainText }\n    }\n",
            {});
        row("a format that is not always plain",
            "    Text {\n        text: " + cut +
                "\n        textFormat: view.vm.total > 0 ? Text.PlainText : Text.AutoText\n"
                "    }\n",
            {},
            {"v/View.qml:9 a Text with textFormat: view.vm.total > 0 ? Text.PlainText : "
             "Text.AutoText"});
        row("an editor given rich format",
            "    TextEdit { text: " + cut + "; textFormat: TextEdit.AutoText }\n", {},
            {"v/View.qml:7 a TextEdit with textFormat: TextEdit.AutoText"});
        row("an editor, plain by default", "    TextEdit { text: " + cut + " }\n", {});
        row("the kit's rich text of escaped parts",
            "    Text {\n        textFormat: Text.StyledText\n"
            "        text: Appearance.richText(\"<b>%1</b> found\", [" +
                cut + "])\n    }\n",
            {});
        row("the kit's rich text of uncut parts",
            "    Text {\n        textFormat: Text.StyledText\n"
            "        text: Appearance.richText(\"<b>%1</b> found\", [view.vm.title])\n    }\n",
            {"v/View.qml:9 vm.title"});
        row("a button's label given text from outside, cut", "    Button { text: " + cut + " }\n",
            {}, {"v/View.qml:7 vm.title"});
        row("a button's label given a model's cut text",
            "    Button { text: view.vm.shownTitle }\n", {}, {"v/View.qml:7 vm.shownTitle"});
        row("a button's own label", "    Button { text: \"Open\" }\n", {});
        row("a button that draws its label plain",
            "    Button {\n        id: button\n        text: " + cut +
                "\n        contentItem: Text {\n            " + plain +
                "\n            text: button.text\n        }\n    }\n",
            {});
        row("a combo box's entries drawn by the style",
            "    ComboBox { model: view.vm.shownNames }\n", {}, {"v/View.qml:7 vm.shownNames"});
        row("a field's placeholder", "    TextField { placeholderText: " + cut + " }\n", {},
            {"v/View.qml:7 vm.title"});
        row("a group box's title", "    GroupBox { title: " + cut + " }\n", {},
            {"v/View.qml:7 vm.title"});
        row("a tooltip of its own", "    ToolTip { text: " + cut + " }\n", {},
            {"v/View.qml:7 vm.title"});
        row("the attached tooltip, plain", "    Item { ToolTip.text: " + cut + " }\n", {});
        row("a delegate's cut role into a button",
            "    Repeater {\n        model: view.vm.names\n"
            "        Button {\n            required property string shownName\n"
            "            text: shownName\n        }\n    }\n",
            {}, {"v/View.qml:11 vm.names[].shownName"});
    }
    void shapes()
    {
        QFETCH(Sources, files);
        QFETCH(QStringList, uncut);
        QFETCH(QStringList, markup);
        QCOMPARE(run(files), uncut);
        QCOMPARE(run(files, ShownTextRule::Finding::Kind::Markup), markup);
    }

    // Shapes that lay out or make code of text from outside, wherever they are written: each
    // named at its line; their literal forms pass.
    void writtenShapes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("line"); // 0: nothing is found
        const auto row = [](const char *name, const char *body, int line) {
            QTest::newRow(name) << QString::fromLatin1(body) << line;
        };
        // The body starts on line 7.
        row("richText with an outside template",
            "    Text {\n        textFormat: Text.StyledText\n"
            "        text: Appearance.richText(view.vm.title, [])\n    }\n",
            9);
        row("richText with a literal template",
            "    Text {\n        textFormat: Text.StyledText\n"
            "        text: Appearance.richText(\"<b>%1</b> \" + \"done\", [])\n    }\n",
            0);
        row("textFormat set from JavaScript",
            "    Text {\n        id: label\n        textFormat: Text.PlainText\n"
            "        Component.onCompleted: label.textFormat = Text.RichText\n    }\n",
            10);
        row("textFormat set plain from JavaScript",
            "    Text {\n        id: label\n        textFormat: Text.PlainText\n"
            "        Component.onCompleted: label.textFormat = Text.PlainText\n    }\n",
            0);
        row("textFormat through an alias",
            "    property alias format: label.textFormat\n"
            "    Text {\n        id: label\n        textFormat: Text.PlainText\n    }\n",
            7);
        row("createQmlObject with outside text",
            "    function make() { return Qt.createQmlObject(view.vm.title, view) }\n", 7);
        row("createQmlObject with a literal",
            "    function make() { return Qt.createQmlObject(\"import QtQuick; Item {}\", view) }\n",
            0);
        row("a Tumbler's model from outside",
            "    Tumbler {\n        model: view.vm.names\n    }\n", 8);
        row("a Tumbler's literal model",
            "    Tumbler {\n        model: [\"AM\", \"PM\"]\n    }\n", 0);
        row("an unqualified setSource",
            "    Loader {\n        Component.onCompleted: setSource(view.vm.title, {})\n    }\n",
            8);
        row("a loader's own setSource",
            "    Loader {\n        id: loader\n"
            "        Component.onCompleted: loader.setSource(\"Page.qml\", {})\n    }\n",
            0);
    }
    void writtenShapes()
    {
        QFETCH(QString, body);
        QFETCH(int, line);
        const QStringList markup =
            run({{"v/View.qml", qml(QStringLiteral("Item {\n    id: view\n    required property "
                                                   "Box vm\n") +
                                    body + QStringLiteral("}\n"))}},
                ShownTextRule::Finding::Kind::Markup);
        const QString at = QStringLiteral("v/View.qml:%1 ").arg(line);
        if (line == 0)
            QVERIFY2(markup.isEmpty(), qPrintable(markup.join(u'\n')));
        else
            QVERIFY2(std::any_of(markup.cbegin(), markup.cend(),
                                 [&](const QString &f) { return f.startsWith(at); }),
                     qPrintable(at + QStringLiteral("not among: ") + markup.join(u'\n')));
    }

    // A component whose root is a text item says its format once for every use.
    void componentFormat_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("use");
        QTest::addColumn<QStringList>("markup");
        QTest::newRow("plain for every use") << "Text { textFormat: Text.PlainText }"
                                             << "Caption { text: \"Hello\" }" << QStringList();
        QTest::newRow("named once, where it is written")
            << "Text { }"
            << "Caption { text: \"Hello\" }"
            << QStringList{"v/Caption.qml:4 a Text without textFormat: Text.PlainText lays its "
                           "text out as markup"};
        QTest::newRow("a use that changes it")
            << "Text { textFormat: Text.PlainText }"
            << "Caption { textFormat: Text.MarkdownText }"
            << QStringList{"v/View.qml:4 a Caption with textFormat: Text.MarkdownText"};
    }
    void componentFormat()
    {
        QFETCH(QString, root);
        QFETCH(QString, use);
        QFETCH(QStringList, markup);
        QCOMPARE(run({{"v/Caption.qml", qml(root + u'\n')}, {"v/View.qml", qml(use + u'\n')}},
                     ShownTextRule::Finding::Kind::Markup),
                 markup);
    }

    // Every QML file of the app: each text drawn is the app's own or cut. A failure names where
    // the uncut value enters and the text it reaches.
    void everyQmlFile()
    {
        const QString root =
            QDir(QStringLiteral(KORVANE_TESTS_DIR "/../src")).canonicalPath() + u'/';
        ShownTextRule::Checker checker;
        for (const char *own : kOwnText)
            checker.addOwnText(QString::fromLatin1(own));
        int files = 0;
        QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString source = QString::fromUtf8(file.readAll());
            if (path.endsWith(QLatin1String(".qml"))) {
                checker.addQml(path.mid(root.size()), source);
                ++files;
            } else {
                checker.addHeader(source);
            }
        }
        QVERIFY2(files > 100, "the app's QML files were not found");
        QVERIFY2(checker.errors().isEmpty(), qPrintable(checker.errors().join(u'\n')));

        QStringList faults;
        QSet<int> used;
        for (const ShownTextRule::Finding &f : checker.findings()) {
            bool allowed = false;
            for (int i = 0; i < int(std::size(kAllowed)); ++i) {
                if (f.kind == ShownTextRule::Finding::Kind::Uncut &&
                    f.file == QLatin1String(kAllowed[i].file) &&
                    f.chain == QLatin1String(kAllowed[i].chain)) {
                    allowed = true;
                    used.insert(i);
                }
            }
            if (!allowed)
                faults << f.text();
        }
        for (int i = 0; i < int(std::size(kAllowed)); ++i) {
            if (!used.contains(i))
                faults << QStringLiteral("the allowance for %1 in %2 lets nothing through: "
                                         "take it off the list")
                              .arg(QLatin1String(kAllowed[i].chain),
                                   QLatin1String(kAllowed[i].file));
        }
        // One line each: a failure message of QtTest's is cut short.
        for (const QString &fault : std::as_const(faults))
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("%1 place(s) above draw text that is not cut (wrap "
                                           "it in Appearance.shownText or Appearance.shownBody, "
                                           "or have its model cut it and name it shown…) or lay "
                                           "text out as markup (draw it plain)")
                                .arg(faults.size())));
    }
};

QTEST_GUILESS_MAIN(TestShownTextRule)
#include "tst_ShownTextRule.moc"
