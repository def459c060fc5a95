#include "AppModel.h"
#include "ModuleRoutes.h"
#include "Navigation.h"
#include "PopupGuard.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QtTest>

using ScreenQuery::findItem;

namespace {

Found<QQuickItem> topPage(QQuickItem *root)
{
    return findItem(root, "stack")->property("currentItem").value<QQuickItem *>();
}

// A popup the screen declares. (File and folder choosers are windows of their own, whose
// keys the chooser's own test walks.)
bool opensAPopup(const QObject *o)
{
    if (!PopupGuard::isGuarded(o))
        return false;
    // A combo box's list belongs to its box, which keeps the keys while the list is open.
    return !(o->parent() && o->parent()->inherits("QQuickComboBox"));
}

// Everything under root that opens a popup, items and their non-visual children alike, in
// the order a breadth-first walk meets them.
QList<QObject *> openersUnder(QObject *root)
{
    QList<QObject *> found;
    ScreenQuery::walkObjects(root, [&](QObject *o) {
        if (o != root && opensAPopup(o))
            found.append(o);
        return true;
    });
    return found;
}

QString nameOf(const QObject *o)
{
    if (!o)
        return QStringLiteral("nothing");
    const QString name = o->objectName();
    QString type = QString::fromLatin1(o->metaObject()->className());
    type = type.left(type.indexOf(u"_QML"));
    return name.isEmpty() ? type : name + QStringLiteral(" (") + type + u')';
}

Found<QQuickItem> overlayOf(QQuickWindow *window)
{
    for (QQuickItem *child : window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay"))
            return child;
    return nullptr;
}

// The popups open in the window, bottom first.
QList<QQuickItem *> shownPopupItems(QQuickWindow *window)
{
    QList<QQuickItem *> shown;
    if (QQuickItem *overlay = overlayOf(window))
        for (QQuickItem *child : overlay->childItems())
            if (PopupGuard::isGuarded(child->parent()) && child->isVisible())
                shown.append(child);
    return shown;
}

class PopupWalk
{
public:
    explicit PopupWalk(QQuickWindow *window) : m_window(window) {}

    QStringList walked;
    QStringList faults;

    // A control outside every popup that holds the keyboard before each walk; the keyboard
    // comes back to it when the popup closes.
    QPointer<QQuickItem> home;

    // Opens what opens a popup, walks it with Tab, walks the popups declared inside it, and
    // closes it with Escape.
    void walk(QObject *opener, const QString &where)
    {
        const bool topLevel = shownPopupItems(m_window).isEmpty();
        if (topLevel && home)
            home->forceActiveFocus(Qt::TabFocusReason);
        const QString name = where + QStringLiteral(" > ") + nameOf(opener);
        const int before = shownPopupItems(m_window).size();
        QMetaObject::invokeMethod(opener, "open");
        if (!QTest::qWaitFor([&] { return shownPopupItems(m_window).size() > before; },
                             kTryLimitMs)) {
            faults << name + QStringLiteral(": did not open");
            return;
        }
        QQuickItem *item = shownPopupItems(m_window).constLast();
        QObject *popup = item->parent();
        (void)QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, kTryLimitMs);
        walked << name;
        const auto focusInside = [&] {
            QQuickItem *focused = m_window->activeFocusItem();
            return focused && (focused == item || item->isAncestorOf(focused));
        };
        if (!focusInside())
            faults << name + QStringLiteral(": did not take the keyboard focus, ") +
                          nameOf(m_window->activeFocusItem()) + QStringLiteral(" has it");
        // Tab reaches the popup's own controls, when it has some that take it.
        const bool hasTabStops =
            !ScreenQuery::findItems(item, [](QQuickItem *i) {
                 return i->activeFocusOnTab() && i->isVisible() && i->isEnabled();
             }).isEmpty();
        bool reachedAControl = false;
        for (int i = 0; i < 12 && focusInside(); ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            if (!focusInside())
                faults << name + QStringLiteral(": let Tab out to ") +
                              nameOf(m_window->activeFocusItem());
            else if (m_window->activeFocusItem()->activeFocusOnTab())
                reachedAControl = true;
        }
        if (hasTabStops && !reachedAControl)
            faults << name + QStringLiteral(": Tab reached none of its controls");
        for (QObject *inner : openersUnder(item))
            if (inner != popup)
                walk(inner, name);
        if (!QTest::qWaitFor(
                [&] {
                    return !shownPopupItems(m_window).isEmpty() &&
                           shownPopupItems(m_window).constLast() == item;
                },
                kTryLimitMs))
            faults << name + QStringLiteral(": another popup stayed open over it");
        QTest::keyClick(m_window, Qt::Key_Escape);
        if (!QTest::qWaitFor([&] { return !item->isVisible(); }, kTryLimitMs)) {
            faults << name + QStringLiteral(": stayed open after Escape");
            QMetaObject::invokeMethod(popup, "close");
            (void)QTest::qWaitFor([&] { return !item->isVisible(); }, kTryLimitMs);
        } else if (topLevel && home &&
                   !QTest::qWaitFor([&] { return m_window->activeFocusItem() == home; },
                                    kTryLimitMs)) {
            faults << name + QStringLiteral(": left the keyboard on ") +
                          nameOf(m_window->activeFocusItem());
        }
    }

private:
    QQuickWindow *m_window;
};

} // namespace

class TestPopupKeyboard : public QObject
{
    Q_OBJECT

private slots:
    // Inside the real window, every popup each page declares (and each one declared inside
    // those) takes the keyboard when it opens, keeps Tab inside and closes on Escape: the
    // window's own settings sheet, every root page and every tool.
    void everyPopupOfEveryPage()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        PopupWalk walk(harness.window());
        walk.home = findItem(harness.rootItem(), "settingsButton");
        QVERIFY(walk.home);
        // The window's own sheets, declared beside the pages.
        for (QObject *child : harness.root()->children())
            if (opensAPopup(child))
                walk.walk(child, QStringLiteral("window"));

        QList<Nav> roots{Nav::dashboard(), Nav::toolkit()};
        for (const Category category : Categories::allCases())
            roots << Nav::forCategory(category);
        for (const Nav &nav : roots) {
            model.select(nav);
            QTRY_VERIFY(topPage(harness.rootItem())->property("destination").value<Nav>() == nav);
            harness.settle();
            for (QObject *opener : openersUnder(topPage(harness.rootItem())))
                walk.walk(opener, topPage(harness.rootItem())->property("shows").toString());
        }
        for (const Module module : Modules::allCases()) {
            if (ModuleRoutes::moduleUrl(module).isEmpty())
                continue;
            model.select(Nav::toolkit());
            model.open(module);
            QTRY_COMPARE(topPage(harness.rootItem())->property("module").toInt(), int(module));
            harness.settle();
            for (QObject *opener : openersUnder(topPage(harness.rootItem())))
                walk.walk(opener, Modules::toRaw(module));
        }
        qInfo().noquote() << "walked:\n " << walk.walked.join(QStringLiteral("\n  "));
        QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join(u'\n')));
        // Popups opened without the state that normally fills them may complain; what they
        // show that way is not the point here.
        harness.clearWarnings();
    }

    // The menu bar item's window keeps its popups in hand the same way.
    void menuBarWidgetPopups()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/menubar/MenuBarWindow.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}}));
        harness.window()->show();
        harness.settle();
        PopupWalk walk(harness.window());
        const QList<QObject *> openers = openersUnder(harness.window()->contentItem());
        QVERIFY(!openers.isEmpty());
        for (QObject *opener : openers)
            walk.walk(opener, QStringLiteral("menu bar widget"));
        QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A sheet belongs to its tool: another tool opened over it (by a link in the sheet, or
    // from elsewhere) or the sidebar taking the window to another page closes it, and coming
    // back shows the tool without it.
    void popupClosesWhenItsToolIsLeft_data()
    {
        QTest::addColumn<bool>("toAnotherTool");
        QTest::newRow("another tool pushed over it") << true;
        QTest::newRow("another page chosen") << false;
    }
    void popupClosesWhenItsToolIsLeft()
    {
        QFETCH(bool, toAnotherTool);
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        model.open(Module::Pictures);
        QTRY_COMPARE(topPage(harness.rootItem())->property("module").toInt(),
                     int(Module::Pictures));
        harness.waitForScreens();
        auto pictures = topPage(harness.rootItem());
        QPointer<QObject> sheet;
        for (QObject *opener : openersUnder(pictures))
            if (opener->objectName() == u"metadataPopup")
                sheet = opener;
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());

        if (toAnotherTool)
            model.open(Module::Geo);
        else
            model.select(Nav::toolkit());
        QTRY_VERIFY(!sheet || !sheet->property("visible").toBool());
        QVERIFY(shownPopupItems(harness.window()).isEmpty());
        if (toAnotherTool) {
            model.setPath({Module::Pictures});
            QTRY_COMPARE(topPage(harness.rootItem()), pictures);
            harness.settle();
            QVERIFY(!sheet->property("visible").toBool());
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestPopupKeyboard)
#include "tst_PopupKeyboard.moc"
