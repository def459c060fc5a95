#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlComponent;

// Shows one screen file, filling it to its own size. The screen gets those of the offered
// arguments that it declares: the tools' screens differ in which of the root model, their
// own model and the render flag they take, and one place hands all of them their share.
// A screen's files are compiled by the engine's loader thread while the window goes on
// answering (a first open waited for it: hundreds of milliseconds on a busy machine); the
// screen is made once they are ready, at once when the engine has them already. Each file's
// component is the one the engine holds for its life (HeldComponents): going back to a page
// reuses it, and a page left never leaves its compiled file to the engine's type cache alone,
// which the loader thread frees under the garbage collector on Qt 6.4.
// A loader taken out of its page (a page the window dropped waits for its deferred delete out
// of the scene, still alive) makes nothing: it stops waiting for its compile; otherwise a
// compile finishing in that gap made the whole screen (its models, its tools' starts) under a
// page no one sees, deleted a moment later. Put back into a page, it makes its screen again.
class ScreenLoader : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QVariantMap arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY itemChanged)
    // The screen is not made yet: its files are still being compiled, or a new source and
    // its arguments wait to be taken together.
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)

public:
    explicit ScreenLoader(QQuickItem *parent = nullptr);
    ~ScreenLoader() override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &value);
    [[nodiscard]] QVariantMap arguments() const { return m_arguments; }
    void setArguments(const QVariantMap &value);
    [[nodiscard]] QQuickItem *item() const { return m_item; }
    [[nodiscard]] bool isLoading() const { return m_loading; }

    // Makes the screen afresh from its source and arguments even when neither changed (a new
    // record shown in the same sheet). Taken with any source and arguments set before it.
    Q_INVOKABLE void remake();

signals:
    void sourceChanged();
    void argumentsChanged();
    void itemChanged();
    void loadingChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void reload();
    void reloadSoon();
    void create();
    void clear();
    void setLoading(bool value);
    void stopWaiting();
    [[nodiscard]] bool isInPage() const;

    QUrl m_source;
    QVariantMap m_arguments;
    QPointer<QQuickItem> m_item;
    // The source's component (held by the engine, never by this loader), and the wait for its
    // compile while there is one.
    QPointer<QQmlComponent> m_component;
    QMetaObject::Connection m_waiting;
    bool m_loading = false;
    bool m_reloadPending = false;
};
