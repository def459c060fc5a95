#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class AppModel;
class QMenu;
class QQmlEngine;
class QQuickWindow;
class QSystemTrayIcon;
class QWindow;

// The menu bar item: the "waveform.path.ecg" symbol, followed by the health score when it
// is 1 or more, drawn into the tray icon. Clicking it shows a frameless window under it
// with the widget; its menu can bring the main window back, since closing the main window
// leaves the app running while the item is shown. It exists while "menuBarExtra" is on and
// the desktop has a system tray.
class MenuBarItem : public QObject
{
    Q_OBJECT

public:
    MenuBarItem(AppModel *model, QQmlEngine *engine, QObject *parent = nullptr);
    ~MenuBarItem() override;

    // The text after the symbol: the score as a plain integer, or nothing below 1.
    [[nodiscard]] static QString scoreLabel(int score);
    // The square icon image for a score: the score label on a dark disc ringed in the
    // score's colour, or the app's symbol when there is no label. Drawn large; the panel
    // scales it down.
    [[nodiscard]] static QImage renderIcon(int score, int size = 64);

    [[nodiscard]] bool isShown() const;
    // The main window the item brings back.
    void setMainWindow(QWindow *window);

public slots:
    void showMainWindow();
    void toggleWidget();
    // The menu's Quit: the app's one quit, which brings the window back to ask first while
    // work runs.
    void quit();

private:
    void update();
    void updateIcon();
    void ensureWidgetWindow();

    QPointer<AppModel> m_model;
    QPointer<QQmlEngine> m_engine;
    QPointer<QWindow> m_mainWindow;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    QPointer<QQuickWindow> m_widget;
};
