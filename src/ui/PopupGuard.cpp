#include "PopupGuard.h"

#include <QMetaObject>

PopupGuard::PopupGuard(QObject *parent) : QObject(parent) {}

void PopupGuard::setOverlay(QQuickItem *value)
{
    if (m_overlay == value)
        return;
    if (m_overlay)
        disconnect(m_overlay, nullptr, this, nullptr);
    m_overlay = value;
    if (m_overlay) {
        connect(m_overlay, &QQuickItem::childrenChanged, this, &PopupGuard::scanOverlay);
        scanOverlay();
    }
    emit overlayChanged();
}

QQuickItem *PopupGuard::declaringItem(const QObject *popup)
{
    for (QObject *owner = popup ? popup->parent() : nullptr; owner; owner = owner->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(owner))
            return item;
    }
    return nullptr;
}

bool PopupGuard::isGuarded(const QObject *object)
{
    return object && object->inherits("QQuickPopup") && !object->inherits("QQuickToolTip");
}

// A popup's item joins the overlay when the popup opens: the item's owner is its popup.
void PopupGuard::scanOverlay()
{
    if (!m_overlay)
        return;
    const QList<QQuickItem *> children = m_overlay->childItems();
    for (QQuickItem *child : children) {
        QObject *popup = child->parent();
        if (isGuarded(popup) && !m_known.contains(popup))
            adopt(popup);
    }
}

void PopupGuard::adopt(QObject *popup)
{
    m_known.insert(popup);
    connect(popup, &QObject::destroyed, this, [this, popup] { m_known.remove(popup); });
    // The item joins the overlay before the popup hands it the focus, so the focus set here
    // already counts for this first opening, and the popup keeps it for the next ones.
    if (popup->property("modal").toBool() && !popup->property("focus").toBool())
        popup->setProperty("focus", true);
    if (QQuickItem *owner = declaringItem(popup)) {
        connect(owner, &QQuickItem::visibleChanged, popup, [popup, owner] {
            if (!owner->isVisible() && popup->property("visible").toBool())
                QMetaObject::invokeMethod(popup, "close");
        });
    }
}
