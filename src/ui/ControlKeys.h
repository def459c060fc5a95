#pragma once

#include <QObject>

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

// The keys Qt Quick leaves unanswered that every control and page of the app answers, for
// every window at once:
// - Return and Enter press the focused button (any button, switch, check box, tab or menu
//   item) exactly as Space does. Qt's buttons take Space only, and a Return they let through
//   went on to the item under them: on a picture's info button it ticked the picture. Only
//   Qt Quick windows are touched: the file chooser (a widget dialog) keeps its own keys, so
//   Return on a folder row enters the folder.
// - Page Up and Page Down, when nothing that holds the focus took them, scroll by a page the
//   scrolling area that holds the focus, or else the page (or the open sheet) itself. An area
//   that says so (leavesPageKeys: the sidebar's list of places) leaves them to the page.
class ControlKeys : public QObject
{
    Q_OBJECT

public:
    // Installs the one filter on the application; calling it again does nothing.
    static void install();

    // The scrolling area Page Up and Page Down move for a window whose keyboard focus is on
    // focus (which may be null): the nearest one around it that can scroll up and down, else
    // the largest such area of the open modal sheet, else of the window; never one that
    // leaves the page keys to the page, nor one inside it. Null when none.
    [[nodiscard]] static QQuickItem *pageTarget(QQuickWindow *window, QQuickItem *focus);
    // Moves a flickable by one page up (-1) or down (+1), within its content.
    static void scrollByPage(QQuickItem *flickable, int direction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ControlKeys(QObject *parent);

    bool pressAsSpace(QQuickWindow *window, QKeyEvent *event);
};
