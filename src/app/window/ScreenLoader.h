#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Shows one screen file, filling it to its own size. The screen gets those of the offered
// arguments that it declares: the tools' screens differ in which of the root model, their
// own model and the render flag they take, and one place hands all of them their share.
class ScreenLoader : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QVariantMap arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY itemChanged)

public:
    explicit ScreenLoader(QQuickItem *parent = nullptr);
    ~ScreenLoader() override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &value);
    [[nodiscard]] QVariantMap arguments() const { return m_arguments; }
    void setArguments(const QVariantMap &value);
    [[nodiscard]] QQuickItem *item() const { return m_item; }

signals:
    void sourceChanged();
    void argumentsChanged();
    void itemChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void reload();
    void clear();

    QUrl m_source;
    QVariantMap m_arguments;
    QPointer<QQuickItem> m_item;
};
