#include "DesktopKeys.h"

#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>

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

bool DesktopKeys::closeTopSheet(QQuickWindow *window)
{
    if (!window)
        return false;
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
    for (QObject *popup : window->findChildren<QObject *>()) {
        if (!popup->inherits("QQuickPopup") || popup->inherits("QQuickToolTip") ||
            popup->inherits("QQuickMenu") || !popup->property("opened").toBool() ||
            !(popup->property("closePolicy").toInt() & kCloseOnEscape))
            continue;
        QQuickItem *item = overlayChildOf(popup, overlay);
        const int index = item ? int(stacked.indexOf(item)) : -1;
        // The overlay stacks by z, then by order.
        if (!top || (item && topItem &&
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
