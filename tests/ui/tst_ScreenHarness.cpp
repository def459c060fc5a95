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
};

QTEST_MAIN(TestScreenHarness)
#include "tst_ScreenHarness.moc"
