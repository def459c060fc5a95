#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Writes text the user chose to save (a report, recovered fragments) as UTF-8 into the file
// picked in a save panel, replacing it in one step, off the GUI thread. A failed write is
// answered with a sentence that says so, never taken for a saved file.
class TextFileSaver : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit TextFileSaver(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] bool busy() const { return m_running > 0; }

    Q_INVOKABLE void saveText(const QString &text, const QUrl &file);
    // The lines joined by single line feeds, none after the last.
    Q_INVOKABLE void saveLines(const QStringList &lines, const QUrl &file);

    // The name the save panel proposes for what was recovered under a title: "recovered-",
    // the title in lower case with its spaces turned into hyphens, ".txt"; one name the
    // chooser takes as it is, whatever the title holds.
    Q_INVOKABLE [[nodiscard]] static QString recoveredName(const QString &title);

    // Blocks; any thread. Empty when the file was written whole, otherwise the sentence
    // naming the file and why ("Couldn't save “x.txt”: Permission denied.").
    [[nodiscard]] static QString writeTextFile(const QString &text, const QString &path);

signals:
    void busyChanged();
    // error is empty when the file was written.
    void finished(const QUrl &file, bool ok, const QString &error);

private:
    int m_running = 0;
};
