#include "DrawnText.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <memory>

// The hostile home's measure of what a window draws: the texts of its text items and the
// texts their tooltips would lay out, each against a screen's cut and for control characters
// that act.
class TestDrawnText : public QObject
{
    Q_OBJECT

private slots:
    void faults_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("fault");
        const QString longLine = QStringLiteral("'x'.repeat(%1)").arg(DrawnText::kLongestLine + 1);
        QTest::newRow("plain text") << "Text { text: 'fine' }"
                                    << "";
        QTest::newRow("long text") << "Text { text: " + longLine + " }"
                                   << "draws a line of 4001 characters";
        QTest::newRow("short tooltip") << "Text { text: 'fine'; ToolTip.text: 'also fine' }"
                                       << "";
        QTest::newRow("long tooltip")
            << "Text { objectName: 'name'; text: 'fine'; ToolTip.text: " + longLine + " }"
            << "name's tooltip draws a line of 4001 characters";
        QTest::newRow("tooltip of many lines") << "Item { ToolTip.text: 'x\\n'.repeat(2000) }"
                                               << "draws 2001 lines";
        QTest::newRow("tooltip that reverses") << "Rectangle { ToolTip.text: 'Anna\\u202Eenil' }"
                                               << "tooltip draws a control character unmarked";
        QTest::newRow("hidden item's tooltip")
            << "Item { visible: false; ToolTip.text: " + longLine + " }"
            << "";
        // Markup drawn as written, or laid out.
        QTest::newRow("markup drawn plain")
            << "Text { text: '<b>Holiday video.mov'; textFormat: Text.PlainText }"
            << "";
        QTest::newRow("markup laid out") << "Text { text: '<b>Holiday video.mov' }"
                                         << "lays its text out as markup";
        QTest::newRow("an ampersand, which reads as no markup") << "Text { text: 'A & B' }"
                                                                << "";
        QTest::newRow("rich text") << "Text { text: 'fine'; textFormat: Text.RichText }"
                                   << "lays its text out as markup";
        QTest::newRow("the kit's styled text of escaped parts")
            << "Text { text: 'about <b>87%</b>'; textFormat: Text.StyledText }"
            << "";
        QTest::newRow("a button's label the style lays out")
            << "Button { text: '<h1>Heading<br>second line' }"
            << "lays its text out as markup";
        QTest::newRow("an editor, plain by default") << "TextEdit { text: '<b>bold' }"
                                                     << "";
        QTest::newRow("an editor of Markdown") << "TextEdit { text: '**bold**'; textFormat: "
                                                  "TextEdit.MarkdownText; wrapMode: TextEdit.Wrap }"
                                               << "lays its text out as markup";
    }
    void faults()
    {
        QFETCH(QString, item);
        QFETCH(QString, fault);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            ("import QtQuick\nimport QtQuick.Controls\nItem { " + item + " }").toUtf8(), QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        const QStringList found =
            DrawnText::faults(qobject_cast<QQuickItem *>(root.get()), QStringLiteral("here"));
        if (fault.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        } else {
            QCOMPARE(found.size(), 1);
            QVERIFY2(found.first().contains(fault), qPrintable(found.first()));
        }
    }
};

QTEST_MAIN(TestDrawnText)
#include "tst_DrawnText.moc"
