#include "DesktopKeys.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {

// Closes on Escape (QQuickPopup::CloseOnEscape): the sheet a closing key may close.
constexpr int kCloseOnEscape = 0x10;

// The popup's own item: the ancestor of its content that the overlay holds.
QQuickItem *overlayChildOf(QObject *popup, QQuickItem *overlay)
{
    QQuickItem *item = popup->property("contentItem").value<QQuickItem *>();
    while (item && item->parentItem() != overlay)
        item = item->parentItem();
    return item;
}

} // namespace

QStringList DesktopKeys::quitKeys()
{
    QStringList keys;
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Quit))
        keys << key.toString(QKeySequence::PortableText);
    if (keys.isEmpty())
        keys << QStringLiteral("Ctrl+Q");
    return keys;
}

QList<QObject *> DesktopKeys::popupsOf(QQuickWindow *window)
{
    // A popup is a child of the object that declares it, and a page made by a loader need not
    // be a child of the window: every item the window shows is looked at, as well as the
    // window's own children.
    QList<QObject *> found;
    QSet<QObject *> seen;
    const auto take = [&](QObject *object) {
        if (object->inherits("QQuickPopup") && !seen.contains(object)) {
            seen.insert(object);
            found.append(object);
        }
    };
    for (QObject *child : window->findChildren<QObject *>())
        take(child);
    QList<QQuickItem *> items{window->contentItem()};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeLast();
        for (QObject *child : item->children())
            take(child);
        items += item->childItems();
    }
    return found;
}

bool DesktopKeys::closeTopSheet(QQuickWindow *window)
{
    if (!window)
        return false;
    // A dialog window of the app's own over it (the file chooser) is on top of every sheet.
    if (QWindow *modal = QGuiApplication::modalWindow();
        modal && modal != window && modal->isVisible()) {
        modal->close();
        return true;
    }
    // The overlay every popup of the window is shown in, a child of the window's root item.
    QQuickItem *overlay = nullptr;
    for (QQuickItem *child : window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay"))
            overlay = child;
    if (!overlay)
        return false;
    QObject *top = nullptr;
    QQuickItem *topItem = nullptr;
    int topIndex = -1;
    const QList<QQuickItem *> stacked = overlay->childItems();
    for (QObject *popup : popupsOf(window)) {
        if (!popup->inherits("QQuickPopup") || popup->inherits("QQuickToolTip") ||
            !popup->property("opened").toBool() ||
            !(popup->property("closePolicy").toInt() & kCloseOnEscape))
            continue;
        QQuickItem *item = overlayChildOf(popup, overlay);
        const int index = item ? int(stacked.indexOf(item)) : -1;
        // The overlay stacks by z, then by order.
        if (!top ||
            (item && topItem &&
             (item->z() > topItem->z() || (item->z() == topItem->z() && index > topIndex)))) {
            top = popup;
            topItem = item;
            topIndex = index;
        }
    }
    if (!top)
        return false;
    QMetaObject::invokeMethod(top, "close");
    return true;
}
