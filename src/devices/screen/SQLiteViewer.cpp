#include "SQLiteViewer.h"

#include "Continuation.h"
#include "SQLite.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtConcurrent>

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
    Continuation::after(QtConcurrent::run(workPool(), [path] {
        QStringList fragments = SQLite::deletedText(path);
        QStringList shown = shownParts(fragments);
        return std::pair(std::move(fragments), std::move(shown));
    })).then(this, [this](const std::pair<QStringList, QStringList> &found) {
        m_recovered = found.first;
        m_shownRecovered = found.second;
        m_hasRecovered = true;
        m_recovering = false;
        emit recoveryChanged();
    });
}

void SQLiteViewer::copyAll() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_recovered.join(u'\n'));
    }
}
