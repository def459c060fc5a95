#include "PageWork.h"

#include "AppModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace PageWork {

const QHash<QString, QStringList> &presses()
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("lipo"), {QStringLiteral("scanButton")}},
        {QStringLiteral("models"), {QStringLiteral("text:Preview")}},
        {QStringLiteral("privacy"), {QStringLiteral("scanButton")}},
        {QStringLiteral("malware"),
         {QStringLiteral("quickScanButton"), QStringLiteral("updateMenuButton")}},
        {QStringLiteral("logs"),
         {QStringLiteral("analyseButton"), QStringLiteral("source:applogs")}},
        {QStringLiteral("geo"), {QStringLiteral("scanLocations")}},
        {QStringLiteral("duplicates"), {QStringLiteral("text:Scan Now")}},
        {QStringLiteral("updates"), {QStringLiteral("checkButton")}},
        {QStringLiteral("devices"),
         {QStringLiteral("source:photos"), QStringLiteral("source:deep")}},
        {QStringLiteral("recoveryWatch"),
         {QStringLiteral("backupRow@1"), QStringLiteral("watchItem_HealthDomain")}},
    };
    return table;
}

bool shown(QQuickItem *item)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0 || item->opacity() <= 0)
        return false;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->opacity() <= 0)
            return false;
    return true;
}

bool atRest(const AppModel &model, QQuickItem *root)
{
    // A loader's status 2 is Loading: an asynchronous one still making what it shows.
    return !model.isWorkRunning() &&
           ScreenQuery::findItems(root, [](QQuickItem *i) {
               return (i->inherits("QQuickBusyIndicator") && shown(i) &&
                       i->property("running").toBool()) ||
                      (i->inherits("QQuickLoader") && i->property("status").toInt() == 2);
           }).isEmpty();
}

QList<QObject *> openPopups(QQuickWindow *window)
{
    QList<QObject *> open;
    ScreenQuery::walkObjects(window->contentItem(), [&](QObject *o) {
        if (o->inherits("QQuickPopup") && !o->inherits("QQuickToolTip") &&
            o->property("opened").toBool() && !open.contains(o))
            open.append(o);
        return true;
    });
    return open;
}

bool pressShown(ScreenHarness &harness, QQuickItem *root, const QString &name)
{
    const bool byText = name.startsWith(u"text:");
    const qsizetype at = name.lastIndexOf(u'@');
    const QString wanted = (at > 0 ? name.left(at) : name).mid(byText ? 5 : 0);
    const int index = at > 0 ? name.mid(at + 1).toInt() : 0;
    const QList<QQuickItem *> found = ScreenQuery::findItems(root, [&](QQuickItem *i) {
        return shown(i) && i->isEnabled() &&
               (byText ? i->inherits("QQuickAbstractButton") &&
                             i->property("text").toString() == wanted
                       : i->objectName() == wanted);
    });
    if (found.size() <= index)
        return false;
    QPointer<QQuickItem> button = found.at(index);
    // Every scrolling area around it scrolled to it, the innermost first; what scrolls may
    // take the item away with it (a list's row).
    for (int i = 0; i < 3 && button && !ScreenQuery::centreInWindow(button); ++i) {
        QList<QPointer<QQuickItem>> scrollers;
        for (QQuickItem *p = button->parentItem(); p; p = p->parentItem())
            if (p->inherits("QQuickFlickable"))
                scrollers << p;
        for (const QPointer<QQuickItem> &p : std::as_const(scrollers)) {
            if (!p || !button)
                break;
            auto *content = p->property("contentItem").value<QQuickItem *>();
            const qreal y = button->mapToItem(content, QPointF(0, 0)).y();
            const qreal top = p->property("originY").toReal();
            const qreal most = top + p->property("contentHeight").toReal() - p->height();
            p->setProperty("contentY", std::clamp(y - 100, top, std::max(top, most)));
        }
        harness.settle(50);
    }
    if (!button)
        return false;
    return ScreenQuery::centreInWindow(button) && ScreenQuery::clickItem(harness.window(), button);
}

} // namespace PageWork
