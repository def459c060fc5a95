#include "KitFixture.h"
#include "StallWatchdog.h"
#include "TaskPane.h"

#include <QtTest>

#include <optional>

// Every element of the view kit rendered together, live and still, without a QML warning.
class TestKitGallery : public QObject
{
    Q_OBJECT

private slots:
    void rendersEveryElement_data()
    {
        QTest::addColumn<bool>("still");
        QTest::newRow("live") << false;
        QTest::newRow("renderMode") << true;
    }

    void rendersEveryElement()
    {
        QFETCH(bool, still);
        ScreenHarness harness;
        TaskPane pane(QStringLiteral("Model archive"),
                      QStringLiteral("Moves the multi-gigabyte model folders inside your repos."),
                      {QStringLiteral("relocate-models")},
                      {QStringLiteral("relocate-models"), QStringLiteral("--apply")},
                      QStringLiteral("Move models to Storage"));
        for (const char *line :
             {"$ sorvick relocate-models", "scanning ~/Documents/GitHub", "found llama-3 (14.2 GB)",
              "found whisper (3.1 GB)", "40% copied", "100% copied", "[finished]"})
            pane.append(QString::fromUtf8(line));

        QQmlComponent component(harness.engine());
        ScreenHarness::compile(component,
                               QUrl::fromLocalFile(QStringLiteral(KORVANE_TESTS_DIR) +
                                                   QStringLiteral("/ui/KitGallery.qml")));
        // The gallery is the test's own sheet of every element at once, drawn whole in one
        // window as tall as all of them: its first drawing is no screen's hold (each element
        // is shown under the stall watchdog by its own tests), so it is not counted.
        std::optional<StallWatchdog::Exempt> gallery(std::in_place);
        auto shown = KitFixture::show(harness, component,
                                      {{"still", still},
                                       {"items", KitFixture::sampleItems()},
                                       {"pane", QVariant::fromValue(&pane)}});
        QVERIFY(shown.item);
        harness.settle(300);
        gallery.reset();
        const QString name =
            still ? QStringLiteral("kit-gallery-still") : QStringLiteral("kit-gallery-live");
        QVERIFY(!KitFixture::savePng(shown.window.get(), name).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestKitGallery)
#include "tst_KitGallery.moc"
