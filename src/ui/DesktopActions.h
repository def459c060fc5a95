#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What the rows' context menus do outside the app: reveal or open a file, copy a text.
class DesktopActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // What showing a file in the file manager is called here: the Finder only on macOS.
    Q_PROPERTY(QString showInFileManagerLabel READ showInFileManagerLabel CONSTANT)
    Q_PROPERTY(QString revealInFileManagerLabel READ revealInFileManagerLabel CONSTANT)

public:
    explicit DesktopActions(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] static QString showInFileManagerLabel();
    [[nodiscard]] static QString revealInFileManagerLabel();

    Q_INVOKABLE void reveal(const QString &path) const;
    // The same for a local file address that carries every byte of the name (a name that is
    // not text can't be handed over as a path string without naming a look-alike).
    Q_INVOKABLE void revealFile(const QUrl &file) const;
    // Opens a file in the application the system assigns to its kind. The address is made
    // from the path as a path, so a "#", "?" or "%" in a name stays part of the name.
    Q_INVOKABLE void open(const QString &path) const;
    // The same for a local file address that carries every byte of the name.
    Q_INVOKABLE void openFile(const QUrl &file) const;
    // Replaces whatever the clipboard held with the text.
    Q_INVOKABLE void copyText(const QString &text) const;
    // Copies the path of a local file address that carries every byte of the name, as text
    // that names that file where it is pasted (NativePath::pastable): a name that is not text
    // would otherwise be copied as its shown form, the name of another file.
    Q_INVOKABLE void copyPath(const QUrl &file) const;
};
