#pragma once

#include "ScanItem.h"
#include "ScreenHarness.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantList>

#include <memory>

// Test-side helpers of the kit's screen tests: sample findings, and a QML file of the
// tests folder (or inline QML) shown offscreen through the harness's engine, so its
// warnings are recorded.
namespace KitFixture {

inline ScanItem item(const QString &id, const QString &title, qint64 bytes, ScanItem::Action action,
                     ScanItem::Risk risk, std::optional<QString> path = std::nullopt)
{
    ScanItem it;
    it.id = id;
    it.title = title;
    it.subtitle = path ? *path : QStringLiteral("no path");
    it.path = path;
    it.bytes = bytes;
    it.group = QStringLiteral("Caches");
    it.action = action;
    it.risk = risk;
    return it;
}

inline QVariantList sampleItems()
{
    return {
        QVariant::fromValue(item("a", "Xcode derived data", 2'340'000'000, ScanItem::Action::Trash,
                                 ScanItem::Risk::Safe,
                                 QStringLiteral("/Users/me/Library/Developer/Xcode/DerivedData"))),
        QVariant::fromValue(item("b", "Old iOS backups with a very long title that has to be cut",
                                 880'000'000, ScanItem::Action::Command, ScanItem::Risk::Caution,
                                 QStringLiteral("/Users/me/Library/Application Support/"
                                                "MobileSync/Backup/0000-1111-2222-3333"))),
        QVariant::fromValue(item("c", "Mail downloads", 12'000, ScanItem::Action::Trash,
                                 ScanItem::Risk::Caution,
                                 QStringLiteral("/Users/me/Library/Mail Downloads"))),
        QVariant::fromValue(
            item("d", "System-owned cache", 0, ScanItem::Action::None, ScanItem::Risk::Safe)),
    };
}

// An item shown in a window of its own; the window is deleted with the holder.
struct Shown
{
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *item = nullptr;
};

inline Shown show(ScreenHarness &harness, QQmlComponent &component, const QVariantMap &properties,
                  QSize size = {})
{
    Shown shown;
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return shown;
    }
    QObject *object = component.createWithInitialProperties(properties);
    shown.item = qobject_cast<QQuickItem *>(object);
    if (!shown.item) {
        qWarning().noquote() << component.errorString();
        delete object;
        return shown;
    }
    shown.window = std::make_unique<QQuickWindow>();
    shown.window->setColor(QColor(0x14, 0x16, 0x1c));
    if (!size.isValid())
        size = QSize(qMax(1, qRound(shown.item->width())), qMax(1, qRound(shown.item->height())));
    shown.window->resize(size);
    shown.item->setParent(shown.window.get());
    shown.item->setParentItem(shown.window->contentItem());
    shown.window->show();
    harness.settle(100);
    return shown;
}

inline QString savePng(QQuickWindow *window, const QString &name)
{
    return ScreenHarness::savePng(window, name);
}

} // namespace KitFixture
