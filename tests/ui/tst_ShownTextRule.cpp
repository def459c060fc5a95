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

QStringList run(const Sources &files)
{
    ShownTextRule::Checker checker;
    checker.addHeader(QString::fromLatin1(kHeader));
    for (const auto &[path, source] : files)
        checker.addQml(path, source);
    QStringList found;
    for (const ShownTextRule::Finding &f : checker.findings())
        found << QStringLiteral("%1:%2 %3").arg(f.file).arg(f.line).arg(f.chain);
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
            view + "    Text { id: label }\n    function show() { label.text = view.vm.title }\n}\n",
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
                if (f.file == QLatin1String(kAllowed[i].file) &&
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
                 qPrintable(QStringLiteral("%1 place(s) above draw text that is not cut: wrap "
                                           "it in Appearance.shownText or Appearance.shownBody, "
                                           "or have its model cut it and name it shown…")
                                .arg(faults.size())));
    }
};

QTEST_GUILESS_MAIN(TestShownTextRule)
#include "tst_ShownTextRule.moc"
