#pragma once

#include <QImage>
#include <QSize>

struct AVFrame;
struct SwsContext;

// Decoded frames as pictures of a bounded size: each frame is converted and scaled in one step
// (never first made whole in RGB), its pixel aspect and the track's turn applied, so that its
// longer side as shown is at most largestSide (0: as large as it is). Keeps its conversion for
// frames of the same layout.
class VideoScaler
{
public:
    VideoScaler(int largestSide, int quarterTurns);
    ~VideoScaler();
    VideoScaler(const VideoScaler &) = delete;
    VideoScaler &operator=(const VideoScaler &) = delete;

    // The frame as shown; a null image when it can't be converted. The picture's pixels are
    // reused for the next frame once the picture returned is let go.
    [[nodiscard]] QImage picture(const AVFrame *frame);

    // The size a frame of size (with the pixel aspect num:den) is shown at before the turn.
    [[nodiscard]] static QSize shownSize(QSize size, int aspectNum, int aspectDen, int largestSide);

private:
    // The picture turned by the track's quarter turns.
    [[nodiscard]] QImage turned(const QImage &image);

    int m_largestSide;
    int m_quarterTurns;
    SwsContext *m_context = nullptr;
    QImage m_picture;
    QImage m_turned;
};
