#include "LogTableExport.h"

#include "Continuation.h"
#include "CsvText.h"
#include "ReportText.h"
#include "SaveAs.h"
#include "TablePdf.h"
#include "WorkPool.h"

#include <QFile>
#include <QtConcurrent>

QString LogTableExport::suggestedName(const QString &title, const QString &extension)
{
    QString stem = title;
    stem.replace(u' ', u'-');
    return ReportText::proposedFileName(stem, u'.' + extension, QStringLiteral("table"));
}

bool LogTableExport::writeCsv(const SQLResult &result, const QString &path)
{
    return saveAs(path, csvText(result).toUtf8()).isEmpty();
}

bool LogTableExport::writePdf(const QString &title, const SQLResult &result, const QString &path)
{
    // A document that could not be made is a failed save, not an empty file.
    const std::optional<QByteArray> pdf = makeTablePDF(title, result.columns, result.rows);
    if (!pdf || pdf->isEmpty())
        return false;
    return saveAs(path, *pdf).isEmpty();
}

void LogTableExport::saveCsv(const QueryResult &result, const QUrl &file)
{
    const QString path = file.toLocalFile();
    const SQLResult table = result.table();
    track(file, QtConcurrent::run(workPool(), [table, path] { return writeCsv(table, path); }));
}

void LogTableExport::savePdf(const QString &title, const QueryResult &result, const QUrl &file)
{
    const QString path = file.toLocalFile();
    const SQLResult table = result.table();
    track(file, QtConcurrent::run(workPool(),
                                  [title, table, path] { return writePdf(title, table, path); }));
}

void LogTableExport::track(const QUrl &file, QFuture<bool> future)
{
    if (m_running++ == 0)
        emit busyChanged();
    Continuation::after(future).then(this, [this, file](bool ok) {
        if (--m_running == 0)
            emit busyChanged();
        emit finished(file, ok);
    });
}
