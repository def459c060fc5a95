#include "ChooserNote.h"

#include <QPainter>
#include <QTextLayout>

namespace {

// The room a note asks for across: a sentence's start. The dialog's other rows set its width.
constexpr int kHintCharacters = 30;

// The text as one paragraph whose breaks are line breaks, not characters to draw.
QString asParagraph(const QString &text)
{
    return QString(text).replace(u'\n', QChar::LineSeparator);
}

} // namespace

ChooserNote::ChooserNote(QWidget *parent) : QLabel(parent)
{
    // Paths quoted in it are shown as typed, never laid out as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // As wide as the dialog makes it; as tall as its lines at that width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChooserNote::say(const QString &text)
{
    setText(text);
    setVisible(!text.isEmpty());
    updateTip();
    updateGeometry();
}

QStringList ChooserNote::linesAt(int width) const
{
    const QString text = asParagraph(this->text());
    if (text.isEmpty() || width <= 0)
        return {};
    QTextLayout layout(text, font());
    QTextOption option;
    // At a word's end where there is one, else anywhere: a path is one long word.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == kLines - 1) {
            // The last line holds the rest, its middle cut out when it does not fit, so the
            // sentence's end is still read.
            const QString rest = text.mid(line.textStart()).replace(QChar::LineSeparator, u' ');
            lines << fontMetrics().elidedText(rest, Qt::ElideMiddle, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

bool ChooserNote::isCut() const
{
    QString whole = asParagraph(text());
    QString shown = shownLines().join(QString());
    return whole.replace(QChar::LineSeparator, u' ') != shown.replace(QChar::LineSeparator, u' ');
}

QSize ChooserNote::sizeHint() const
{
    const int width = fontMetrics().averageCharWidth() * kHintCharacters;
    return {width, heightForWidth(width)};
}

QSize ChooserNote::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * 10 + margins.left() + margins.right(),
            fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

int ChooserNote::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qsizetype lines =
        std::max<qsizetype>(1, linesAt(width - margins.left() - margins.right()).size());
    return int(lines) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

void ChooserNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   foregroundRole()));
    const QRect room = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    int top = room.top();
    for (const QString &line : linesAt(room.width())) {
        painter.drawText(QPoint(room.left(), top + metrics.ascent()), line);
        top += metrics.lineSpacing();
    }
}

void ChooserNote::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateTip();
}

void ChooserNote::updateTip()
{
    // A tooltip wraps what it is given as rich text, and shows what looks like markup as
    // written.
    setToolTip(isCut() ? Qt::convertFromPlainText(text(), Qt::WhiteSpaceNormal) : QString());
}
