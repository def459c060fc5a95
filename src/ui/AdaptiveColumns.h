#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// An adaptive grid's columns: as many as fit at their minimum width with the spacing
// between them (at least one), each as wide as the row allows but never beyond the maximum.
// A grid narrower than its widest form is centred.
class AdaptiveColumns : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AdaptiveColumns(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] static int countFor(double available, double minimum, double spacing);
    [[nodiscard]] static double widthFor(double available, double minimum, double maximum,
                                         double spacing);

    Q_INVOKABLE [[nodiscard]] int count(double available, double minimum, double spacing) const
    {
        return countFor(available, minimum, spacing);
    }
    Q_INVOKABLE [[nodiscard]] double width(double available, double minimum, double maximum,
                                           double spacing) const
    {
        return widthFor(available, minimum, maximum, spacing);
    }
};
