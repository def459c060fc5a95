#include "HeldComponents.h"

#include <QQmlEngine>

HeldComponents::HeldComponents(QQmlEngine *engine) : QObject(engine), m_engine(engine) {}

HeldComponents *HeldComponents::of(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    if (auto *found = engine->findChild<HeldComponents *>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return new HeldComponents(engine);
}

QQmlComponent *HeldComponents::component(const QUrl &url, QQmlComponent::CompilationMode mode)
{
    QQmlComponent *&held = m_held[url];
    if (!held) {
        held = new QQmlComponent(m_engine, this);
        held->loadUrl(url, mode);
    } else if (mode == QQmlComponent::PreferSynchronous && held->isLoading()) {
        // Loaded again, the same file is taken from the engine's cache, its compile finished
        // now; the component says it is ready as it would have at the end of the compile.
        held->loadUrl(url, mode);
    }
    return held;
}
