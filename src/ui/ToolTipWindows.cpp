#include "ToolTipWindows.h"

#include <QEvent>
#include <QPointer>
#include <QQuickItem>

namespace ToolTipWindows {

namespace {

class Guard : public QObject
{
    Q_OBJECT

public:
    explicit Guard(QObject *tip) : QObject(tip), m_tip(tip)
    {
        tip->installEventFilter(this);
        // The tooltip's own signals, by name: its class is not Qt's public face.
        connect(tip, SIGNAL(parentChanged()), this, SLOT(followItem()));
        connect(tip, SIGNAL(delayChanged()), this, SLOT(holdWithoutWindow()));
        followItem();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A wait of the tooltip's (before it opens, or before it closes again) ended while its
        // item has no window: it closes instead.
        if (watched == m_tip && event->type() == QEvent::Timer && !hasWindow()) {
            close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private slots:
    // Its item changed: followed to its window, and held while it has none.
    void followItem()
    {
        QObject::disconnect(m_windowWatch);
        if (QQuickItem *on = item())
            m_windowWatch =
                connect(on, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
                    if (window)
                        return;
                    close();
                    holdWithoutWindow();
                });
        holdWithoutWindow();
    }

    // With no window to open in, it never opens at once: the wait it takes instead ends in the
    // event filter above.
    void holdWithoutWindow()
    {
        if (!hasWindow() && m_tip->property("delay").toInt() < 1)
            m_tip->setProperty("delay", 1);
    }

private:
    [[nodiscard]] QQuickItem *item() const
    {
        return m_tip ? m_tip->property("parent").value<QQuickItem *>() : nullptr;
    }
    [[nodiscard]] bool hasWindow() const
    {
        const QQuickItem *on = item();
        return on && on->window();
    }

    void close()
    {
        if (m_tip)
            QMetaObject::invokeMethod(m_tip, "close");
    }

    QPointer<QObject> m_tip;
    QMetaObject::Connection m_windowWatch;
};

} // namespace

void guard(QObject *sharedToolTip)
{
    if (sharedToolTip && !sharedToolTip->findChild<Guard *>(QString(), Qt::FindDirectChildrenOnly))
        new Guard(sharedToolTip);
}

} // namespace ToolTipWindows

#include "ToolTipWindows.moc"
