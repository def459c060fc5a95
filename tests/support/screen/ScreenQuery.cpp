#include "ScreenQuery.h"

#include "StallWatchdog.h"
#include "TryLimit.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace ScreenQuery {

namespace {

// What an asynchronous Loader is still making between frames is not there yet: its item is
// already among the loader's children, but its bindings may not have run (a sheet's title
// still empty). A query sees it once the loader says it is ready.
bool stillBeingMade(const QObject *object)
{
    constexpr int kLoaderLoading = 2;
    return object->inherits("QQuickLoader") && object->property("status").toInt() == kLoaderLoading;
}

void collect(QQuickItem *root, const std::function<bool(QQuickItem *)> &pred,
             QList<QQuickItem *> &found)
{
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (pred(child))
            found.append(child);
        if (!stillBeingMade(child))
            collect(child, pred, found);
    }
}

} // namespace

void walkObjects(QObject *root, const std::function<bool(QObject *)> &visit)
{
    // Looking through a whole window is the test's own work, not the screen's.
    const StallWatchdog::Exempt looking;
    QList<QObject *> queue{root};
    QSet<QObject *> seen;
    while (!queue.isEmpty()) {
        QObject *o = queue.takeFirst();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        if (!visit(o))
            return;
        if (stillBeingMade(o))
            continue;
        queue.append(o->children());
        if (auto *item = qobject_cast<QQuickItem *>(o)) {
            const QList<QQuickItem *> children = item->childItems();
            for (QQuickItem *child : children)
                queue.append(child);
        }
    }
}

QList<QQuickItem *> findItems(QQuickItem *root, const std::function<bool(QQuickItem *)> &pred)
{
    const StallWatchdog::Exempt looking;
    QList<QQuickItem *> found;
    if (root)
        collect(root, pred, found);
    return found;
}

QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &objectName)
{
    return findItems(root, [&](QQuickItem *item) { return item->objectName() == objectName; });
}

Found<QQuickItem> findItem(QQuickItem *root, const QString &objectName, std::source_location where)
{
    return {itemsNamed(root, objectName).value(0),
            QStringLiteral("an item named “%1”").arg(objectName), where};
}

Found<QQuickItem> findVisibleItem(QQuickItem *root, const QString &objectName,
                                  std::source_location where)
{
    return {findItems(root,
                      [&](QQuickItem *item) {
                          return item->objectName() == objectName && item->isVisible();
                      })
                .value(0),
            QStringLiteral("a visible item named “%1”").arg(objectName), where};
}

QList<QQuickItem *> shownNamed(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> shown;
    for (QQuickItem *item : itemsNamed(root, objectName)) {
        if (isShown(item))
            shown.append(item);
    }
    return shown;
}

Found<QQuickItem> shownItem(QQuickItem *root, const QString &objectName, std::source_location where)
{
    return {shownNamed(root, objectName).value(0),
            QStringLiteral("a shown item named “%1”").arg(objectName), where};
}

QList<QQuickItem *> itemsOfType(QQuickItem *root, const char *typeName)
{
    return findItems(root, [&](QQuickItem *item) {
        return QByteArray(item->metaObject()->className()).startsWith(typeName);
    });
}

QList<QObject *> findAllByProperty(QObject *root, const char *property, const QVariant &value)
{
    QList<QObject *> found;
    walkObjects(root, [&](QObject *o) {
        if (o->property(property) == value)
            found.append(o);
        return true;
    });
    return found;
}

namespace {

QString propertyQuery(const char *property, const QVariant &value)
{
    return QStringLiteral("an object whose %1 is “%2”")
        .arg(QString::fromLatin1(property), value.toString());
}

} // namespace

Found<QObject> findByProperty(QObject *root, const char *property, const QVariant &value,
                              std::source_location where)
{
    return {findAllByProperty(root, property, value).value(0), propertyQuery(property, value),
            where};
}

Found<QObject> findShownByProperty(QObject *root, const char *property, const QVariant &value,
                                   std::source_location where)
{
    QObject *shown = nullptr;
    for (QObject *o : findAllByProperty(root, property, value)) {
        if (isShown(o)) {
            shown = o;
            break;
        }
    }
    return {shown, QStringLiteral("a shown ") + propertyQuery(property, value).mid(3), where};
}

Found<QObject> awaitShownByProperty(QObject *root, const char *property, const QVariant &value,
                                    int limitMs, std::source_location where)
{
    QPointer<QObject> shown;
    (void)QTest::qWaitFor(
        [&] {
            shown = findShownByProperty(root, property, value, where).get();
            return !shown.isNull();
        },
        limitMs < 0 ? kTryLimitMs : limitMs);
    return {shown.data(), QStringLiteral("a shown ") + propertyQuery(property, value).mid(3),
            where};
}

Found<QObject> findByClass(QObject *root, const char *className, std::source_location where)
{
    QObject *found = nullptr;
    walkObjects(root, [&](QObject *o) {
        if (QByteArray(o->metaObject()->className()).startsWith(className))
            found = o;
        return !found;
    });
    return {found, QStringLiteral("an object of class %1").arg(QString::fromLatin1(className)),
            where};
}

QStringList shownTexts(QQuickItem *root)
{
    const StallWatchdog::Exempt looking;
    QStringList texts;
    const auto walk = [&texts](auto &&self, QQuickItem *item) -> void {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) {
            const QString text = item->property("text").toString();
            if (!text.isEmpty())
                texts << text;
        }
        for (QQuickItem *child : item->childItems())
            self(self, child);
    };
    walk(walk, root);
    return texts;
}

bool isShown(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    return item && item->isVisible() && item->width() > 0;
}

bool keepsDrawing(QQuickWindow *window, int frames)
{
    if (!window)
        return false;
    int drawn = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&drawn] { ++drawn; });
    bool drawing = true;
    for (int asked = 1; drawing && asked <= frames; ++asked) {
        const int before = drawn;
        window->update();
        drawing = QTest::qWaitFor([&] { return drawn > before; }, kTryLimitMs);
    }
    QObject::disconnect(counting);
    return drawing;
}

bool clickItem(QQuickWindow *window, QObject *object, Qt::MouseButton button)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !window)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, button, {}, centre.toPoint());
    return true;
}

bool scrollIntoView(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto *content = p->property("contentItem").value<QQuickItem *>();
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = p->property("contentHeight").toReal() - p->height();
        p->setProperty("contentY", std::clamp(y - 100, 0.0, std::max(0.0, most)));
        return true;
    }
    return false;
}

bool centreInWindow(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !item->window())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return QRectF(QPointF(0, 0), item->window()->size()).contains(centre);
}

void typeText(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

} // namespace ScreenQuery

bool ScreenQuery::drawsFocus(QQuickItem *item)
{
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return true;
    const auto ringShown = [](QQuickItem *i) {
        if (i->objectName() != u"focusRing" || !i->isVisible() || i->width() <= 0)
            return false;
        for (QQuickItem *p = i; p; p = p->parentItem())
            if (p->opacity() <= 0)
                return false;
        return true;
    };
    return ringShown(item) || !findItems(item, ringShown).isEmpty();
}
