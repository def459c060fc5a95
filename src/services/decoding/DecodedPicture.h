#pragma once

#include <QImage>
#include <QString>

// A picture made from a file for display, or why there is none: the decoder refused the file
// (too large, too much work, damaged), the file is no picture at all, or the decoding process
// gave up (its time or memory ran out, it was stopped). why is a short phrase for "Can't be
// shown: ..." and empty when there is a picture or the request was stopped.
struct DecodedPicture
{
    QImage image;
    QString why;
    // No decoder here knows the bytes as a picture (they may be a video or anything else).
    bool notAPicture = false;
    // Stopped by the one who asked: nothing to show and nothing to say.
    bool stopped = false;

    [[nodiscard]] bool isNull() const { return image.isNull(); }

    [[nodiscard]] static DecodedPicture refused(const QString &why, bool notAPicture = false)
    {
        DecodedPicture picture;
        picture.why = why;
        picture.notAPicture = notAPicture;
        return picture;
    }
};

// The text a screen shows for a picture that could not be made.
[[nodiscard]] inline QString cantBeShownText(const QString &why)
{
    return why.isEmpty() ? QStringLiteral("Can't be shown.")
                         : QStringLiteral("Can't be shown: ") + why + u'.';
}
