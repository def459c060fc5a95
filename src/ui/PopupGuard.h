#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// Keeps every popup of one window in hand for the keyboard, whichever screen declared it:
// a modal popup takes the keyboard focus when it opens, so Tab walks its own controls only
// (a popup with the focus is a tab fence) and Escape reaches it; when any popup closes, the
// keyboard goes back to the control that had it (Qt 6.4 leaves it on the window's root, and
// a keyboard user would start again from the top); and any popup closes when the screen
// that declared it is no longer shown (another tool pushed over it, or the page left), so a
// sheet never stays over a tool it does not belong to.
//
// It watches the window's overlay, where every popup's item is placed when it opens, so a
// screen needs nothing of its own. Tooltips are left alone: they never take the keyboard.
class PopupGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)

public:
    explicit PopupGuard(QObject *parent = nullptr);

    [[nodiscard]] QQuickItem *overlay() const { return m_overlay; }
    void setOverlay(QQuickItem *value);

    // The item that declared a popup: the first item among its owners. Null for none.
    [[nodiscard]] static QQuickItem *declaringItem(const QObject *popup);
    // Whether an object is a popup the guard looks after (a popup, but no tooltip).
    [[nodiscard]] static bool isGuarded(const QObject *object);

signals:
    void overlayChanged();

private:
    void scanOverlay();
    void adopt(QObject *popup);

    QPointer<QQuickItem> m_overlay;
    QSet<QObject *> m_known;
};

// One popup's watch: where the keyboard was when it opened, given back when it closes.
class PopupFocusReturn : public QObject
{
    Q_OBJECT

public:
    PopupFocusReturn(QObject *popup, QQuickWindow *window);

private slots:
    void aboutToShow();
    void closed();

private:
    void returnFocus();

    QObject *m_popup;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_focusBefore;
};
