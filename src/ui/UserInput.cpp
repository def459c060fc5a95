#include "UserInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

UserInput::UserInput(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool UserInput::eventFilter(QObject *watched, QEvent *event)
{
    // An input event reaches its window first and its items after: counted at the window, so
    // once.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress ||
         type == QEvent::TouchBegin) &&
        watched->isWindowType()) {
        ++m_presses;
        emit pressesChanged();
    }
    return false;
}
