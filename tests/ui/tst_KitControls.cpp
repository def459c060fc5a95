#include "AppSettings.h"
#include "Files.h"
#include "KitFixture.h"
#include "ScreenQuery.h"
#include "TaskPane.h"
#include "TempHome.h"
#include "TextFit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findAllByProperty;
using ScreenQuery::findByClass;
using ScreenQuery::findByProperty;
using ScreenQuery::findShownByProperty;
using ScreenQuery::isShown;

namespace {

// Inline QML of the module, shown offscreen with the harness recording warnings.
struct Screen
{
    explicit Screen(const QByteArray &qml, const QVariantMap &properties = {},
                    QSize size = QSize(640, 480))
        : component(harness.engine())
    {
        ScreenHarness::compile(
            component, "import QtQuick\nimport Korvane\n" + qml,
            QUrl::fromLocalFile(QStringLiteral(KORVANE_TESTS_DIR "/ui/InlineTest.qml")));
        shown = KitFixture::show(harness, component, properties, size);
    }
    QObject *root() const { return shown.item; }

    ScreenHarness harness;
    QQmlComponent component;
    KitFixture::Shown shown;
};

} // namespace

class TestKitControls : public QObject
{
    Q_OBJECT

private slots:
    void sizePill_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("tinted");
        QTest::newRow("zero") << 0.0 << "0" << false;
        QTest::newRow("negative") << -5.0 << "0" << false;
        QTest::newRow("one byte") << 1.0 << formatBytes(1) << true;
        QTest::newRow("large") << 123456789.0 << formatBytes(123456789) << true;
    }

    void sizePill()
    {
        QFETCH(double, bytes);
        QFETCH(QString, label);
        QFETCH(bool, tinted);
        Screen s("SizePill {}", {{"bytes", bytes}});
        QVERIFY(s.root());
        QCOMPARE(s.root()->property("label").toString(), label);
        QVERIFY(findByProperty(s.root(), "text", label));
        const QColor fill = s.root()->property("color").value<QColor>();
        const QColor tint = s.root()->property("tint").value<QColor>();
        QCOMPARE(fill.rgb() == tint.rgb(), tinted);
        QVERIFY(s.root()->property("implicitWidth").toDouble() >= 72);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void riskBadgeOfASafeFindingTakesNoSpace()
    {
        Screen safe("RiskBadge { risk: \"safe\" }");
        QVERIFY(!safe.root()->property("visible").toBool());
        QCOMPARE(safe.root()->property("implicitWidth").toDouble(), 0.0);
        Screen caution("RiskBadge { risk: \"caution\" }");
        QVERIFY(caution.root()->property("implicitWidth").toDouble() > 0);
        QVERIFY(findByProperty(caution.root(), "text", "review"));
        KORVANE_VERIFY_NO_QML_WARNINGS(safe.harness);
        KORVANE_VERIFY_NO_QML_WARNINGS(caution.harness);
    }

    void rowClicks_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("isOn");
        QTest::addColumn<QList<bool>>("emitted");
        QTest::newRow("unticked trash row ticks")
            << int(ScanItem::Action::Trash) << false << QList<bool>{true};
        QTest::newRow("ticked command row unticks")
            << int(ScanItem::Action::Command) << true << QList<bool>{false};
        QTest::newRow("a row that does nothing ignores clicks")
            << int(ScanItem::Action::None) << false << QList<bool>{};
    }

    // The click lands in the empty area right of the subtitle: the whole row takes clicks.
    void rowClicks()
    {
        QFETCH(int, action);
        QFETCH(bool, isOn);
        QFETCH(QList<bool>, emitted);
        const ScanItem it = KitFixture::item("x", "Caches", 2048, ScanItem::Action(action),
                                             ScanItem::Risk::Safe, QStringLiteral("/tmp/x"));
        Screen s("ScanItemRow { width: 600 }", {{"item", QVariant::fromValue(it)}, {"isOn", isOn}});
        QVERIFY(s.root());
        QSignalSpy toggled(s.root(), SIGNAL(toggled(bool)));
        auto *row = qobject_cast<QQuickItem *>(s.root());
        QTest::mouseClick(s.shown.window.get(), Qt::LeftButton, {},
                          QPoint(590, qRound(row->height() / 2)));
        QList<bool> got;
        for (const auto &args : toggled)
            got.append(args.at(0).toBool());
        QCOMPARE(got, emitted);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void rowMenu_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("wipe");
        QTest::newRow("trash with a path: all three entries")
            << int(ScanItem::Action::Trash) << true << true << true;
        QTest::newRow("command with a path: no wipe")
            << int(ScanItem::Action::Command) << true << true << false;
        QTest::newRow("nothing to do, with a path: no wipe")
            << int(ScanItem::Action::None) << true << true << false;
        QTest::newRow("no path: no menu")
            << int(ScanItem::Action::Trash) << false << false << false;
    }

    void rowMenu()
    {
        QFETCH(int, action);
        QFETCH(bool, withPath);
        QFETCH(bool, menu);
        QFETCH(bool, wipe);
        const QString path = QStringLiteral("/Users/me/Library/Caches/a, b's");
        const ScanItem it =
            KitFixture::item("x", "Caches", 2048, ScanItem::Action(action), ScanItem::Risk::Safe,
                             withPath ? std::optional<QString>(path) : std::nullopt);
        Screen s("ScanItemRow { width: 600 }", {{"item", QVariant::fromValue(it)}});
        QCOMPARE(s.root()->property("canWipe").toBool(), wipe);
        QTest::mouseClick(s.shown.window.get(), Qt::RightButton, {}, QPoint(300, 10));
        s.harness.settle();
        auto popup = findByClass(s.root(), "KitMenu");
        QVERIFY(popup);
        QCOMPARE(popup->property("visible").toBool(), menu);
        if (!menu)
            return;
        auto wipeItem = findByProperty(popup, "text", QStringLiteral("Wipe for good…"));
        QVERIFY(wipeItem);
        QCOMPARE(wipeItem->property("visible").toBool(), wipe);

        auto copy = findByProperty(popup, "text", QStringLiteral("Copy path"));
        QVERIFY(copy);
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QVERIFY(clickItem(s.shown.window.get(), copy));
        // Quoted for the shell, as ls quotes it: pasted, it names this path and nothing more.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("\"/Users/me/Library/Caches/a, b's\""));

        if (wipe) {
            QTest::mouseClick(s.shown.window.get(), Qt::RightButton, {}, QPoint(300, 10));
            s.harness.settle();
            QSignalSpy requested(s.root(), SIGNAL(wipeRequested(QString)));
            QVERIFY(clickItem(s.shown.window.get(), wipeItem));
            QCOMPARE(requested.count(), 1);
            QCOMPARE(requested.first().at(0).toString(), path);
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void selectAllBar()
    {
        Screen none("SelectAllBar { width: 600; total: 0; selected: 0 }");
        QVERIFY(findByProperty(none.root(), "text", "0 of 0 selected"));
        QVERIFY(!findByProperty(none.root(), "text", "Clear")->property("enabled").toBool());
        QVERIFY(findByProperty(none.root(), "text", "Select all")->property("enabled").toBool());
        QVERIFY(findByProperty(none.root(), "text", "Safe only")->property("enabled").toBool());
        QSignalSpy all(none.root(), SIGNAL(all()));
        QVERIFY(
            clickItem(none.shown.window.get(), findByProperty(none.root(), "text", "Select all")));
        QCOMPARE(all.count(), 1);

        Screen some("SelectAllBar { width: 600; total: 12; selected: 3 }");
        QVERIFY(findByProperty(some.root(), "text", "3 of 12 selected"));
        QVERIFY(findByProperty(some.root(), "text", "Clear")->property("enabled").toBool());
        KORVANE_VERIFY_NO_QML_WARNINGS(none.harness);
        KORVANE_VERIFY_NO_QML_WARNINGS(some.harness);
    }

    // A group's first line at the largest text, from a narrow card to a wide one: the title
    // wraps beside its size and buttons, or goes above them where beside them it could not
    // hold its widest word; nothing runs over it and nothing of it is cut.
    void groupCardHeaderHoldsItsTitle_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow: stacked") << 300;
        QTest::newRow("just too narrow for a word beside the buttons") << 420;
        QTest::newRow("wide: one row") << 600;
    }
    void groupCardHeaderHoldsItsTitle()
    {
        QFETCH(int, width);
        AppSettings::instance()->setTextScale(4);
        const auto standard = qScopeGuard([] { AppSettings::instance()->setTextScale(0); });
        Screen s("GroupCardHeader { width: " + QByteArray::number(width) +
                     "; title: \"Duplicate set 12 \u00b7 1.95 GB each\"; bytes: 1950000000 }",
                 {}, QSize(640, 480));
        auto *header = qobject_cast<QQuickItem *>(s.root());
        QVERIFY(header);
        s.harness.settle(50);
        QStringList faults;
        for (const TextFit::Cut &cut : TextFit::overlappedTexts(header) + TextFit::cutTexts(header))
            faults << TextFit::describe(cut);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // Every part inside the card's width.
        for (QQuickItem *part : ScreenQuery::findItems(header, [](QQuickItem *i) {
                 return i->inherits("QQuickText") || i->inherits("QQuickAbstractButton");
             })) {
            const QRectF box = part->mapRectToItem(header, part->boundingRect());
            QVERIFY2(box.left() >= -0.5 && box.right() <= width + 0.5,
                     qPrintable(part->property("text").toString()));
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void groupCardShowsTheFormattersZeroAndReportsTicks()
    {
        Screen s("GroupCard { width: 600; title: \"Caches\"; bytes: 0; "
                 "isOn: item => item.id === \"a\" }",
                 {{"rows", KitFixture::sampleItems()}});
        QVERIFY(findByProperty(s.root(), "text", formatBytes(0)));
        const auto rows = findAllByProperty(s.root(), "canWipe", true) +
                          findAllByProperty(s.root(), "canWipe", false);
        QCOMPARE(rows.size(), 4);
        auto first = findByProperty(
            s.root(), "path", QStringLiteral("/Users/me/Library/Developer/Xcode/DerivedData"));
        QVERIFY(first);
        QVERIFY(first->property("isOn").toBool());

        QSignalSpy toggled(s.root(), SIGNAL(toggled(QVariant, bool)));
        QVERIFY(QMetaObject::invokeMethod(first, "toggled", Q_ARG(bool, false)));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.first().at(0).value<ScanItem>().id, QStringLiteral("a"));
        QCOMPARE(toggled.first().at(1).toBool(), false);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void logDisclosure()
    {
        Screen empty("LogDisclosure { width: 400 }");
        QVERIFY(!empty.root()->property("visible").toBool());
        QCOMPARE(empty.root()->property("implicitHeight").toDouble(), 0.0);

        Screen s("LogDisclosure { width: 400 }", {{"lines", QStringList{"one", "two", "three"}}});
        QVERIFY(findByProperty(s.root(), "text", "Details (3)"));
        QVERIFY(!s.root()->property("open").toBool());
        s.root()->setProperty("open", true);
        s.root()->setProperty("lines", QStringList{"one", "two", "three", "four"});
        s.harness.settle();
        QVERIFY(s.root()->property("open").toBool());
        QVERIFY(findByProperty(s.root(), "text", "Details (4)"));
        QVERIFY(findByProperty(s.root(), "text", "one\ntwo\nthree\nfour"));
        KORVANE_VERIFY_NO_QML_WARNINGS(empty.harness);
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void consoleFollowsTheNewestLine()
    {
        QStringList lines;
        for (int i = 0; i < 60; ++i)
            lines.append(QStringLiteral("line %1").arg(i));
        Screen s("ConsoleView { width: 400; height: 200 }", {{"lines", lines}});
        auto list = findByClass(s.root(), "QQuickListView");
        QVERIFY(list);
        // Not scrolled when first shown.
        QCOMPARE(list->property("contentY").toDouble(), list->property("originY").toDouble());

        lines.append(QStringLiteral("10% copied"));
        s.root()->setProperty("lines", lines);
        // The scroll is queued to the next turn of the event loop: waited for, not assumed.
        QTRY_VERIFY(list->property("atYEnd").toBool());
        const double bottom = list->property("contentY").toDouble();

        // A progress line replaced in place leaves the position alone.
        lines.last() = QStringLiteral("20% copied");
        s.root()->setProperty("lines", lines);
        s.harness.settle();
        QCOMPARE(list->property("contentY").toDouble(), bottom);
        QCOMPARE(list->property("count").toInt(), 61);
        QVERIFY(findByProperty(s.root(), "text", "20% copied"));

        // A new run's single first line replaces the long log.
        s.root()->setProperty("lines", QStringList{"$ sorvick backup"});
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QTRY_VERIFY(findByProperty(s.root(), "text", "$ sorvick backup"));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void taskPaneViewBeforeAnyRunAndTheApplyConfirmation()
    {
        TempHome home;
        home.installSorvick("echo ran\n");
        TaskPane pane(QStringLiteral("Model archive"), QStringLiteral("blurb"),
                      {QStringLiteral("relocate-models")},
                      {QStringLiteral("relocate-models"), QStringLiteral("--apply")},
                      QStringLiteral("Move models to Storage"));
        Screen s("TaskPaneView { symbol: \"archivebox\"; destructiveMessage: \"Careful\" }",
                 {{"vm", QVariant::fromValue(&pane)}}, QSize(900, 700));
        QVERIFY(s.root());
        QVERIFY(!isShown(findByClass(s.root(), "ConsoleView")));
        QVERIFY(!findByProperty(s.root(), "text", "Finished"));
        QVERIFY(!isShown(findByProperty(s.root(), "text", "Failed (0)")));

        QVERIFY(clickItem(
            s.shown.window.get(),
            findShownByProperty(s.root(), "text", QStringLiteral("Move models to Storage"))));
        s.harness.settle();
        QVERIFY(s.root()->property("confirmApply").toBool());
        QVERIFY(!pane.isBusy());
        QVERIFY(pane.log().isEmpty());
        s.root()->setProperty("confirmApply", false);
        s.harness.settle();
        QVERIFY(pane.log().isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void taskPaneViewShowsTheOutcome_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no script at all
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exit 0") << QByteArray("echo done\n") << "Finished" << true;
        QTest::newRow("exit 3") << QByteArray("exit 3\n") << "Failed (3)" << false;
        QTest::newRow("script missing") << QByteArray() << "Failed (-1)" << false;
    }

    void taskPaneViewShowsTheOutcome()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, label);
        QFETCH(bool, ok);
        TempHome home;
        if (!script.isEmpty())
            home.installSorvick(script);
        TaskPane pane(QStringLiteral("Model archive"), QStringLiteral("blurb"),
                      {QStringLiteral("relocate-models")},
                      {QStringLiteral("relocate-models"), QStringLiteral("--apply")},
                      QStringLiteral("Move models to Storage"));
        Screen s("TaskPaneView { symbol: \"archivebox\" }", {{"vm", QVariant::fromValue(&pane)}},
                 QSize(900, 700));
        QSignalSpy finished(&pane, &TaskPane::finished);
        QSignalSpy busy(&pane, &TaskPane::isBusyChanged);
        auto preview = findShownByProperty(s.root(), "text", QStringLiteral("Preview"));
        QVERIFY(clickItem(s.shown.window.get(), preview));
        if (pane.isBusy())
            QVERIFY(!preview->property("enabled").toBool());
        QVERIFY(finished.count() > 0 || finished.wait(10000));
        QCOMPARE(busy.count(), 2);
        s.harness.settle();
        QVERIFY(preview->property("enabled").toBool());
        auto result = findByProperty(s.root(), "text", label);
        QVERIFY2(isShown(result), qPrintable(label));
        const QColor color = result->property("color").value<QColor>();
        QCOMPARE(color.green() > color.red(), ok);
        QVERIFY(isShown(findByClass(s.root(), "ConsoleView")));
        KitFixture::savePng(s.shown.window.get(),
                            QStringLiteral("task-pane-") +
                                QString(QTest::currentDataTag()).replace(u' ', u'-'));
        KORVANE_VERIFY_NO_QML_WARNINGS(s.harness);
    }

    void statusPillAndStepDots()
    {
        Screen unknown("StatusPill { status: \"unknown\" }");
        QVERIFY(findByProperty(unknown.root(), "text", "Optional"));
        QCOMPARE(unknown.root()->property("symbol").toString(),
                 QStringLiteral("questionmark.circle"));
        Screen denied("StatusPill { status: \"denied\" }");
        QVERIFY(findByProperty(denied.root(), "text", "Not yet"));
        Screen granted("StatusPill { status: \"granted\" }");
        QVERIFY(findByProperty(granted.root(), "text", "Granted"));

        Screen dots(
            "Row { Repeater { model: 5; Item { required property int index; "
            "width: d.width; height: 9; StepDot { id: d; index: parent.index; step: 2 } } } }");
        const auto wide = findAllByProperty(dots.root(), "current", true);
        QCOMPARE(wide.size(), 1);
        QCOMPARE(wide.first()->property("width").toDouble(), 26.0);
        QCOMPARE(findAllByProperty(dots.root(), "current", false).size(), 4);
        KORVANE_VERIFY_NO_QML_WARNINGS(dots.harness);
        KORVANE_VERIFY_NO_QML_WARNINGS(unknown.harness);
    }
};

QTEST_MAIN(TestKitControls)
#include "tst_KitControls.moc"
