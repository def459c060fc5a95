#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Draws nothing; tints the window that hosts it and makes it slightly translucent, and
// does so again whenever its settings change or it moves to another window.
class WindowConfigurator : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        double translucency READ translucency WRITE setTranslucency NOTIFY translucencyChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    explicit WindowConfigurator(QQuickItem *parent = nullptr);

    [[nodiscard]] double translucency() const { return m_translucency; }
    void setTranslucency(double translucency);
    [[nodiscard]] bool dark() const { return m_dark; }
    void setDark(bool dark);

    [[nodiscard]] static QColor windowColor(bool dark);

signals:
    void translucencyChanged();
    void darkChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void configure();

    double m_translucency = 0.0;
    bool m_dark = true;
};
