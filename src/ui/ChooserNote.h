#pragma once

#include <QLabel>
#include <QStringList>

// The note under the chooser's rows. It may quote a path typed, which has no spaces to break
// at and can be thousands of bytes long, so it breaks a line anywhere it must, shows at most
// kLines lines and, when it says more, cuts out the middle of the rest with "…" (the end of
// the sentence stays) and gives the whole text in its tooltip. Its width is the room the
// dialog gives it: nothing it says makes the dialog wider or taller than those lines.
class ChooserNote : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kLines = 5;

    explicit ChooserNote(QWidget *parent = nullptr);

    // Shows text (plain), or hides the note when there is none.
    void say(const QString &text);
    // The lines it shows at its width.
    [[nodiscard]] QStringList shownLines() const { return linesAt(contentsRect().width()); }
    // Whether part of the text is left out at its width (the tooltip then holds it whole).
    [[nodiscard]] bool isCut() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The text's lines at a width: at most kLines, the last one cut in its middle when the
    // rest does not fit.
    [[nodiscard]] QStringList linesAt(int width) const;
    void updateTip();
};
