#include "ScreenLoader.h"

#include "HeldComponents.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

ScreenLoader::ScreenLoader(QQuickItem *parent) : QQuickItem(parent) {}

ScreenLoader::~ScreenLoader()
{
    stopWaiting();
    clear();
}

void ScreenLoader::setSource(const QUrl &value)
{
    if (m_source == value)
        return;
    m_source = value;
    emit sourceChanged();
    reloadSoon();
}

void ScreenLoader::setArguments(const QVariantMap &value)
{
    if (m_arguments == value)
        return;
    m_arguments = value;
    emit argumentsChanged();
    reloadSoon();
}

// The source and the arguments are bound apart and follow the same page: a screen made as
// soon as one of them changed would get the other page's arguments (a model of the wrong
// type, which its required property reads as null). Both are taken once the bindings ran.
void ScreenLoader::reloadSoon()
{
    if (!isComponentComplete() || m_reloadPending)
        return;
    m_reloadPending = true;
    // Not made yet: what waits for the screen waits for this one.
    setLoading(true);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_reloadPending)
                reload();
        },
        Qt::QueuedConnection);
}

void ScreenLoader::remake()
{
    reloadSoon();
}

void ScreenLoader::componentComplete()
{
    QQuickItem::componentComplete();
    reload();
}

void ScreenLoader::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_item)
        m_item->setSize(newGeometry.size());
}

void ScreenLoader::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemParentHasChanged || !isComponentComplete())
        return;
    if (!value.item) {
        // Out of its page: whatever it waited for is not made here.
        m_reloadPending = false;
        stopWaiting();
        m_component = nullptr;
        setLoading(false);
    } else if (!m_item) {
        reloadSoon();
    }
}

// In a page: in the scene under a parent, and in a live context. Only such a loader makes a
// screen (see the class comment).
bool ScreenLoader::isInPage() const
{
    const QQmlContext *context = qmlContext(this);
    return parentItem() && context && context->isValid();
}

void ScreenLoader::clear()
{
    if (!m_item)
        return;
    QQuickItem *old = m_item;
    m_item = nullptr;
    old->setParentItem(nullptr);
    delete old;
}

void ScreenLoader::stopWaiting()
{
    disconnect(m_waiting);
    m_waiting = {};
}

void ScreenLoader::setLoading(bool value)
{
    if (m_loading == value)
        return;
    m_loading = value;
    emit loadingChanged();
}

void ScreenLoader::reload()
{
    m_reloadPending = false;
    clear();
    // A screen still loading for the source before is not made; its component stays with the
    // engine, which finishes compiling it for whoever asks for that file next.
    stopWaiting();
    m_component = nullptr;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine || m_source.isEmpty() || !isInPage()) {
        setLoading(false);
        emit itemChanged();
        return;
    }
    m_component = HeldComponents::of(engine)->component(m_source);
    if (m_component->isLoading()) {
        setLoading(true);
        m_waiting = connect(m_component, &QQmlComponent::statusChanged, this,
                            [this](QQmlComponent::Status status) {
                                if (status == QQmlComponent::Loading)
                                    return;
                                stopWaiting();
                                create();
                            });
        return;
    }
    create();
}

void ScreenLoader::create()
{
    QQmlEngine *engine = qmlEngine(this);
    if (!m_component || !engine || !isInPage()) {
        setLoading(false);
        emit itemChanged();
        return;
    }
    QQmlComponent &component = *m_component;
    if (component.isError()) {
        for (const QQmlError &e : component.errors())
            qWarning().noquote() << e.toString();
        setLoading(false);
        emit itemChanged();
        return;
    }
    QObject *object = component.beginCreate(qmlContext(this));
    if (!object) {
        for (const QQmlError &e : component.errors())
            qWarning().noquote() << e.toString();
        setLoading(false);
        emit itemChanged();
        return;
    }
    // Only the arguments the screen declares; a required one it lacks is still reported
    // by the engine when creation completes.
    QVariantMap offered;
    for (auto it = m_arguments.cbegin(); it != m_arguments.cend(); ++it) {
        if (object->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0)
            offered.insert(it.key(), it.value());
    }
    component.setInitialProperties(object, offered);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item) {
        item->setParentItem(this);
        item->setSize(size());
    }
    component.completeCreate();
    if (!item) {
        qWarning("%s: a screen must be an Item", qPrintable(m_source.toString()));
        delete object;
    } else {
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        m_item = item;
    }
    setLoading(false);
    emit itemChanged();
}
