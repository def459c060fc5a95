#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The desktop's own keys of the main window: the quit key as the desktop binds it, and the
// sheets open over a window, for the key that closes "the open sheet first" (the one on top,
// which Escape would close).
class DesktopKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DesktopKeys(QObject *parent = nullptr) : QObject(parent) {}

    // The desktop's quit keys; Ctrl+Q where its scheme binds none (one whose windows are
    // closed by the window manager's key alone).
    Q_INVOKABLE [[nodiscard]] static QStringList quitKeys();

    // Closes what is on top of window as Escape would: a dialog window of the app's own over it
    // (the file chooser), else the topmost open popup that closes on Escape, a menu as well as a
    // sheet (as the desktop's own apps close an open menu first; tooltips left out); false when
    // there is none, and nothing was closed.
    Q_INVOKABLE static bool closeTopSheet(QQuickWindow *window);

private:
    // Every popup the window holds, wherever it was declared.
    [[nodiscard]] static QList<QObject *> popupsOf(QQuickWindow *window);
};
