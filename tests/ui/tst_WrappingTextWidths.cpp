#include "QmlOutline.h"
#include "SourceScan.h"

#include <QHash>
#include <QtTest>

// A text that wraps lays its lines out in the width it is given, and its implicitWidth,
// contentWidth and paintedWidth come from those lines: a width bound to any of them is a
// binding loop ("Binding loop detected for property \"width\""), which Qt breaks at a width
// that depends on the order things were made in. The width of a wrapping text comes from the
// room it has, capped where it must shrink to fit by its text's one-line width (TextMetrics).
// Held over every QML file of the app.
namespace {

using QmlOutline::Node;

const QStringList kTextTypes{QStringLiteral("Text"), QStringLiteral("Label"),
                             QStringLiteral("TextEdit"), QStringLiteral("TextArea")};
const QStringList kLaidOut{QStringLiteral("implicitWidth"), QStringLiteral("contentWidth"),
                           QStringLiteral("paintedWidth")};

// Whether the expression reads one of the text's own laid-out widths: unqualified, or through
// its own id.
bool readsOwnWidth(const Node &node, const QString &id)
{
    if (node.kind == Node::Kind::Name && kLaidOut.contains(node.text))
        return true;
    if (node.kind == Node::Kind::Member && kLaidOut.contains(node.text) && !id.isEmpty() &&
        node.children.at(0)->kind == Node::Kind::Name && node.children.at(0)->text == id)
        return true;
    return std::any_of(node.children.cbegin(), node.children.cend(),
                       [&id](const QmlOutline::NodePtr &child) {
                           return child && readsOwnWidth(*child, id);
                       });
}

// The wrapping texts of the files whose width reads their own laid-out width, each as
// "path:line". A component whose root is a text item is a text item where it is used.
QStringList faultsIn(const QList<QmlOutline::File> &files)
{
    QHash<QString, QString> rootOf;
    for (const QmlOutline::File &file : files)
        if (!file.objects.isEmpty())
            rootOf.insert(file.component, file.objects.constFirst().type);
    const auto isText = [&rootOf](QString type) {
        type = type.section(u'.', -1);
        for (int depth = 0; depth < 8 && !kTextTypes.contains(type) && rootOf.contains(type);
             ++depth)
            type = rootOf.value(type).section(u'.', -1);
        return kTextTypes.contains(type);
    };
    QStringList faults;
    for (const QmlOutline::File &file : files) {
        for (const QmlOutline::Object &object : file.objects) {
            const QmlOutline::Binding *wrap = object.binding(QStringLiteral("wrapMode"));
            const QmlOutline::Binding *width = object.binding(QStringLiteral("width"));
            if (!isText(object.type) || !wrap || wrap->source.contains(u"NoWrap") || !width ||
                !width->value || !readsOwnWidth(*width->value, object.id))
                continue;
            faults << QStringLiteral("%1:%2: a %3 that wraps with width: %4")
                          .arg(file.path)
                          .arg(width->line)
                          .arg(object.type, width->source.simplified());
        }
    }
    return faults;
}

QString qml(const QString &body)
{
    return QStringLiteral("import QtQuick\nimport QtQuick.Controls\n") + body;
}

} // namespace

class TestWrappingTextWidths : public QObject
{
    Q_OBJECT

private slots:
    // The rule on small files: each row's findings by line.
    void rule_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("found");
        const auto row = [](const char *name, const char *body, const QStringList &found) {
            QTest::newRow(name) << qml(QString::fromLatin1(body)) << found;
        };
        row("its own implicitWidth",
            "Item {\n    Text {\n        wrapMode: Text.Wrap\n        width: implicitWidth\n"
            "    }\n}\n",
            {"v/View.qml:6"});
        row("capped by the room, through its id",
            "Row {\n    id: row\n    Text {\n        id: title\n        wrapMode: Text.Wrap\n"
            "        width: Math.max(0, Math.min(title.implicitWidth, row.width - 8))\n"
            "    }\n}\n",
            {"v/View.qml:8"});
        row("its own contentWidth",
            "Item {\n    Label { wrapMode: Label.WordWrap; width: contentWidth + 4 }\n}\n",
            {"v/View.qml:4"});
        row("a component whose root is a text",
            "Item {\n    Caption { wrapMode: Text.Wrap; width: implicitWidth }\n}\n",
            {"v/View.qml:4"});
        row("one line: no loop",
            "Item {\n    Text { width: Math.min(implicitWidth, 200) }\n}\n", {});
        row("told not to wrap",
            "Item {\n    Text { wrapMode: Text.NoWrap; width: implicitWidth }\n}\n", {});
        row("another item's implicitWidth",
            "Item {\n    Text { id: other }\n"
            "    Text { wrapMode: Text.Wrap; width: other.implicitWidth }\n}\n",
            {});
        row("capped by its metrics",
            "Item {\n    TextMetrics { id: line; text: \"Hello\" }\n"
            "    Text { wrapMode: Text.Wrap; width: Math.min(line.advanceWidth, parent.width) }\n"
            "}\n",
            {});
        row("not a text", "Item {\n    Rectangle { width: implicitWidth }\n}\n", {});
    }
    void rule()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, found);
        const QList<QmlOutline::File> files{
            QmlOutline::parse(QStringLiteral("v/Caption.qml"),
                              qml(QStringLiteral("Text { textFormat: Text.PlainText }\n"))),
            QmlOutline::parse(QStringLiteral("v/View.qml"), source)};
        QStringList at;
        for (const QString &fault : faultsIn(files))
            at << fault.section(u':', 0, 1);
        QCOMPARE(at, found);
    }

    // Every QML file of the app.
    void everyQmlFile()
    {
        QList<QmlOutline::File> files;
        for (const auto &[path, source] : appSources({QStringLiteral("*.qml")})) {
            files << QmlOutline::parse(path, source);
            QVERIFY2(files.constLast().errors.isEmpty(),
                     qPrintable(path + u' ' + files.constLast().errors.join(u' ')));
        }
        QVERIFY2(files.size() > 100, "the app's QML files were not found");
        const QStringList faults = faultsIn(files);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestWrappingTextWidths)
#include "tst_WrappingTextWidths.moc"
