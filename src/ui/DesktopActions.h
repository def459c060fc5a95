#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the rows' context menus do outside the app: reveal a file, copy a text.
class DesktopActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DesktopActions(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void reveal(const QString &path) const;
    // Replaces whatever the clipboard held with the text.
    Q_INVOKABLE void copyText(const QString &text) const;
};
