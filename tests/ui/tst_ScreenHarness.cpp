#include "MarkupBeacon.h"
#include "ScreenHarness.h"

#include <QQmlComponent>
#include <QtTest>

#include <memory>

// What the screen harness reports: every message given while a screen is up, apart from the
// notes the machine gives that say nothing about a screen; a test takes the message it looks
// for wherever it came among them.
class TestScreenHarness : public QObject
{
    Q_OBJECT

private slots:
    void messagesReported_data()
    {
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QString>("looked");
        QTest::addColumn<int>("taken");
        QTest::addColumn<QStringList>("left");
        const QString jpeg = QStringLiteral("JPEG datastream contains no image");
        QTest::newRow("the note looked for, after the sound server's")
            << QStringList{"PulseAudioService: pa_context_connect() failed", jpeg} << jpeg << 1
            << QStringList{};
        QTest::newRow("the note looked for, twice, between others")
            << QStringList{jpeg, "Binding loop detected for property \"width\"", jpeg} << jpeg << 2
            << QStringList{"Binding loop detected for property \"width\""};
        QTest::newRow("the machine's notes alone")
            << QStringList{"QUnifiedTimer::stopAnimationDriver: driver is not running",
                           "This plugin does not support propagateSizeHints()",
                           "PulseAudioService: pa_context_connect() failed"}
            << jpeg << 0 << QStringList{};
        QTest::newRow("a sound server that fails otherwise is still told")
            << QStringList{"PulseAudioService: Context terminated."} << jpeg << 0
            << QStringList{"PulseAudioService: Context terminated."};
    }
    void messagesReported()
    {
        QFETCH(QStringList, said);
        QFETCH(QString, looked);
        QFETCH(int, taken);
        QFETCH(QStringList, left);
        ScreenHarness harness;
        for (const QString &message : std::as_const(said))
            qWarning("%s", qPrintable(message));
        QCOMPARE(harness.takeWarnings(looked), taken);
        QCOMPARE(harness.warnings(), left);
        harness.clearWarnings();
    }

    // Its engine is set up as the app's: a fetch it refuses is reported, so the screen test
    // fails, and nothing reaches out.
    void aRefusedFetchIsReported()
    {
        MarkupBeacon beacon;
        QVERIFY(beacon.isListening());
        ScreenHarness harness;
        QQmlComponent component(harness.engine());
        ScreenHarness::compile(component,
                               QStringLiteral("import QtQuick\nWindow {\n    visible: true\n"
                                              "    Text { text: '<img src=\"%1\">x' }\n}\n")
                                   .arg(beacon.url(QStringLiteral("beacon.png")).toString())
                                   .toUtf8());
        const std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        QTRY_VERIFY(harness.warnings().join(u'\n').contains(QStringLiteral("refused to fetch")));
        QCOMPARE(harness.takeWarnings(QStringLiteral("refused to fetch")), 1);
        QCOMPARE(beacon.requests(), QStringList());
    }

    // And its tooltips draw plain text, as the app's do.
    void tooltipsArePlain()
    {
        ScreenHarness harness;
        QQmlComponent component(harness.engine());
        ScreenHarness::compile(component, "import QtQuick\nimport QtQuick.Controls\n"
                                          "Item {\n    readonly property int format: "
                                          "ToolTip.toolTip.contentItem.textFormat\n}\n");
        const std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QCOMPARE(item->property("format").toInt(), int(Qt::PlainText));
    }

    // A tooltip opens only in a window: one asked for on an item that has none, or whose item
    // leaves its window while it waits out its delay, stays shut without a word; one on an item
    // in a window opens as asked.
    void tooltipsOpenOnlyInAWindow_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("opens");
        QTest::newRow("on an item in a window") << "stay" << 0 << true;
        QTest::newRow("on an item in a window, after its delay") << "stay" << 50 << true;
        QTest::newRow("on an item with no window") << "outside" << 0 << false;
        QTest::newRow("its item leaves the window during the delay") << "leave" << 50 << false;
        QTest::newRow("its item leaves the window while it is open") << "leave" << 0 << false;
        QTest::newRow("its item goes during the delay") << "destroy" << 50 << false;
    }
    void tooltipsOpenOnlyInAWindow()
    {
        QFETCH(QString, step);
        QFETCH(int, delay);
        QFETCH(bool, opens);
        ScreenHarness harness;
        QQmlComponent component(harness.engine());
        ScreenHarness::compile(component,
                               "import QtQuick\nimport QtQuick.Controls\n"
                               "Window {\n"
                               "    width: 200; height: 100; visible: true\n"
                               "    property Item tipped\n"
                               "    readonly property var tip: contentItem.ToolTip.toolTip\n"
                               "    Component {\n"
                               "        id: tipping\n"
                               "        Item { width: 50; height: 20 }\n"
                               "    }\n"
                               "    function make(inWindow) {\n"
                               "        tipped = tipping.createObject(inWindow ? "
                               "contentItem : null)\n"
                               "        tipped.ToolTip.text = 'plain words'\n"
                               "    }\n"
                               "    function show(delay) {\n"
                               "        tipped.ToolTip.delay = delay\n"
                               "        tipped.ToolTip.visible = true\n"
                               "    }\n"
                               "    function leave() { tipped.parent = null }\n"
                               "    function drop() { tipped.destroy() }\n"
                               "}\n");
        const std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        QMetaObject::invokeMethod(window.get(), "make", Q_ARG(QVariant, step != u"outside"));
        QMetaObject::invokeMethod(window.get(), "show", Q_ARG(QVariant, delay));
        if (step == u"leave")
            QMetaObject::invokeMethod(window.get(), "leave");
        else if (step == u"destroy")
            QMetaObject::invokeMethod(window.get(), "drop");
        QObject *tip = window->property("tip").value<QObject *>();
        QVERIFY(tip);
        // Waited past the delay: the tooltip has opened by then, or never will.
        QTest::qWait(delay + 100);
        QCOMPARE(tip->property("visible").toBool(), opens);
        QVERIFY(harness.verifyNoWarnings());
    }
};

QTEST_MAIN(TestScreenHarness)
#include "tst_ScreenHarness.moc"
