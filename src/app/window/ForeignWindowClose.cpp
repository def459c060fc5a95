#include "ForeignWindowClose.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QWindow>

#include <cstdint>
#include <cstring>

Q_LOGGING_CATEGORY(lcForeignClose, "korvane.window.close")

namespace {

// The X protocol's DestroyNotify event, as the server sends it: the event code (its top bit
// set when another client sent it), then at byte 8 the window destroyed.
constexpr std::uint8_t kDestroyNotify = 17;
constexpr std::size_t kDestroyedWindowOffset = 8;

} // namespace

ForeignWindowClose::ForeignWindowClose(QWindow *window, QObject *parent)
    : QObject(parent), m_window(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ForeignWindowClose::~ForeignWindowClose()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ForeignWindowClose::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_window)
        return false;
    const auto *bytes = static_cast<const std::uint8_t *>(message);
    if ((bytes[0] & 0x7f) != kDestroyNotify)
        return false;
    std::uint32_t destroyed = 0;
    std::memcpy(&destroyed, bytes + kDestroyedWindowOffset, sizeof destroyed);
    // The surface the window has now (asked only while it has one: winId() would make one). A
    // surface the app itself dropped was replaced or is none, so its late notice matches
    // nothing.
    if (!m_window->handle() || destroyed == 0 || WId(destroyed) != m_window->winId())
        return false;
    qCInfo(lcForeignClose) << "the window was destroyed by another client: closing it";
    // Not inside the event reader: the close may show the window again.
    QMetaObject::invokeMethod(
        this, [this] { closeLostWindow(m_window); }, Qt::QueuedConnection);
    return false;
}

void ForeignWindowClose::closeLostWindow(QWindow *window)
{
    if (!window || !window->handle())
        return;
    // The window is then hidden, with no surface: showing it again makes a new one.
    window->destroy();
    // As the desktop's close button delivers it.
    QCloseEvent close;
    QCoreApplication::sendEvent(window, &close);
}
