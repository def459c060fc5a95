#include "MenuBarItem.h"

#include "AppExit.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "Appearance.h"
#include "HeldComponents.h"
#include "SymbolMap.h"
#include "SystemStatsModel.h"
#include "SystemWords.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>

MenuBarItem::MenuBarItem(AppModel *model, QQmlEngine *engine, QObject *parent)
    : QObject(parent), m_model(model), m_engine(engine)
{
    connect(AppSettings::instance(), &AppSettings::menuBarExtraChanged, this, &MenuBarItem::update);
    if (m_model)
        connect(m_model->stats(), &SystemStatsModel::snapshotChanged, this,
                &MenuBarItem::updateIcon);
    update();
}

MenuBarItem::~MenuBarItem()
{
    if (m_widget)
        delete m_widget;
}

QString MenuBarItem::scoreLabel(int score)
{
    return score >= 1 ? QString::number(score) : QString();
}

QImage MenuBarItem::renderIcon(int score, int size)
{
    // Panels scale a tray icon into a square, so a wide image (symbol, then the score) came
    // out a few pixels high. The icon is one square badge instead: a dark disc ringed in the
    // score's colour, the score (or the app's symbol) in white filling most of it. The disc
    // is opaque, so the white reads on a light panel as well as on a dark one.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QString label = scoreLabel(score);
    const qreal rim = qMax(1.0, size / 12.0);
    const QRectF disc(rim / 2, rim / 2, size - rim, size - rim);
    painter.setPen(QPen(label.isEmpty() ? QColor(0x8e, 0x8e, 0x93) : Appearance::scoreColorOf(score), rim));
    painter.setBrush(QColor(0x1c, 0x1c, 0x1e));
    painter.drawEllipse(disc);

    painter.setPen(Qt::white);
    const QRectF inside = disc.adjusted(rim, rim, -rim, -rim);
    if (label.isEmpty()) {
        Appearance appearance;
        QFont symbolFont(appearance.iconFontFamily());
        symbolFont.setPixelSize(qMax(1, size * 11 / 20));
        painter.setFont(symbolFont);
        painter.drawText(inside, Qt::AlignCenter,
                         SymbolMap::glyph(QStringLiteral("waveform.path.ecg")));
        return image;
    }
    // As large as fits across the disc: "100" is the widest.
    QFont textFont;
    textFont.setBold(true);
    int pixels = qMax(1, size / 2);
    const qreal room = inside.width() * 0.92;
    for (; pixels > 1; --pixels) {
        textFont.setPixelSize(pixels);
        if (QFontMetricsF(textFont).horizontalAdvance(label) <= room)
            break;
    }
    textFont.setPixelSize(pixels);
    painter.setFont(textFont);
    painter.drawText(inside, Qt::AlignCenter, label);
    return image;
}

bool MenuBarItem::isShown() const
{
    return m_tray && m_tray->isVisible();
}

void MenuBarItem::setMainWindow(QWindow *window)
{
    m_mainWindow = window;
}

void MenuBarItem::update()
{
    const bool wanted =
        AppSettings::instance()->menuBarExtra() && QSystemTrayIcon::isSystemTrayAvailable();
    if (wanted && !m_tray) {
        m_menu = std::make_unique<QMenu>();
        m_menu->addAction(tr("Open Korvane"), this, &MenuBarItem::showMainWindow);
        m_menu->addSeparator();
        m_menu->addAction(tr("Quit Korvane"), this, &MenuBarItem::quit);
        m_tray = std::make_unique<QSystemTrayIcon>();
        m_tray->setToolTip(QStringLiteral("Korvane"));
        m_tray->setContextMenu(m_menu.get());
        connect(m_tray.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        toggleWidget();
                });
        updateIcon();
        m_tray->show();
    } else if (!wanted && m_tray) {
        if (m_widget)
            m_widget->hide();
        m_tray.reset();
        m_menu.reset();
        // Without the item nothing could bring a closed main window back.
        if (m_mainWindow && !m_mainWindow->isVisible())
            showMainWindow();
    }
    // While the item is shown, closing the main window leaves the app running in it.
    QGuiApplication::setQuitOnLastWindowClosed(!m_tray);
}

void MenuBarItem::updateIcon()
{
    if (!m_tray || !m_model)
        return;
    const int score = m_model->stats()->snapshot().healthScore;
    m_tray->setIcon(QIcon(QPixmap::fromImage(renderIcon(score))));
    const QString label = scoreLabel(score);
    m_tray->setToolTip(label.isEmpty()
                           ? QStringLiteral("Korvane")
                           : onThisSystem(QStringLiteral("Korvane — Mac Health %1"),
                                          QStringLiteral("Korvane — Computer Health %1"))
                                 .arg(label));
}

void MenuBarItem::showMainWindow()
{
    if (!m_mainWindow)
        return;
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->requestActivate();
}

void MenuBarItem::quit()
{
    AppExit::instance()->quit();
}

void MenuBarItem::ensureWidgetWindow()
{
    if (m_widget || !m_engine || !m_model)
        return;
    QQmlComponent *component = HeldComponents::of(m_engine)->component(
        QUrl(QStringLiteral("qrc:/Korvane/app/menubar/MenuBarWindow.qml")),
        QQmlComponent::PreferSynchronous);
    QObject *object = component->createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(m_model.data())}});
    m_widget = qobject_cast<QQuickWindow *>(object);
    if (!m_widget) {
        for (const QQmlError &e : component->errors())
            qWarning().noquote() << e.toString();
        delete object;
    }
}

void MenuBarItem::toggleWidget()
{
    ensureWidgetWindow();
    if (!m_widget)
        return;
    if (m_widget->isVisible()) {
        m_widget->hide();
        return;
    }
    // Under the item: centred on it, clamped to the screen it is on.
    const QRect item = m_tray ? m_tray->geometry() : QRect();
    QScreen *screen = item.isValid() ? QGuiApplication::screenAt(item.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    QPoint at = item.isValid()
                    ? QPoint(item.center().x() - m_widget->width() / 2, item.bottom() + 4)
                    : QPoint(area.right() - m_widget->width() - 8, area.top() + 8);
    // A tray at the bottom of the screen opens the window above the item.
    if (at.y() + m_widget->height() > area.bottom() && item.isValid())
        at.setY(item.top() - m_widget->height() - 4);
    at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_widget->width())));
    at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - m_widget->height())));
    m_widget->setPosition(at);
    m_widget->show();
    m_widget->requestActivate();
}
