#include "ControlKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <functional>

namespace {

QPointer<ControlKeys> g_controlKeys;

bool isReturnKey(const QKeyEvent *event)
{
    // Ctrl+Return and the like stay shortcuts of their own.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isPageKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Shown on screen: visible with some size, and not faded out along the way.
bool isShownForKeys(const QQuickItem *item)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p->opacity() <= 0)
            return false;
    return true;
}

// An area that leaves the page keys to the page it stands beside (a list of places to go).
bool leavesPageKeys(const QQuickItem *item)
{
    return item->property("leavesPageKeys").toBool();
}

bool scrollsUpAndDown(const QQuickItem *item)
{
    if (!item->inherits("QQuickFlickable") || !isShownForKeys(item))
        return false;
    const qreal content = item->property("contentHeight").toReal() +
                          item->property("topMargin").toReal() +
                          item->property("bottomMargin").toReal();
    return content > item->height() + 0.5;
}

// The largest area under root that scrolls up and down, by its size on screen.
QQuickItem *largestScroller(QQuickItem *root)
{
    QQuickItem *best = nullptr;
    qreal bestArea = 0;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || leavesPageKeys(item))
            return;
        if (scrollsUpAndDown(item)) {
            const QRectF box = item->mapRectToScene(item->boundingRect());
            if (box.width() * box.height() > bestArea) {
                bestArea = box.width() * box.height();
                best = item;
            }
        }
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children)
            walk(child);
    };
    if (root)
        walk(root);
    return best;
}

// The item of the topmost open modal popup of the window: what the keyboard works in while
// a sheet is open. Null when none is open.
QQuickItem *openModalSheet(QQuickWindow *window)
{
    QQuickItem *overlay = nullptr;
    const QList<QQuickItem *> top = window->contentItem()->childItems();
    for (QQuickItem *child : top)
        if (child->inherits("QQuickOverlay"))
            overlay = child;
    if (!overlay)
        return nullptr;
    QQuickItem *sheet = nullptr;
    const QList<QQuickItem *> popups = overlay->childItems();
    for (QQuickItem *item : popups) {
        const QObject *popup = item->parent();
        if (popup && popup->inherits("QQuickPopup") && popup->property("modal").toBool() &&
            popup->property("opened").toBool())
            sheet = item;
    }
    return sheet;
}

} // namespace

ControlKeys::ControlKeys(QObject *parent) : QObject(parent) {}

void ControlKeys::install()
{
    if (g_controlKeys || !QCoreApplication::instance())
        return;
    g_controlKeys = new ControlKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_controlKeys);
}

bool ControlKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
        if (isReturnKey(key))
            return pressAsSpace(window, key);
        return false;
    }
    // A key an item does not take goes on to its parent, up to the window's root item: one
    // that arrives there was taken by nothing.
    auto *item = qobject_cast<QQuickItem *>(watched);
    if (type != QEvent::KeyPress || !isPageKey(key) || !item || !item->window() ||
        item != item->window()->contentItem())
        return false;
    QQuickWindow *window = item->window();
    QQuickItem *target = pageTarget(window, window->activeFocusItem());
    if (!target)
        return false;
    scrollByPage(target, key->key() == Qt::Key_PageUp ? -1 : 1);
    key->accept();
    return true;
}

bool ControlKeys::pressAsSpace(QQuickWindow *window, QKeyEvent *event)
{
    QQuickItem *focus = window->activeFocusItem();
    if (!focus || !focus->isEnabled() || !focus->inherits("QQuickAbstractButton"))
        return false;
    QKeyEvent space(event->type(), Qt::Key_Space, event->modifiers() & ~Qt::KeypadModifier,
                    QStringLiteral(" "), event->isAutoRepeat(), event->count());
    QCoreApplication::sendEvent(window, &space);
    // The button took it (or its press before): the Return goes no further, so it never
    // reaches a tile or row under the button.
    event->setAccepted(space.isAccepted());
    return space.isAccepted();
}

QQuickItem *ControlKeys::pageTarget(QQuickWindow *window, QQuickItem *focus)
{
    if (!window)
        return nullptr;
    for (QQuickItem *p = focus; p; p = p->parentItem()) {
        if (leavesPageKeys(p))
            break;
        if (scrollsUpAndDown(p))
            return p;
    }
    if (QQuickItem *sheet = openModalSheet(window))
        return largestScroller(sheet);
    return largestScroller(window->contentItem());
}

void ControlKeys::scrollByPage(QQuickItem *flickable, int direction)
{
    if (!flickable)
        return;
    // A page less a little, so the line at the edge is still in sight after the move.
    const qreal height = flickable->height();
    const qreal step = std::max(height * 0.5, height - 40);
    const qreal origin = flickable->property("originY").toReal();
    const qreal top = origin - flickable->property("topMargin").toReal();
    const qreal bottom = origin + flickable->property("contentHeight").toReal() +
                         flickable->property("bottomMargin").toReal() - height;
    const qreal now = flickable->property("contentY").toReal();
    QMetaObject::invokeMethod(flickable, "cancelFlick");
    flickable->setProperty("contentY",
                           std::clamp(now + direction * step, top, std::max(top, bottom)));
}
