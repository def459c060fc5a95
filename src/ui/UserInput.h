#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How many times the user has pressed something (a mouse button, a key, a touch) in any of
// the app's windows. A page notes the count when it is shown; an outcome it waits for (a
// scan's rows, an empty list's reason) scrolls itself into view only once the count has grown
// since, that is after the user did something there: a page that merely opens shows its top,
// its own title first.
class UserInput : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int presses READ presses NOTIFY pressesChanged)

public:
    explicit UserInput(QObject *parent = nullptr);

    [[nodiscard]] int presses() const { return m_presses; }

signals:
    void pressesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_presses = 0;
};
