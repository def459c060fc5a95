#include "KitFixture.h"
#include "ScreenHarness.h"

#include <QtTest>

namespace {

// A control of the given QML type inside a tile that ticks itself on Return, Enter or Space,
// beside a short list of places that leaves the page keys to the page; below them, a tall
// scrolling list with a button of its own and an item that takes Page Down.
QByteArray controlsScene(const QByteArray &type)
{
    return "import QtQuick\nimport QtQuick.Controls.Basic\nimport Korvane\n"
           "Item {\n"
           "  width: 400; height: 400\n"
           "  property int clicks: 0\n"
           "  property int keysUnder: 0\n"
           "  property alias list: list\n"
           "  Item {\n"
           "    objectName: 'tile'\n"
           "    width: 400; height: 100\n"
           "    Keys.onPressed: event => {\n"
           "      if (Theme.isActivationKey(event.key)) { parent.keysUnder += 1; event.accepted = "
           "true }\n"
           "    }\n"
           "    " +
           type +
           " {\n"
           "      objectName: 'control'\n"
           "      text: 'Press'\n"
           "      focusPolicy: Qt.StrongFocus\n"
           "      onClicked: parent.parent.clicks += 1\n"
           "    }\n"
           "    Flickable {\n"
           "      objectName: 'places'\n"
           "      readonly property bool leavesPageKeys: true\n"
           "      x: 300; width: 100; height: 100\n"
           "      contentHeight: 1000\n"
           "      clip: true\n"
           "      Button { objectName: 'inPlaces'; text: 'A place'; focusPolicy: Qt.StrongFocus }\n"
           "    }\n"
           "  }\n"
           "  Flickable {\n"
           "    id: list\n"
           "    objectName: 'list'\n"
           "    y: 100; width: 400; height: 300\n"
           "    contentHeight: 3000\n"
           "    clip: true\n"
           "    Button { objectName: 'inList'; text: 'In the list'; focusPolicy: Qt.StrongFocus }\n"
           "    Item {\n"
           "      objectName: 'takesPages'; y: 60; width: 10; height: 10\n"
           "      Keys.onPressed: event => event.accepted = event.key === Qt.Key_PageDown\n"
           "    }\n"
           "  }\n"
           "}\n";
}

struct Scene
{
    explicit Scene(const QByteArray &type) : component(harness.engine())
    {
        ScreenHarness::compile(
            component, controlsScene(type),
            QUrl::fromLocalFile(QStringLiteral(KORVANE_TESTS_DIR "/ui/Keys.qml")));
        shown = KitFixture::show(harness, component, {}, QSize(400, 400));
    }
    [[nodiscard]] QQuickItem *named(const char *name) const
    {
        return shown.item ? shown.item->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
    }

    ScreenHarness harness;
    QQmlComponent component;
    KitFixture::Shown shown;
};

} // namespace

class TestControlKeys : public QObject
{
    Q_OBJECT

private slots:
    // Return, Enter and Space press every kind of button alike, and none of them goes on to
    // the tile under the button; a Return with Ctrl stays a shortcut of its own.
    void returnPressesLikeSpace_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clicks");
        const QList<QByteArray> types{"AbstractButton", "Button",      "Switch",
                                      "CheckBox",       "RadioButton", "TabButton",
                                      "ItemDelegate",   "RoundButton", "GlassButton"};
        const QList<std::pair<const char *, int>> keys{
            {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
        for (const QByteArray &type : types)
            for (const auto &[name, key] : keys)
                QTest::addRow("%s, %s", type.constData(), name)
                    << type << key << (key == Qt::Key_Enter ? int(Qt::KeypadModifier) : 0) << 1;
        QTest::newRow("Button, Ctrl+Return")
            << QByteArray("Button") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    }
    void returnPressesLikeSpace()
    {
        QFETCH(QByteArray, type);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, clicks);
        Scene scene(type);
        QQuickItem *control = scene.named("control");
        QVERIFY(control);
        control->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasActiveFocus());
        QTest::keyClick(scene.shown.window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(scene.shown.item->property("clicks").toInt(), clicks);
        // Only a key the button did not take goes on to the tile.
        QCOMPARE(scene.shown.item->property("keysUnder").toInt(), 1 - clicks);
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // Page Down and Page Up scroll by a page the list that holds the focus, or the largest
    // list when the focus is in none or in a list of places (the sidebar); an item that takes
    // the key keeps it.
    void pageKeysScroll_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("focus in the list") << QStringLiteral("inList") << true;
        QTest::newRow("focus outside any list") << QStringLiteral("control") << true;
        QTest::newRow("focus in a list of places") << QStringLiteral("inPlaces") << true;
        QTest::newRow("focused item takes the key") << QStringLiteral("takesPages") << false;
    }
    void pageKeysScroll()
    {
        QFETCH(QString, focus);
        QFETCH(bool, scrolls);
        Scene scene("Button");
        QQuickItem *list = scene.named("list");
        QQuickItem *focused = scene.named(qPrintable(focus));
        QVERIFY(list && focused);
        focused->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focused->hasActiveFocus());
        QTest::keyClick(scene.shown.window.get(), Qt::Key_PageDown);
        const qreal down = list->property("contentY").toReal();
        // The places stay where they are, whatever holds the focus.
        QCOMPARE(scene.named("places")->property("contentY").toReal(), 0.0);
        if (!scrolls) {
            QCOMPARE(down, 0.0);
            return;
        }
        // Most of a page, so the line at the edge stays in sight.
        QVERIFY2(down > 200 && down < 300, qPrintable(QString::number(down)));
        QTest::keyClick(scene.shown.window.get(), Qt::Key_PageDown);
        QCOMPARE(list->property("contentY").toReal(), 2 * down);
        QTest::keyClick(scene.shown.window.get(), Qt::Key_PageUp);
        QTest::keyClick(scene.shown.window.get(), Qt::Key_PageUp);
        QTest::keyClick(scene.shown.window.get(), Qt::Key_PageUp);
        // Never past the top.
        QCOMPARE(list->property("contentY").toReal(), 0.0);
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // Page Down stops at the bottom of what there is.
    void pageDownStopsAtTheEnd()
    {
        Scene scene("Button");
        QQuickItem *list = scene.named("list");
        scene.named("inList")->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(scene.shown.window.get(), Qt::Key_PageDown);
        QCOMPARE(list->property("contentY").toReal(), 3000.0 - 300.0);
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }
};

QTEST_MAIN(TestControlKeys)
#include "tst_ControlKeys.moc"
