#include "SQLiteViewer.h"

#include "Continuation.h"
#include "Files.h"
#include "SQLite.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtConcurrent>
#include <QtEndian>

void SQLiteViewer::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
}

void SQLiteViewer::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
    if (mode == Mode::Deleted)
        startRecovery();
}

void SQLiteViewer::loadTables()
{
    const QString path = m_path;
    Continuation::after(QtConcurrent::run(workPool(), [path] {
        return SQLite::untrustedTables(path);
    })).then(this, [this](const QStringList &tables) {
        m_tables = tables;
        m_shownTables = shownParts(tables);
        emit tablesChanged();
        if (!tables.isEmpty())
            select(tables.first());
    });
}

void SQLiteViewer::select(const QString &table)
{
    if (m_selected != table) {
        m_selected = table;
        emit selectedChanged();
    }
    if (m_hasResult) {
        const QueryResult shown = m_result;
        m_hasResult = false;
        m_result = {};
        emit resultChanged();
        // Gone from the sheet: gone from the copies QML still holds of it too.
        shown.release();
    }
    const QString path = m_path;
    Continuation::after(QtConcurrent::run(workPool(), [path, table] {
        return SQLite::untrustedPreview(path, table, kPreviewLimit);
    })).then(this, [this, table](const SQLResult &result) {
        // A slower read of a table chosen before is dropped, not shown under another name.
        if (table != m_selected)
            return;
        m_result = QueryResult(result);
        m_hasResult = true;
        emit resultChanged();
    });
}

void SQLiteViewer::selectAt(int index)
{
    if (index >= 0 && index < m_tables.size())
        select(m_tables[index]);
}

void SQLiteViewer::startRecovery()
{
    // Once per sheet: neither a finished recovery nor one still running is started again.
    if (m_hasRecovered || m_recovering)
        return;
    m_recovering = true;
    emit recoveryChanged();
    const QString path = m_path;
    struct Recovered
    {
        QStringList fragments;
        QStringList shown;
        FreedSpace space = FreedSpace::Unread;
    };
    Continuation::after(QtConcurrent::run(workPool(), [path] {
        Recovered found;
        found.fragments = SQLite::deletedText(path);
        found.shown = shownParts(found.fragments);
        found.space = freedSpace(path);
        return found;
    })).then(this, [this](const Recovered &found) {
        m_recovered = found.fragments;
        m_shownRecovered = found.shown;
        m_freedSpace = found.space;
        m_hasRecovered = true;
        m_recovering = false;
        emit recoveryChanged();
    });
}

SQLiteViewer::FreedSpace SQLiteViewer::freedSpace(const QString &path)
{
    constexpr qsizetype kHeader = 100;
    constexpr qsizetype kFreePages = 36; // the header's free-page count, big-endian
    QFile file;
    if (!openRegularFile(file, path))
        return FreedSpace::Unread;
    const QByteArray header = file.read(kHeader);
    static const QByteArray magic("SQLite format 3", 16); // with its closing zero byte
    if (header.size() < kHeader || !header.startsWith(magic))
        return FreedSpace::Unread;
    const quint32 freePages = qFromBigEndian<quint32>(header.constData() + kFreePages);
    // A log may hold freed pages, and a newer header, of its own.
    const QFileInfo log(path + QStringLiteral("-wal"));
    if (freePages == 0 && !(log.isFile() && log.size() > 0))
        return FreedSpace::None;
    return FreedSpace::Some;
}

QString SQLiteViewer::nothingRecoveredText(FreedSpace space)
{
    switch (space) {
    case FreedSpace::Unread:
        return QStringLiteral("No recoverable deleted text found (the file can't be read as a "
                              "database).");
    case FreedSpace::None:
        return QStringLiteral("No recoverable deleted text found (the database has no freed "
                              "space).");
    case FreedSpace::Some:
        break;
    }
    return QStringLiteral(
        "No recoverable deleted text found (the freed space was already overwritten).");
}

void SQLiteViewer::copyAll() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_recovered.join(u'\n'));
    }
}
