#include "WindowConfigurator.h"

#include "Appearance.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

WindowConfigurator::WindowConfigurator(QQuickItem *parent) : QQuickItem(parent) {}

void WindowConfigurator::setTranslucency(double translucency)
{
    if (m_translucency == translucency)
        return;
    m_translucency = translucency;
    emit translucencyChanged();
    configure();
}

void WindowConfigurator::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged();
    configure();
}

QColor WindowConfigurator::windowColor(bool dark)
{
    return dark ? QColor::fromRgbF(0.045f, 0.045f, 0.085f) : QColor::fromRgbF(0.91f, 0.93f, 0.975f);
}

void WindowConfigurator::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        configure();
}

void WindowConfigurator::configure()
{
    const QColor color = windowColor(m_dark);
    const double alpha = Appearance::windowAlphaFor(m_translucency);
    // Deferred, like a layout pass: the item may not be in a window yet, and may be gone by
    // the time this runs.
    QPointer<WindowConfigurator> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, color, alpha] {
            if (!self || !self->window())
                return;
            self->window()->setColor(color);
            // Offscreen platforms draw no window and only warn about opacity.
            const QString platform = QGuiApplication::platformName();
            if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
                self->window()->setOpacity(alpha);
        },
        Qt::QueuedConnection);
}
