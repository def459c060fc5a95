#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class AppModel;
class QObject;
class QQuickItem;
class QQuickWindow;
class ScreenHarness;

// Driving a page of the real window through its own work: what a walk over every page presses
// there (its scans and previews), and how it knows the work is over.
namespace PageWork {

// What a walk presses on a page (by the page's name in WindowPages) before reading it: the
// page's own scans, previews and views, never anything that changes the home. An entry is an
// objectName, "text:<a button's text>", or either with "@n" for the one of index n.
[[nodiscard]] const QHash<QString, QStringList> &presses();

// Shown: visible all the way up, of some size, and not wholly faded out by an ancestor.
[[nodiscard]] bool shown(QQuickItem *item);

// Nothing is at work: no model of the app says it is busy, no busy spinner turns on the
// window's content (a tool reading its sources says so only by its spinner), and no loader is
// still making what it shows.
[[nodiscard]] bool atRest(const AppModel &model, QQuickItem *root);

// The popups open in the window (sheets, menus, pickers' lists), tooltips left out.
[[nodiscard]] QList<QObject *> openPopups(QQuickWindow *window);

// Presses the shown item of that name (see presses()) under root, once it is in sight,
// scrolling every area around it to it. False when there is none or it is off.
[[nodiscard]] bool pressShown(ScreenHarness &harness, QQuickItem *root, const QString &name);

} // namespace PageWork
