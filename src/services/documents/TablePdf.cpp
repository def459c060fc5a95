#include "TablePdf.h"

#include "WorkPool.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcTablePdf, "korvane.tablepdf")

namespace {

// Geometry in points, measured up from the bottom edge like the PDF itself.
constexpr qreal kPageWidth = 792;
constexpr qreal kPageHeight = 612;
constexpr qreal kLeft = 36;
constexpr qreal kTableWidth = 720;
constexpr qreal kTitleY = 562;
constexpr qreal kFirstTop = 550;
constexpr qreal kLaterTop = 576;
constexpr qreal kHeaderDrop = 10;
constexpr qreal kFirstSlotDrop = 16;
constexpr qreal kRowPitch = 13;
constexpr qreal kCellDrop = 9;
constexpr qreal kBottom = 36;
// Texts are cut by count, never measured: a fixed estimate of a character's width.
constexpr qreal kPointsPerCharacter = 4.4;

QFont systemFont(QFontDatabase::SystemFont kind, qreal points, bool bold)
{
    QFont font = QFontDatabase::systemFont(kind);
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// QPainter draws from the top edge; a text's point is its baseline origin.
void drawText(QPainter &painter, qreal x, qreal y, const QString &text)
{
    painter.drawText(QPointF(x, kPageHeight - y), text);
}

} // namespace

int tablePDFCellLimit(qsizetype columnCount)
{
    const qreal columnWidth = kTableWidth / qreal(std::max<qsizetype>(columnCount, 1));
    return std::max(6, int(std::floor(columnWidth / kPointsPerCharacter)));
}

QString tablePDFCellText(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text; // never more characters than code units
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = -1;
    for (qsizetype pos = graphemes.toNextBoundary(); pos != -1; pos = graphemes.toNextBoundary()) {
        ++count;
        if (count == limit - 1)
            cut = pos;
        if (count > limit)
            return text.left(cut) + QStringLiteral("…");
    }
    return text;
}

std::optional<QByteArray> makeTablePDF(const QString &title, const QStringList &columns,
                                       const QList<QStringList> &rows)
{
    // Fonts exist only with a GUI application; without one the painter would abort.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qCWarning(lcTablePdf) << "no QGuiApplication, cannot draw a PDF";
        return std::nullopt;
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QPdfWriter writer(&buffer);
    writer.setResolution(72); // one unit is one point
    const QPageLayout layout(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Point, QString(),
                                       QPageSize::ExactMatch),
                             QPageLayout::Portrait, QMarginsF());
    if (!writer.setPageLayout(layout))
        return std::nullopt;

    QPainter painter;
    if (!painter.begin(&writer)) {
        qCWarning(lcTablePdf) << "cannot start the PDF";
        return std::nullopt;
    }

    const qsizetype n = std::max<qsizetype>(columns.size(), 1);
    const qreal columnWidth = kTableWidth / qreal(n);
    const int limit = tablePDFCellLimit(columns.size());
    const QFont titleFont = systemFont(QFontDatabase::GeneralFont, 13, true);
    const QFont headerFont = systemFont(QFontDatabase::GeneralFont, 8, true);
    const QFont cellFont = systemFont(QFontDatabase::FixedFont, 8, false);

    qsizetype r = 0;
    bool firstPage = true;
    for (;;) {
        const qreal top = firstPage ? kFirstTop : kLaterTop;
        if (firstPage) {
            painter.setFont(titleFont);
            drawText(painter, kLeft, kTitleY, title);
        }
        painter.setFont(headerFont);
        for (qsizetype i = 0; i < columns.size(); ++i)
            drawText(painter, kLeft + columnWidth * qreal(i), top - kHeaderDrop,
                     tablePDFCellText(columns.at(i), limit));
        if (r >= rows.size())
            break;

        painter.setFont(cellFont);
        qreal y = top - kFirstSlotDrop;
        while (y > kBottom && r < rows.size()) {
            const QStringList &row = rows.at(r);
            for (qsizetype i = 0; i < n && i < row.size(); ++i)
                drawText(painter, kLeft + columnWidth * qreal(i), y - kCellDrop,
                         tablePDFCellText(row.at(i), limit));
            y -= kRowPitch;
            ++r;
        }
        if (r >= rows.size())
            break;
        if (!writer.newPage()) {
            painter.end();
            return std::nullopt;
        }
        firstPage = false;
    }
    if (!painter.end())
        return std::nullopt;
    return bytes;
}

QFuture<std::optional<QByteArray>>
makeTablePDFAsync(const QString &title, const QStringList &columns, const QList<QStringList> &rows)
{
    return QtConcurrent::run(workPool(),
                             [title, columns, rows] { return makeTablePDF(title, columns, rows); });
}
