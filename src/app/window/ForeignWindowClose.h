#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWindow;

// A top-level window that another client of the X server destroyed (`xdotool windowclose`,
// a desktop's "kill window") is closed as its close button would close it: through the app's
// one quit, which asks first while work runs. Qt's X11 back end keeps such a window marked
// shown with no window on screen, so the app would run on unseen for good; here the dead
// surface is dropped first, so the question (or the window kept in the menu bar item) can be
// shown again on a new one.
class ForeignWindowClose : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit ForeignWindowClose(QWindow *window, QObject *parent = nullptr);
    ~ForeignWindowClose() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The window's surface is gone: dropped, then the window is closed as its close button
    // closes it. Nothing happens to a window without a surface.
    static void closeLostWindow(QWindow *window);

private:
    QPointer<QWindow> m_window;
};
