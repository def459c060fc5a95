#include "BackupVideoPlayer.h"
#include "DecodeBudget.h"
#include "DecodeWorkers.h"
#include "DecoderBombs.h"
#include "OutsideDecode.h"
#include "RealMedia.h"
#include "SourceScan.h"
#include "TempHome.h"
#include "TestVideo.h"
#include "VideoPlayback.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// The processes this one started that still run under the decoding program's name.
QList<qint64> decodingChildren()
{
    QList<qint64> found;
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> after = line.mid(close + 2).split(' ');
        // Field 3 is the state (a zombie has ended), field 4 the parent.
        if (line.mid(open + 1, close - open - 1) == "korvane-decode" && after.size() > 1 &&
            after.at(0) != "Z" && after.at(1) == self.toLatin1())
            found.append(pid);
    }
    return found;
}

// The most memory this process has held (its resident high-water mark), in bytes.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Mostly blue, as the last frame of the red, green and blue clip is (its JPEG blurs the hue).
bool isBlue(const QImage &image)
{
    if (image.isNull())
        return false;
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    return centre.blue() > 150 && centre.red() < 100 && centre.green() < 100;
}

// The high-water mark starts again from what is held now.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A 720p clip of six seconds whose only key frame is its first, made once for the program;
// empty when ffmpeg could not make it (why, in failed).
QString sparseClip(const TempHome &home, QString *failed)
{
    static QString made;
    static QString why;
    if (made.isEmpty() && why.isEmpty()) {
        const QString path = home.file(QStringLiteral("sparse-key-frames.mp4"));
        why = writeSparseKeyFrameClip(path, 6);
        if (why.isEmpty())
            made = path;
    }
    *failed = why;
    return made;
}

// A clip made by ffmpeg into the test's home once for the program (by name); empty when it
// could not be made (why, in failed).
QString madeClip(const TempHome &home, const QString &name,
                 const std::function<QString(const QString &)> &make, QString *failed)
{
    static QHash<QString, QString> made;
    static QHash<QString, QString> whyNot;
    if (!made.contains(name) && !whyNot.contains(name)) {
        const QString path = home.file(name);
        const QString why = make(path);
        if (why.isEmpty())
            made.insert(name, path);
        else
            whyNot.insert(name, why);
    }
    *failed = whyNot.value(name);
    return made.value(name);
}

// What a play from startMs handed over, taken as it came: the clock is held at the end, so
// nothing waits for the pace of the video.
struct Played
{
    VideoPlayback::State state;
    QList<qint64> frameTimes;
    QImage lastFrame;
};

Played playThrough(const QString &clip, qint64 startMs,
                   const DecodeWorkers::Settings &settings = DecodeWorkers::standardSettings())
{
    const std::shared_ptr<VideoPlayback> session =
        VideoPlayback::start(clip, 320, startMs, settings);
    Played played;
    const bool drained = QTest::qWaitFor(
        [&] {
            session->setClock(std::numeric_limits<qint64>::max() / 2);
            while (const std::optional<VideoPlayback::Frame> frame =
                       session->frameDue(std::numeric_limits<qint64>::max())) {
                played.frameTimes.append(frame->atMs);
                played.lastFrame = frame->image;
            }
            (void)session->takeSound(std::numeric_limits<qint64>::max());
            return session->drained();
        },
        kTryLimitMs * 4);
    played.state = session->state();
    if (!drained)
        played.state.why = QStringLiteral("the play did not end");
    return played;
}

std::unique_ptr<BackupVideoPlayer> player()
{
    auto made = std::make_unique<BackupVideoPlayer>();
    made->setSize(QSizeF(320, 240));
    return made;
}

} // namespace

// Playing a video in the viewer: the file is decoded by a decoding process of its own, which
// hands back frames already scaled to the view; nothing of it is decoded in the app, so a file
// made to take gigabytes costs the app nothing; Stop and closing end that process.
class TestBackupVideoPlayer : public QObject
{
    Q_OBJECT

    TempHome m_home;
    QString m_whyNoClip;

    // The clips of the tables by name: a Motion-JPEG AVI of red, green and blue at 1 fps; H.264
    // of 6 s with one key frame, without ("silent") and with sound ("sparse"); a slideshow of
    // five photos of 3 s. Empty (why in m_whyNoClip) when one could not be made.
    QString clipNamed(const QString &name)
    {
        if (name == QStringLiteral("avi")) {
            const QString path = m_home.file(QStringLiteral("rgb.avi"));
            m_whyNoClip = writeTestVideo(path, {Qt::red, Qt::green, Qt::blue}, 1, QSize(64, 48))
                              ? QString()
                              : QStringLiteral("the AVI could not be written");
            return m_whyNoClip.isEmpty() ? path : QString();
        }
        if (name == QStringLiteral("sparse"))
            return sparseClip(m_home, &m_whyNoClip);
        if (name == QStringLiteral("silent"))
            return madeClip(
                m_home, QStringLiteral("silent.mp4"),
                [](const QString &path) { return writeSparseKeyFrameClip(path, 6, false); },
                &m_whyNoClip);
        return madeClip(
            m_home, QStringLiteral("slideshow.mp4"),
            [](const QString &path) { return writeSlideshowClip(path, 5, 3); }, &m_whyNoClip);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!DecodeWorkers::installedProgram().isEmpty(),
                 "korvane-decode is not beside the test program");
    }

    // No code of the app decodes a video: no media player, video sink or frame of Qt's own,
    // and no FFmpeg outside the decoding process.
    void theAppHasNoVideoDecoder()
    {
        static const QRegularExpression decoder(
            QStringLiteral("\\b(QMediaPlayer|QVideoSink|QVideoFrame|QVideoWidget|VideoOutput|"
                           "MediaPlayer)\\b|libav(codec|format)/"));
        // Each with why it decodes no video in the app.
        const QMap<QString, QString> allowed{
            {QStringLiteral("media/helper/VideoInput.cpp"), QStringLiteral("the decoding process")},
            {QStringLiteral("media/helper/VideoStill.cpp"), QStringLiteral("the decoding process")},
            {QStringLiteral("media/helper/VideoPlay.cpp"), QStringLiteral("the decoding process")},
            {QStringLiteral("media/helper/VideoScaler.cpp"),
             QStringLiteral("the decoding process")},
            {QStringLiteral("privacy/RecordingPlayer.h"),
             QStringLiteral("sound of a recording only: its player is given no video output")},
            {QStringLiteral("privacy/RecordingPlayer.cpp"),
             QStringLiteral("sound of a recording only: its player is given no video output")},
        };
        const QStringList inApp = sourceLinesMatching(
            {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, decoder,
            allowed.keys());
        QVERIFY2(inApp.isEmpty(), qPrintable(inApp.join(u'\n')));
    }

    // A clip plays to its end: its frames come from a decoding process this one started,
    // scaled to the view, in order (red for the first second, then green).
    void aClipPlaysThroughADecodingProcess()
    {
        const QString clip = m_home.file(QStringLiteral("clip.avi"));
        QVERIFY(writeTestVideo(clip, {Qt::red, Qt::red, Qt::green, Qt::green}, 2, QSize(640, 480)));
        auto shown = player();
        QSignalSpy frames(shown.get(), &BackupVideoPlayer::frameShown);
        shown->setSource(QUrl::fromLocalFile(clip));
        // The process may decode so short a clip and end before a frame is shown, so seeing it
        // once is kept: the wait's condition must not turn false again once it held.
        bool processSeen = false;
        const auto started = [&] {
            processSeen = processSeen || !decodingChildren().isEmpty();
            return processSeen || shown->framesShown() > 0 || shown->failed();
        };
        QTRY_VERIFY_WITH_TIMEOUT(started(), kTryLimitMs);
        QVERIFY2(!shown->failed(), qPrintable(shown->failure()));
        QTRY_VERIFY_WITH_TIMEOUT(shown->ended() || shown->failed(), 60000);
        QVERIFY2(!shown->failed(), qPrintable(shown->failure()));
        QVERIFY(shown->framesShown() >= 2);
        QCOMPARE(shown->duration(), 2000);
        QVERIFY(shown->paused());
        // Its process is gone with the end of the video.
        QTRY_COMPARE_WITH_TIMEOUT(decodingChildren(), QList<qint64>(), kTryLimitMs);
        // Played again from the start.
        const int before = shown->framesShown();
        shown->togglePause();
        QTRY_VERIFY_WITH_TIMEOUT(shown->framesShown() > before, 60000);
    }

    // Stop (the source taken away) and closing (the item gone) end the process at once.
    void stopAndClosingEndTheProcess()
    {
        const QString clip = m_home.file(QStringLiteral("long.avi"));
        QList<QColor> colours;
        for (int i = 0; i < 40; ++i)
            colours.append(i % 2 ? Qt::blue : Qt::yellow);
        QVERIFY(writeTestVideo(clip, colours, 2));
        for (const bool closing : {false, true}) {
            auto shown = player();
            shown->setSource(QUrl::fromLocalFile(clip));
            QTRY_VERIFY_WITH_TIMEOUT(shown->framesShown() > 0, 60000);
            QVERIFY(!decodingChildren().isEmpty());
            if (closing)
                shown.reset();
            else
                shown->setSource(QUrl());
            QTRY_COMPARE_WITH_TIMEOUT(decodingChildren(), QList<qint64>(), kTryLimitMs);
        }
    }

    // Files made to take gigabytes in the app's old player (3.46 GB and 4.03 GB): the app's
    // memory stays where it was, and the process says why the video can't be played.
    void hugeFramesCostTheAppNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::newRow("16000 x 16000 Motion-JPEG MP4")
            << mjpegMp4Declaring(QSize(16000, 16000), QSize(16000, 16000))
            << QStringLiteral("16000 × 16000");
        QTest::newRow("16000 x 16000 PNG movie")
            << pngMovDeclaring(QSize(16000, 16000), QSize(16000, 16000))
            << QStringLiteral("16000 × 16000");
        QTest::newRow("frames alone of 16000 x 16000 in a small MP4")
            << mjpegMp4Declaring(QSize(64, 48), QSize(16000, 16000)) << QString();
        QTest::newRow("frames alone of 16000 x 16000 in a small PNG movie")
            << pngMovDeclaring(QSize(64, 48), QSize(16000, 16000)) << QString();
    }
    void hugeFramesCostTheAppNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        QVERIFY(!bytes.isEmpty());
        const QString path = m_home.write(QStringLiteral("huge.mov"), bytes);
        resetPeakResident();
        const qint64 before = peakResidentBytes();
        QVERIFY(before > 0);
        auto shown = player();
        shown->setSource(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(shown->failed() || shown->ended(), 60000);
        QVERIFY(shown->failed());
        // Nothing plays: the transport offers to play, and nothing is waited for.
        QVERIFY(shown->paused());
        QVERIFY(!shown->waiting());
        QVERIFY2(!shown->failure().isEmpty(), "no reason was given");
        QVERIFY2(shown->failure().contains(said), qPrintable(shown->failure()));
        QCOMPARE(shown->framesShown(), 0);
        const qint64 grown = peakResidentBytes() - before;
        QVERIFY2(grown < qint64(100) * 1024 * 1024,
                 qPrintable(QStringLiteral("the app grew by %1 MB").arg(grown >> 20)));
    }

    // A seek far past the only key frame plays: every frame decoded on the way to where playing
    // starts counts toward what playing may take, so its allowance follows what was decoded
    // (from the key frame to the end), not only what was shown; it had stayed at its base, and
    // a 4K60 clip with key frames ten seconds apart could not be played past its first seconds.
    void aSeekFarPastTheKeyFramePlays_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::newRow("2.0 s past the key frame") << qint64(2000);
        QTest::newRow("3.5 s past the key frame") << qint64(3500);
        QTest::newRow("5.0 s past the key frame") << qint64(5000);
    }
    void aSeekFarPastTheKeyFramePlays()
    {
        QFETCH(qint64, startMs);
        QString why;
        const QString clip = sparseClip(m_home, &why);
        QVERIFY2(!clip.isEmpty(), qPrintable(why));
        const DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
        const Played played = playThrough(clip, startMs, settings);
        const VideoPlayback::State &state = played.state;
        QVERIFY2(state.why.isEmpty(), qPrintable(state.why));
        QVERIFY(!played.frameTimes.isEmpty());
        QVERIFY2(played.frameTimes.first() >= startMs,
                 qPrintable(QString::number(played.frameTimes.first())));
        // What it was last allowed covers every second decoded, from the key frame at 0.
        QVERIFY(state.allowance);
        const DecodeBudget::Allowance decoded = DecodeBudget::forPlayback(
            QSize(1280, 720), double(state.lengthMs) / 1000 - 0.5, settings.limits);
        QVERIFY2(state.allowance->cpuMs >= decoded.cpuMs,
                 qPrintable(QStringLiteral("%1 ms allowed, %2 ms for what was decoded")
                                .arg(state.allowance->cpuMs)
                                .arg(decoded.cpuMs)));
    }

    // A copy cut short (its index says six seconds, its data stops halfway) plays what it has
    // and then says it was cut, rather than reading as played to its end.
    void aClipCutShortSaysSo()
    {
        QString why;
        const QString clip = sparseClip(m_home, &why);
        QVERIFY2(!clip.isEmpty(), qPrintable(why));
        QFile whole(clip);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString path =
            m_home.write(QStringLiteral("cut.mp4"), bytes.first(bytes.size() / 2));
        auto shown = player();
        shown->setSource(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(shown->ended() || shown->failed(), kTryLimitMs * 2);
        QVERIFY2(shown->failed(), "a cut file read as played to its end");
        QVERIFY2(shown->failure().contains(QStringLiteral("cut short")),
                 qPrintable(shown->failure()));
        QVERIFY(shown->framesShown() > 0);
        QVERIFY2(shown->duration() >= 5500, qPrintable(QString::number(shown->duration())));
    }

    // A start at or past the last frame (a click at the right end of the bar starts at the
    // length, inside the last frame's span) shows that frame and ends as played: it had ended
    // with "no frame of it could be decoded" on a video without sound.
    void aStartAtOrPastTheLastFrameShowsIt_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("lastFrameMs");
        QTest::newRow("Motion-JPEG at 1 fps, at its length")
            << "avi" << qint64(3000) << qint64(2000);
        QTest::newRow("Motion-JPEG, inside the last frame")
            << "avi" << qint64(2500) << qint64(2000);
        QTest::newRow("Motion-JPEG, past its length") << "avi" << qint64(8000) << qint64(2000);
        QTest::newRow("H.264 without sound, one key frame, at its length")
            << "silent" << qint64(6000) << qint64(5966);
        QTest::newRow("H.264 with sound, one key frame, at its length")
            << "sparse" << qint64(6000) << qint64(5966);
        QTest::newRow("slideshow of 3 s photos, at its length")
            << "slideshow" << qint64(15000) << qint64(12000);
        QTest::newRow("slideshow, inside the last photo")
            << "slideshow" << qint64(13500) << qint64(12000);
    }
    void aStartAtOrPastTheLastFrameShowsIt()
    {
        QFETCH(QString, clip);
        QFETCH(qint64, startMs);
        QFETCH(qint64, lastFrameMs);
        const QString path = clipNamed(clip);
        QVERIFY2(!path.isEmpty(), qPrintable(m_whyNoClip));
        const Played played = playThrough(path, startMs);
        QVERIFY2(played.state.why.isEmpty(), qPrintable(played.state.why));
        QCOMPARE(played.frameTimes, QList<qint64>{lastFrameMs});
        if (clip == QStringLiteral("avi"))
            QVERIFY2(isBlue(played.lastFrame), "not the last frame");
    }

    // In the player: the start at the bar's end waits with the spinner while it decodes, then
    // shows the last frame and reads as played to its end.
    void theEndOfTheBarShowsTheLastFrame()
    {
        const QString path = clipNamed(QStringLiteral("avi"));
        QVERIFY2(!path.isEmpty(), qPrintable(m_whyNoClip));
        auto shown = player();
        shown->setSource(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(shown->ended() || shown->failed(), kTryLimitMs * 2);
        QVERIFY2(!shown->failed(), qPrintable(shown->failure()));
        const int before = shown->framesShown();
        shown->seek(shown->duration());
        QVERIFY(shown->waiting());
        QTRY_VERIFY_WITH_TIMEOUT(shown->ended() || shown->failed(), kTryLimitMs * 2);
        QVERIFY2(!shown->failed(), qPrintable(shown->failure()));
        QCOMPARE(shown->framesShown(), before + 1);
        QVERIFY(!shown->waiting());
        QCOMPARE(shown->position(), shown->duration());
    }

    // "Cut short" is judged from where the last frame ends (its time and its own length), so a
    // slideshow whose photos last 3 s plays to its end; one whose bytes stop halfway still
    // says it was cut.
    void aSlideshowIsNotCutShort_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole") << false;
        QTest::newRow("cut at half its bytes") << true;
    }
    void aSlideshowIsNotCutShort()
    {
        QFETCH(bool, cut);
        QString path = clipNamed(QStringLiteral("slideshow"));
        QVERIFY2(!path.isEmpty(), qPrintable(m_whyNoClip));
        if (cut) {
            QFile whole(path);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            path = m_home.write(QStringLiteral("slideshow-cut.mp4"), bytes.first(bytes.size() / 2));
        }
        const Played played = playThrough(path, 0);
        QCOMPARE(played.state.lengthMs, qint64(15000));
        QVERIFY(!played.frameTimes.isEmpty());
        if (cut) {
            QVERIFY2(played.state.why.contains(QStringLiteral("cut short")),
                     qPrintable(played.state.why));
        } else {
            QVERIFY2(played.state.why.isEmpty(), qPrintable(played.state.why));
            // (Taken as they come due, frames passed over are not all seen.)
            QCOMPARE(played.frameTimes.last(), qint64(12000));
        }
    }

    // The bar stands at the frame shown: while decoding lags (its process held still here) it
    // waits with the frames rather than running on with the clock. Frames come four a second,
    // so each time the bar takes before the last frame is a frame's.
    void thePositionFollowsTheFramesShown()
    {
        const QString clip = m_home.file(QStringLiteral("quarters.avi"));
        QList<QColor> colours;
        for (int i = 0; i < 16; ++i)
            colours.append(QColor::fromHsv(i * 22, 255, 255));
        // Frames of the view's size, so no more than the second held ahead waits for the view.
        QVERIFY(writeTestVideo(clip, colours, 4, QSize(640, 480)));
        auto shown = player();
        QList<qint64> positions;
        connect(shown.get(), &BackupVideoPlayer::positionChanged, shown.get(),
                [&] { positions.append(shown->position()); });
        shown->setSource(QUrl::fromLocalFile(clip));
        QTRY_VERIFY_WITH_TIMEOUT(shown->framesShown() > 0, kTryLimitMs);
        const QList<qint64> children = decodingChildren();
        QCOMPARE(children.size(), 1);
        ::kill(pid_t(children.first()), SIGSTOP);
        // The clock runs on meanwhile, past the second held ahead of it: every frame that had
        // come is shown, and then the bar waits.
        QTest::qWait(2000);
        const qint64 heldAt = shown->position();
        QTest::qWait(500);
        const qint64 stillAt = shown->position();
        ::kill(pid_t(children.first()), SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(shown->ended() || shown->failed(), kTryLimitMs * 2);
        QVERIFY2(!shown->failed(), qPrintable(shown->failure()));
        QCOMPARE(stillAt, heldAt);
        // Up to the last frame, each a frame's time; through the last frame's own span (to
        // the end at 4 s) the bar goes on with the clock.
        for (const qint64 at : std::as_const(positions))
            QVERIFY2(at % 250 == 0 || (at > 3750 && at <= 4000), qPrintable(QString::number(at)));
        QCOMPARE(shown->position(), 4000);
    }

    // A file ends when its last frame's time has passed, not when that frame appears: a
    // one-picture video and a slideshow show their last picture, the bar moving on through
    // its span, and end at the length they state.
    void theLastFrameLastsUntilTheEnd_data()
    {
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("secondsEach");
        QTest::newRow("one picture of 3 s") << 1 << 3;
        QTest::newRow("four slides of 2 s") << 4 << 2;
    }
    void theLastFrameLastsUntilTheEnd()
    {
        QFETCH(int, photos);
        QFETCH(int, secondsEach);
        const QString path = madeClip(
            m_home, QStringLiteral("show-%1x%2.mp4").arg(photos).arg(secondsEach),
            [&](const QString &made) { return writeSlideshowClip(made, photos, secondsEach); },
            &m_whyNoClip);
        QVERIFY2(!path.isEmpty(), qPrintable(m_whyNoClip));
        const qint64 lengthMs = qint64(photos) * secondsEach * 1000;
        const qint64 lastFrameMs = lengthMs - secondsEach * 1000;
        auto shown = player();
        QList<qint64> positions;
        qint64 positionAtEnd = -1;
        connect(shown.get(), &BackupVideoPlayer::positionChanged, shown.get(),
                [&] { positions.append(shown->position()); });
        connect(shown.get(), &BackupVideoPlayer::stateChanged, shown.get(), [&] {
            if (shown->ended() && positionAtEnd < 0)
                positionAtEnd = shown->position();
        });
        shown->setSource(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(shown->ended() || shown->failed(), kTryLimitMs * 2);
        QVERIFY2(!shown->failed(), qPrintable(shown->failure()));
        QCOMPARE(shown->duration(), lengthMs);
        QCOMPARE(positionAtEnd, lengthMs);
        // The bar went through the last picture's span before the end.
        const bool through = std::any_of(positions.cbegin(), positions.cend(), [&](qint64 at) {
            return at > lastFrameMs && at < lengthMs;
        });
        QStringList seen;
        for (const qint64 at : std::as_const(positions))
            seen.append(QString::number(at));
        QVERIFY2(through, qPrintable(QStringLiteral("positions shown: ") + seen.join(u' ')));
    }

    // A seek to the end of a cut file, or past where its data stops, says it was cut every
    // time, over the last frame it has; it had read "ended" now and then (the end was judged
    // on a state read before the play was over), and "no frame of it could be decoded" where
    // the seek's key frame was in the missing part.
    void everySeekPastTheCutSaysCut_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<qint64>("startMs");
        QTest::newRow("one key frame, at its length") << "sparse" << qint64(-1);
        QTest::newRow("slideshow, at its length") << "slideshow" << qint64(-1);
        QTest::newRow("slideshow, inside the last photo") << "slideshow" << qint64(13500);
        QTest::newRow("slideshow, just past the cut") << "slideshow" << qint64(9500);
    }
    void everySeekPastTheCutSaysCut()
    {
        QFETCH(QString, clip);
        QFETCH(qint64, startMs);
        const QString whole = clipNamed(clip);
        QVERIFY2(!whole.isEmpty(), qPrintable(m_whyNoClip));
        QFile file(whole);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString path =
            m_home.write(QStringLiteral("cut-%1.mp4").arg(clip), bytes.first(bytes.size() / 2));
        auto shown = player();
        shown->setSource(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(shown->ended() || shown->failed(), kTryLimitMs * 2);
        QVERIFY2(shown->failure().contains(QStringLiteral("cut short")),
                 qPrintable(shown->failure()));
        for (int seek = 0; seek < 12; ++seek) {
            const int before = shown->framesShown();
            shown->seek(startMs < 0 ? shown->duration() : startMs);
            QTRY_VERIFY_WITH_TIMEOUT(shown->ended() || shown->failed(), kTryLimitMs * 2);
            QVERIFY2(
                shown->failed() && shown->failure().contains(QStringLiteral("cut short")),
                qPrintable(QStringLiteral("seek %1: %2")
                               .arg(seek)
                               .arg(shown->ended() ? QStringLiteral("ended") : shown->failure())));
            QVERIFY2(shown->framesShown() > before, "no frame shown where the seek went");
        }
    }

    // A seek while paused shows the frame there and stays paused; Play goes on from it.
    void aSeekWhilePausedStaysPaused()
    {
        const QString clip = m_home.file(QStringLiteral("paused.avi"));
        QList<QColor> colours;
        for (int i = 0; i < 16; ++i)
            colours.append(QColor::fromHsv(i * 22, 255, 255));
        QVERIFY(writeTestVideo(clip, colours, 4, QSize(320, 240)));
        auto shown = player();
        shown->setSource(QUrl::fromLocalFile(clip));
        QTRY_VERIFY_WITH_TIMEOUT(shown->framesShown() > 0, kTryLimitMs);
        shown->togglePause();
        QVERIFY(shown->paused());
        const int before = shown->framesShown();
        shown->seek(2000);
        QVERIFY(shown->paused());
        QVERIFY(!shown->waiting());
        QTRY_VERIFY_WITH_TIMEOUT(shown->framesShown() > before, kTryLimitMs);
        QCOMPARE(shown->position(), 2000);
        // Held there: no frame follows while it stays paused.
        QSignalSpy frames(shown.get(), &BackupVideoPlayer::frameShown);
        QTest::qWait(800);
        QCOMPARE(frames.count(), 0);
        QCOMPARE(shown->position(), 2000);
        QVERIFY(shown->paused() && !shown->ended() && !shown->failed());
        shown->togglePause();
        QVERIFY(!shown->paused());
        QTRY_VERIFY_WITH_TIMEOUT(shown->ended() || shown->failed(), kTryLimitMs * 2);
        QVERIFY2(!shown->failed(), qPrintable(shown->failure()));
        QVERIFY(frames.count() >= 2);
        QCOMPARE(shown->position(), 4000);
    }

    // Without the decoding program nothing plays, and it says so.
    void withoutTheProgramNothingPlays()
    {
        DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
        settings.program = m_home.file(QStringLiteral("no-such-program"));
        DecodeWorkers workers(settings);
        OutsideDecode::setWorkers(&workers);
        const QString clip = m_home.file(QStringLiteral("short.avi"));
        QVERIFY(writeTestVideo(clip, {Qt::red}, 2));
        auto shown = player();
        shown->setSource(QUrl::fromLocalFile(clip));
        QTRY_VERIFY_WITH_TIMEOUT(shown->failed(), kTryLimitMs);
        QVERIFY2(shown->failure().contains(QStringLiteral("korvane-decode")),
                 qPrintable(shown->failure()));
        OutsideDecode::setWorkers(nullptr);
    }
};

QTEST_MAIN(TestBackupVideoPlayer)
#include "tst_BackupVideoPlayer.moc"
