#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A table of texts as a PDF on landscape 792 x 612 pt pages: the title in bold on the first
// page, the bold header on every page, the cells in a small monospaced font in equal columns.
// Texts longer than a column's character budget are cut with "…". Returns nothing when the
// PDF cannot be made (no QGuiApplication, so no fonts). Safe on any thread.
[[nodiscard]] std::optional<QByteArray>
makeTablePDF(const QString &title, const QStringList &columns, const QList<QStringList> &rows);

// The same, built in a worker thread, for tables large enough to stall the GUI.
[[nodiscard]] QFuture<std::optional<QByteArray>>
makeTablePDFAsync(const QString &title, const QStringList &columns, const QList<QStringList> &rows);

// The most characters a header or cell text may show in one of columnCount columns.
[[nodiscard]] int tablePDFCellLimit(qsizetype columnCount);

// A text cut to at most limit user-perceived characters, the last of them "…" when cut.
[[nodiscard]] QString tablePDFCellText(const QString &text, int limit);
