#pragma once

#include "Found.h"
#include "Module.h"
#include "Nav.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppModel;
class QQuickItem;
class QQuickWindow;

// Every page the main window can show: the Vitals and Workbench pages, each category's page
// and every tool that has a screen, for tests that walk them all in the real window.
namespace WindowPages {

struct Page
{
    QString name;
    Nav nav;
    std::optional<Module> module;
};

[[nodiscard]] QList<Page> all();

// The page the window's stack shows on top, under root (the window's content).
[[nodiscard]] Found<QQuickItem> topPage(QQuickItem *root);

// Makes the window over model show page; false when it did not come.
[[nodiscard]] bool show(AppModel &model, QQuickItem *root, const Page &page);

// The sheets and dialogs a page declares (its popups, menus and tooltips left out), in the
// order they are declared; those made on demand by a loader count once they are made.
[[nodiscard]] QList<QObject *> sheetsOf(QQuickItem *page);

// Waits for the onboarding sheet of a first start in window and calls visit with its content
// on each of its steps in turn, going on with Return; false when the sheet or a step did not
// come.
[[nodiscard]] bool walkOnboarding(QQuickWindow *window,
                                  const std::function<void(QQuickItem *inside, int step)> &visit);

} // namespace WindowPages
