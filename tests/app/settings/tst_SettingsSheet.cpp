#include "AppModel.h"
#include "AppSettings.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using ScreenQuery::findItem;

namespace {

bool loadSheet(ScreenHarness &harness, AppModel &model)
{
    return harness.load(QStringLiteral("app/settings/SettingsSheet.qml"),
                        {{QStringLiteral("model"), QVariant::fromValue(&model)},
                         {QStringLiteral("availableSize"), QSizeF(1152, 752)}});
}

} // namespace

class TestSettingsSheet : public QObject
{
    Q_OBJECT

private slots:
    void pages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("daily-wipe") << 0 << QStringLiteral("schedulePage");
        QTest::newRow("appearance") << 1 << QStringLiteral("appearancePage");
        QTest::newRow("permissions") << 2 << QStringLiteral("permissionsPage");
    }
    void pages()
    {
        QFETCH(int, page);
        QFETCH(QString, shown);
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadSheet(harness, model));
        QCOMPARE(harness.root()->property("page").toInt(), 0);
        harness.root()->setProperty("page", page);
        harness.settle();
        QVERIFY(findItem(harness.rootItem(), shown)->isVisible());
        auto *sheet = qobject_cast<QQuickItem *>(harness.root());
        harness.window()->resize(qRound(sheet->implicitWidth()), qRound(sheet->implicitHeight()));
        sheet->setSize(QSizeF(sheet->implicitWidth(), sheet->implicitHeight()));
        harness.settle();
        if (page == 2) {
            // Widened so the embedded flow gets its 820 x 560 at the default window size.
            auto area = findItem(harness.rootItem(), QStringLiteral("permissionsPage"));
            QVERIFY2(area->width() >= 820 && area->height() >= 560,
                     qPrintable(QStringLiteral("%1 x %2").arg(area->width()).arg(area->height())));
        } else {
            QCOMPARE(QSizeF(sheet->implicitWidth(), sheet->implicitHeight()), QSizeF(640, 560));
        }
        QVERIFY(!harness.savePng(QStringLiteral("settings-") + QTest::currentDataTag()).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void permissionsFitASmallWindow()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/settings/SettingsSheet.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)},
                              {QStringLiteral("availableSize"), QSizeF(700, 560)},
                              {QStringLiteral("page"), 2}}));
        auto *sheet = qobject_cast<QQuickItem *>(harness.root());
        QVERIFY(sheet->implicitWidth() <= 700);
        // The flow keeps its own size, so its words keep the size the user chose: the page
        // scrolls to the rest instead of shrinking the flow whole.
        const QList<QQuickItem *> flows =
            ScreenQuery::itemsOfType(harness.rootItem(), "OnboardingView");
        QCOMPARE(flows.size(), 1);
        QQuickItem *flow = flows.first();
        const QRectF shown = flow->mapRectToScene(QRectF(0, 0, flow->width(), flow->height()));
        QCOMPARE(shown.size(), QSizeF(flow->width(), flow->height()));
        QVERIFY(flow->width() >= 820 && flow->height() >= 560);
        auto area = findItem(harness.rootItem(), QStringLiteral("permissionsPage"));
        QVERIFY(area->width() < flow->width());
        QVERIFY(area->property("interactive").toBool());
        // At rest there is no layer, so the breathing badges redraw only themselves.
        QVERIFY(!flow->property("layer").value<QObject *>()->property("enabled").toBool());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Every segment and switch of the sheet shows when it holds the keyboard focus.
    void keyboardFocusIsShown()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadSheet(harness, model));
        harness.root()->setProperty("page", 1);
        harness.settle();
        QList<QQuickItem *> controls =
            ScreenQuery::itemsOfType(harness.rootItem(), "SettingsSegment");
        controls += ScreenQuery::itemsOfType(harness.rootItem(), "SettingsToggle");
        QCOMPARE(controls.size(), 3 + 3 + 2);
        for (QQuickItem *control : std::as_const(controls)) {
            auto ring = findItem(control, QStringLiteral("focusRing"));
            QVERIFY(ring);
            QVERIFY(!ring->isVisible());
            control->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY2(ring->isVisible(), qPrintable(control->property("text").toString()));
        }
        QVERIFY(!harness.savePng(QStringLiteral("settings-switch-focused")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void controlsWriteSettingsAtOnce()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadSheet(harness, model));
        harness.root()->setProperty("page", 1);
        harness.settle();
        AppSettings *settings = AppSettings::instance();

        auto appearance = findItem(harness.rootItem(), QStringLiteral("appearancePicker"));
        // Repeated segments have no QObject parent: walk the item tree.
        const QList<QQuickItem *> segments =
            ScreenQuery::findItems(appearance, [](QQuickItem *item) {
                return item->metaObject()->indexOfSignal("clicked()") >= 0;
            });
        QObject *dark = nullptr;
        QObject *light = nullptr;
        for (QQuickItem *item : segments) {
            if (item->property("text").toString() == QLatin1String("Dark"))
                dark = item;
            if (item->property("text").toString() == QLatin1String("Light"))
                light = item;
        }
        QVERIFY(dark && light);
        QMetaObject::invokeMethod(dark, "clicked");
        QCOMPARE(settings->appearance(), 2);
        QMetaObject::invokeMethod(light, "clicked");
        QCOMPARE(settings->appearance(), 1);

        auto sizes = findItem(harness.rootItem(), QStringLiteral("textSizePicker"));
        QMetaObject::invokeMethod(sizes, "activated", Q_ARG(int, 4));
        QCOMPARE(settings->textScale(), 4);

        auto accent = findItem(harness.rootItem(), QStringLiteral("accentPicker"));
        QCOMPARE(accent->property("currentIndex").toInt(), 0);
        settings->setAccent(QStringLiteral("no-such-palette"));
        QCOMPARE(accent->property("currentIndex").toInt(), -1);

        auto menuBar = findItem(harness.rootItem(), QStringLiteral("menuBarToggle"));
        QVERIFY(menuBar->property("checked").toBool());
        QMetaObject::invokeMethod(menuBar, "toggle");
        QMetaObject::invokeMethod(menuBar, "toggled");
        QVERIFY(!settings->menuBarExtra());

        auto sentinel = findItem(harness.rootItem(), QStringLiteral("sentinelToggle"));
        QMetaObject::invokeMethod(sentinel, "toggle");
        QMetaObject::invokeMethod(sentinel, "toggled");
        QVERIFY(settings->sentinelAtLaunch());
        harness.settle();
        QVERIFY(!harness.savePng(QStringLiteral("settings-appearance-changed")).isEmpty());

        // Both pickers open, for the eye: their lists and highlighted entries must read.
        for (QQuickItem *picker : {sizes, accent}) {
            QObject *popup = picker->property("popup").value<QObject *>();
            QMetaObject::invokeMethod(popup, "open");
            QTRY_VERIFY(popup->property("opened").toBool());
            picker->setProperty("highlightedIndex", 1);
            harness.settle();
            QVERIFY(!harness.savePng(QStringLiteral("settings-picker-open-") + picker->objectName())
                         .isEmpty());
            QMetaObject::invokeMethod(popup, "close");
            QTRY_VERIFY(!popup->property("visible").toBool());
        }
        settings->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void doneAndFinishingOnlyClose()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadSheet(harness, model));
        QSignalSpy dismissed(harness.root(), SIGNAL(dismissed()));
        QMetaObject::invokeMethod(findItem(harness.rootItem(), QStringLiteral("doneButton")),
                                  "clicked");
        QCOMPARE(dismissed.size(), 1);

        harness.root()->setProperty("page", 2);
        harness.settle();
        auto flow = ScreenQuery::findByClass(harness.root(), "OnboardingView");
        QVERIFY(flow);
        QMetaObject::invokeMethod(flow, "done");
        QCOMPARE(dismissed.size(), 2);
        QVERIFY(AppSettings::instance()->onboardedVersion().isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestSettingsSheet)
#include "tst_SettingsSheet.moc"
