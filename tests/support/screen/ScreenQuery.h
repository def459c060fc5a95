#pragma once

#include "Found.h"

#include <QList>
#include <QQuickItem>
#include <Qt>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QObject;
class QQuickItem;
class QQuickWindow;
class QWindow;

// Finding and driving what a screen shows. Two walks, for two needs:
// - the item tree (childItems), depth first in child order, root left out: repeated
//   delegates have no QObject parent, and the order is the order on screen;
// - items and their non-visual children together, breadth first, root included: reaches
//   menus, popups and list views that the item tree alone does not.
// Neither walk goes into what an asynchronous Loader is still making: it is not there until
// the loader is ready (its bindings may not have run yet), so a test that waits for an item
// reads it complete. The walks are the test's own looking, which the stall watchdog does not
// count.
namespace ScreenQuery {

// Item tree.
// Calls visit on root and everything below it (children and child items), once each, breadth
// first, until visit returns false.
void walkObjects(QObject *root, const std::function<bool(QObject *)> &visit);
[[nodiscard]] QList<QQuickItem *> findItems(QQuickItem *root,
                                            const std::function<bool(QQuickItem *)> &pred);
[[nodiscard]] QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &objectName);
// The first item with that objectName; none when there is none (see Found).
[[nodiscard]] Found<QQuickItem>
findItem(QQuickItem *root, const QString &objectName,
         std::source_location where = std::source_location::current());
// The same, among visible items only: a page fading out still exists but no longer counts.
[[nodiscard]] Found<QQuickItem>
findVisibleItem(QQuickItem *root, const QString &objectName,
                std::source_location where = std::source_location::current());
// The items of that objectName that are shown (see isShown), in screen order.
[[nodiscard]] QList<QQuickItem *> shownNamed(QQuickItem *root, const QString &objectName);
// The first of them; none when none is shown.
[[nodiscard]] Found<QQuickItem>
shownItem(QQuickItem *root, const QString &objectName,
          std::source_location where = std::source_location::current());
// Instances of a QML type, whose class names read "<Type>_QMLTYPE_<n>".
[[nodiscard]] QList<QQuickItem *> itemsOfType(QQuickItem *root, const char *typeName);

// Items and non-visual objects together.
[[nodiscard]] QList<QObject *> findAllByProperty(QObject *root, const char *property,
                                                 const QVariant &value);
[[nodiscard]] Found<QObject>
findByProperty(QObject *root, const char *property, const QVariant &value,
               std::source_location where = std::source_location::current());
// The first match that is on screen (see isShown).
[[nodiscard]] Found<QObject>
findShownByProperty(QObject *root, const char *property, const QVariant &value,
                    std::source_location where = std::source_location::current());
// The first shown match, waited for: what a click opens (a menu, a dialog) is laid out in a
// later frame, as late as a loaded machine draws it, so a look straight after the click (or
// after a fixed settle) can miss it. None once limitMs passed without one.
[[nodiscard]] Found<QObject>
awaitShownByProperty(QObject *root, const char *property, const QVariant &value,
                     int limitMs = -1,
                     std::source_location where = std::source_location::current());
// The first object whose class name starts with className.
[[nodiscard]] Found<QObject>
findByClass(QObject *root, const char *className,
            std::source_location where = std::source_location::current());
// The texts of every visible text item (Text and TextEdit) under root, in screen order: what a
// user can read there.
[[nodiscard]] QStringList shownTexts(QQuickItem *root);
// Visible and of some width: hidden parts of a layout keep their place but take no room.
[[nodiscard]] bool isShown(QObject *object);
// The window goes on drawing: asked for a new frame a few times over, it draws one each time
// (a window whose thread is stuck laying out a huge text draws none until it is done).
[[nodiscard]] bool keepsDrawing(QQuickWindow *window, int frames = 3);

// Input.
// A real mouse click at the middle of an item, so disabled buttons stay unclicked; the right
// button opens context menus. False when there is no item or no window.
[[nodiscard]] bool clickItem(QQuickWindow *window, QObject *object,
                             Qt::MouseButton button = Qt::LeftButton);
// Scrolls the nearest flickable that holds the item so the item sits near the top of its
// view. False when no flickable holds it.
bool scrollIntoView(QObject *object);
// The item's middle lies inside its window: where a click on it lands. A page still laying
// itself out may move the item after a scroll, so a test scrolls until this holds:
//   QTRY_VERIFY((scrollIntoView(item), centreInWindow(item)));
[[nodiscard]] bool centreInWindow(QObject *object);
// One key click per character, into whatever has the focus.
void typeText(QWindow *window, const char *text);

// Whether the item shows that it has the focus: a text field by its caret, anything else by a
// ring of its own ("focusRing") that is shown.
[[nodiscard]] bool drawsFocus(QQuickItem *item);
} // namespace ScreenQuery
