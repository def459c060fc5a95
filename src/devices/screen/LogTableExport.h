#pragma once

#include "QueryResult.h"

#include <QFuture>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The result table's CSV and PDF files. The text or document is built and written in a
// worker thread, so a result of thousands of rows never stalls the window; a failed write
// is only reported through finished().
class LogTableExport : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit LogTableExport(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] bool busy() const { return m_running > 0; }

    // The name a save dialog proposes: the title with every space turned into "-", then
    // "." and the extension.
    Q_INVOKABLE [[nodiscard]] static QString suggestedName(const QString &title,
                                                           const QString &extension);

    Q_INVOKABLE void saveCsv(const QueryResult &result, const QUrl &file);
    Q_INVOKABLE void savePdf(const QString &title, const QueryResult &result, const QUrl &file);

    // The blocking steps, on any thread; each file is replaced in one step, or not at all
    // (false) when it can't be written or the document can't be made. CSV is UTF-8.
    [[nodiscard]] static bool writeCsv(const SQLResult &result, const QString &path);
    [[nodiscard]] static bool writePdf(const QString &title, const SQLResult &result,
                                       const QString &path);

signals:
    void busyChanged();
    void finished(const QUrl &file, bool ok);

private:
    void track(const QUrl &file, QFuture<bool> future);

    int m_running = 0;
};
