#include "PopupGuard.h"

#include <QMetaObject>
#include <QQuickWindow>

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
    // Adopted while it opens: the keyboard is still where the popup was opened from.
    auto *focusReturn = new PopupFocusReturn(popup, m_overlay ? m_overlay->window() : nullptr);
    QMetaObject::invokeMethod(focusReturn, "aboutToShow");
    if (QQuickItem *owner = declaringItem(popup)) {
        connect(owner, &QQuickItem::visibleChanged, popup, [popup, owner] {
            if (!owner->isVisible() && popup->property("visible").toBool())
                QMetaObject::invokeMethod(popup, "close");
        });
    }
}

PopupFocusReturn::PopupFocusReturn(QObject *popup, QQuickWindow *window)
    : QObject(popup), m_popup(popup), m_window(window)
{
    connect(popup, SIGNAL(aboutToShow()), this, SLOT(aboutToShow()));
    connect(popup, SIGNAL(closed()), this, SLOT(closed()));
}

void PopupFocusReturn::aboutToShow()
{
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    const auto *item = m_popup->property("contentItem").value<QQuickItem *>();
    const bool inside =
        focused && item && item->parentItem() &&
        (focused == item->parentItem() || item->parentItem()->isAncestorOf(focused));
    if (!inside)
        m_focusBefore = focused;
}

// A popup also closes as it is destroyed: within its window's destruction when the window
// goes with the popup open (the quit question is kept open until the app exits). Nothing of
// the window may be touched then, so the keyboard is given back on a later turn of the event
// loop, which a popup destroyed meanwhile (and this watch with it) never reaches, nor does a
// window whose loop has ended.
void PopupFocusReturn::closed()
{
    QMetaObject::invokeMethod(this, &PopupFocusReturn::returnFocus, Qt::QueuedConnection);
}

// Only when the keyboard fell back to the window's root: a popup that handed it on (another
// popup, a field it opened) keeps that choice.
void PopupFocusReturn::returnFocus()
{
    // Opened again meanwhile: where the keyboard was then is kept for its next close.
    if (!m_window || !m_focusBefore || m_popup->property("visible").toBool())
        return;
    QQuickItem *now = m_window->activeFocusItem();
    const bool fellBack = !now || now == m_window->contentItem();
    if (fellBack && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
        m_focusBefore->forceActiveFocus(Qt::PopupFocusReason);
    m_focusBefore.clear();
}
