#pragma once

#include <QHash>
#include <QObject>
#include <QQmlComponent>
#include <QUrl>

class QQmlEngine;

// The components an engine compiled from files, one per URL, kept for the engine's life and
// never reset. On Qt 6.4 the engine's loader thread, while it compiles a file in the
// background, trims its type cache and destroys every compiled file whose only holder is that
// cache, even one still linked to the engine, while the GUI thread's garbage collector walks
// the engine's list of compiled files without a lock (a crash in the collector, mid-walk). A
// file whose component went away (a page the user left, a window made once and closed) is
// exactly such a file. Held here, none is ever left to the cache alone. Every component the
// app compiles from a URL at run time comes from here; a caller that no longer wants what a
// component loads only stops listening to it.
class HeldComponents : public QObject
{
    Q_OBJECT

public:
    // The engine's own holder, made (as the engine's child) the first time it is asked for.
    [[nodiscard]] static HeldComponents *of(QQmlEngine *engine);

    // The component of the file at url: the one held, or a new one that starts compiling.
    // Asynchronous compiles on the engine's loader thread (wait for statusChanged while it is
    // loading); PreferSynchronous is for a caller that makes its object at once, and finishes
    // a compile still under way (whoever waits for it then hears it is ready).
    [[nodiscard]] QQmlComponent *
    component(const QUrl &url, QQmlComponent::CompilationMode mode = QQmlComponent::Asynchronous);

    // The component held for url, or null when none was asked for yet.
    [[nodiscard]] QQmlComponent *held(const QUrl &url) const { return m_held.value(url); }

private:
    explicit HeldComponents(QQmlEngine *engine);

    QQmlEngine *m_engine;
    QHash<QUrl, QQmlComponent *> m_held;
};
