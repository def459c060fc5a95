#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// Camera, phone and screen files of every kind the app shows, made by the encoders the project
// installs (ffmpeg with x265, x264, ProRes, WebP and TIFF; libheif's heif-enc; libjpeg's cjpeg
// and jpegtran), at the sizes and in the forms real devices write them: 4K60 10-bit HEVC and
// 4K30 with a key frame a second, 1080p60 HEVC, 4K H.264, 4K ProRes (every frame a key frame),
// a turned portrait clip, HEIC of 12 and 48 megapixels with their own thumbnails, AVIF of 12
// megapixels, JPEG baseline
// and progressive of 12 and 200 megapixels, PNG, WebP and TIFF of 8K. The pictures have the
// grain of a sensor, so they cost a decoder what a real one does; the clips are a second long
// (with sound) so a suite on two processors makes them in a moment.
struct RealMediaFile
{
    QString name; // what it stands for
    QString path;
    bool video = false;
    QSize size;           // its pictures as stored
    int quarterTurns = 0; // a clip shown turned (its track says so)
};

// The table's files, made into folder. Each is made once per process (asked for again, the
// same file comes back); one whose encoder is missing or failed is left out and named in
// missing with why. Blocks for as long as the encoders take (a minute or so of processor
// time in all): call it off the GUI thread.
[[nodiscard]] QList<RealMediaFile> realMediaTable(const QString &folder, QStringList *missing);

// A camera clip of the given length (720p30 H.264, with sound unless withSound is false) whose
// only key frame is its first, as a long recording with key frames minutes apart is: a seek
// anywhere into it decodes every frame from its start. MP4 with its index ahead of its data (as
// a phone's is once shared), so a copy cut short still opens. Made into path; empty when made,
// else why not.
[[nodiscard]] QString writeSparseKeyFrameClip(const QString &path, int seconds,
                                              bool withSound = true);

// A slideshow as it is exported: photos frames (640 x 480 H.264, no sound, each a key frame)
// of secondsEach seconds each, so the last one starts secondsEach before the end the file
// states. MP4 with its index ahead of its data. Made into path; empty when made, else why not.
[[nodiscard]] QString writeSlideshowClip(const QString &path, int photos, int secondsEach);

// A clip whose only key frame is its first, at a size and rate a camera or phone records
// (4K60 10-bit HEVC, 1080p60 H.264), of a moving picture with sound: a seek seconds or minutes
// into it decodes every frame from its start, as one into a recording with key frames that far
// apart does. Made once into path (kept, in a bench's kept folder); empty when made, else why
// not. Takes the encoder a minute or two at 4K: for benches, not the suite.
struct LongGroupClip
{
    QSize size;
    int fps = 60;
    int seconds = 0;
    bool hevcTenBit = false; // else 8-bit H.264
};
[[nodiscard]] QString writeLongGroupClip(const QString &path, const LongGroupClip &clip);
