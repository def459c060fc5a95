#include "DecodeProtocol.h"

#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

using Request = DecodeProtocol::Request;
using Kind = DecodeProtocol::Kind;

QImage gradient(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 20 % 256, y * 30 % 256, 90, 200));
    return image;
}

QByteArray little32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// A picture answer's header as written: type, layout, two bytes of padding, width, height.
QByteArray pictureHeader(quint8 layout, qint32 width, qint32 height)
{
    return QByteArray(1, '\x01') + char(layout) + QByteArray(2, '\0') + little32(quint32(width)) +
           little32(quint32(height));
}

ImageMeta summary()
{
    ImageMeta meta;
    meta.width = 4032;
    meta.height = 3024;
    meta.dateTaken = QStringLiteral("2024:05:01 10:11:12");
    meta.cameraModel = QStringLiteral("Phone \u202E12");
    meta.exposure = 1.0 / 120;
    meta.latitude = -33.8688;
    meta.longitude = 151.2093;
    return meta;
}

const QList<ImageMeta::Section> kSections{
    {QStringLiteral("Image"), {{QStringLiteral("Format"), QStringLiteral("JPEG")}}},
    {QStringLiteral("XMP"),
     {{QStringLiteral("dc:title"), QString(70000, u'x')}, {QStringLiteral("k:p1"), QString()}}}};

} // namespace

// What the app and its decoding process say to each other: everything written reads back the
// same, and an answer that is not what was asked for is no answer at all.
class TestDecodeProtocol : public QObject
{
    Q_OBJECT

private slots:
    void requestsReadBack_data()
    {
        QTest::addColumn<Request>("request");
        QTest::newRow("a tile") << Request{Kind::Picture, 160, true};
        QTest::newRow("a whole picture") << Request{Kind::Picture, 0, true};
        QTest::newRow("a still") << Request{Kind::Still, 480, true};
        QTest::newRow("a summary only") << Request{Kind::Metadata, 0, false};
        QTest::newRow("a video played from 90 s") << Request{Kind::Play, 640, true, 90000};
    }
    void requestsReadBack()
    {
        QFETCH(Request, request);
        QCOMPARE(DecodeProtocol::decodeRequest(DecodeProtocol::encodeRequest(request)),
                 std::optional<Request>(request));
    }

    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("message");
        const QByteArray tile = DecodeProtocol::encodeRequest({Kind::Picture, 160, true});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << tile.chopped(1);
        QTest::newRow("a byte more") << tile + 'x';
        QTest::newRow("an unknown kind") << QByteArray(1, '\x09') + tile.mid(1);
        QTest::newRow("a negative size") << tile.left(1) + little32(quint32(-5)) + tile.mid(5);
        QTest::newRow("played from before its start") << tile.left(6) + QByteArray(8, '\xFF');
    }
    void malformedRequests()
    {
        QFETCH(QByteArray, message);
        QCOMPARE(DecodeProtocol::decodeRequest(message), std::nullopt);
    }

    // Pictures come back as the pixels were, in one of three layouts of four bytes a pixel;
    // other layouts are converted on the way.
    void picturesReadBack_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("opaque") << gradient(7, 5, QImage::Format_RGB32) << QImage::Format_RGB32;
        QTest::newRow("with alpha")
            << gradient(7, 5, QImage::Format_ARGB32) << QImage::Format_ARGB32;
        QTest::newRow("libheif's layout, opaque")
            << gradient(7, 5, QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGBX8888)
            << QImage::Format_RGB32;
        QTest::newRow("a video frame's layout")
            << gradient(9, 3, QImage::Format_RGB888) << QImage::Format_RGB32;
    }
    void picturesReadBack()
    {
        QFETCH(QImage, image);
        QFETCH(QImage::Format, format);
        const auto answer = DecodeProtocol::decodeAnswer(DecodeProtocol::encodePicture(image),
                                                         {Kind::Picture, 160, true}, 1000);
        QVERIFY(answer);
        QCOMPARE(answer->type, DecodeProtocol::Answer::Type::Picture);
        QCOMPARE(answer->image.format(), format);
        QCOMPARE(answer->image.convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(format).convertToFormat(QImage::Format_ARGB32));
    }

    void refusalsAndMetadataReadBack()
    {
        const auto refusal = DecodeProtocol::decodeAnswer(
            DecodeProtocol::encodeRefusal(QStringLiteral("it is not a regular file"), true),
            {Kind::Still, 160, true}, 1000);
        QVERIFY(refusal);
        QCOMPARE(refusal->why, QStringLiteral("it is not a regular file"));
        QVERIFY(refusal->notAPicture);

        const auto metadata = DecodeProtocol::decodeAnswer(
            DecodeProtocol::encodeMetadata(summary(), kSections), {Kind::Metadata, 0, true}, 1000);
        QVERIFY(metadata);
        QCOMPARE(metadata->meta, summary());
        QCOMPARE(metadata->sections, kSections);
    }

    // What a request may take and took, said before its answer.
    void figuresReadBack()
    {
        const auto allowance =
            DecodeProtocol::decodeAnswer(DecodeProtocol::encodeAllowance(6300, qint64(700) << 20),
                                         {Kind::Still, 160, true}, 1000);
        QVERIFY(allowance);
        QCOMPARE(allowance->type, DecodeProtocol::Answer::Type::Allowance);
        QCOMPARE(allowance->cpuMs, 6300);
        QCOMPARE(allowance->memoryBytes, qint64(700) << 20);
        QVERIFY(!allowance->isFinal());
        const auto spent = DecodeProtocol::decodeAnswer(DecodeProtocol::encodeSpent(12, 34),
                                                        {Kind::Metadata, 0, true}, 1000);
        QVERIFY(spent);
        QCOMPARE(spent->type, DecodeProtocol::Answer::Type::Spent);
        QCOMPARE(spent->cpuMs, 12);
        QCOMPARE(spent->memoryBytes, 34);
    }

    // A played video's facts, frames with their time, sound with its time, and its end.
    void playedVideoReadsBack()
    {
        const Request play{Kind::Play, 160, true, 0};
        const auto info = DecodeProtocol::decodeAnswer(
            DecodeProtocol::encodeVideoInfo(61500, QSize(160, 90), true), play, 1000);
        QVERIFY(info);
        QCOMPARE(info->type, DecodeProtocol::Answer::Type::VideoInfo);
        QCOMPARE(info->atMs, 61500);
        QCOMPARE(info->size, QSize(160, 90));
        QVERIFY(info->hasAudio);

        const QImage frame = gradient(16, 9, QImage::Format_RGB32);
        // Written into the bytes of a larger frame before: the same message.
        QByteArray reused = DecodeProtocol::encodeFrame(0, gradient(40, 30, QImage::Format_RGB32));
        DecodeProtocol::encodeFrameInto(reused, 2040, frame);
        for (const QByteArray &message : {DecodeProtocol::encodeFrame(2040, frame), reused}) {
            const auto shown = DecodeProtocol::decodeAnswer(message, play, 1000);
            QVERIFY(shown);
            QCOMPARE(shown->type, DecodeProtocol::Answer::Type::Frame);
            QCOMPARE(shown->atMs, 2040);
            QCOMPARE(shown->image, frame);
        }

        const QByteArray samples(4 * 480, '\x11');
        const auto sound =
            DecodeProtocol::decodeAnswer(DecodeProtocol::encodeSound(2000, samples), play, 1000);
        QVERIFY(sound);
        QCOMPARE(sound->type, DecodeProtocol::Answer::Type::Sound);
        QCOMPARE(sound->atMs, 2000);
        QCOMPARE(sound->sound, samples);

        const auto end = DecodeProtocol::decodeAnswer(DecodeProtocol::encodeEnd(), play, 1000);
        QVERIFY(end);
        QVERIFY(end->isFinal());
    }

    // Each of these is refused as a whole: the app then ends the process that said it.
    void answersThatAreNone_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Request>("request");
        const Request tile{Kind::Picture, 160, true};
        const QByteArray picture =
            DecodeProtocol::encodePicture(gradient(4, 4, QImage::Format_RGB32));
        const QByteArray metadata = DecodeProtocol::encodeMetadata(summary(), kSections);
        QTest::newRow("nothing") << QByteArray() << tile;
        QTest::newRow("an unknown type") << QByteArray("\x0B", 1) << tile;
        QTest::newRow("a picture cut short") << picture.chopped(1) << tile;
        QTest::newRow("a picture with a byte more") << picture + 'x' << tile;
        QTest::newRow("a picture larger than asked for")
            << DecodeProtocol::encodePicture(gradient(161, 10, QImage::Format_RGB32)) << tile;
        QTest::newRow("a whole picture past the budget")
            << DecodeProtocol::encodePicture(gradient(40, 30, QImage::Format_RGB32))
            << Request{Kind::Picture, 0, true};
        QTest::newRow("an unknown layout") << pictureHeader(9, 1, 1) + QByteArray(4, '\0') << tile;
        QTest::newRow("no width") << pictureHeader(1, 0, 5) << tile;
        QTest::newRow("a negative height") << pictureHeader(1, 5, -5) << tile;
        QTest::newRow("a size whose pixels overflow")
            << pictureHeader(1, 0x7FFFFFFF, 0x7FFFFFFF) << Request{Kind::Picture, 0, true};
        QTest::newRow("a picture for a metadata request")
            << picture << Request{Kind::Metadata, 0, true};
        QTest::newRow("metadata for a picture request") << metadata << tile;
        QTest::newRow("metadata cut short")
            << metadata.chopped(3) << Request{Kind::Metadata, 0, true};
        QTest::newRow("rows past what is left")
            << QByteArray(1, '\x03') + little32(0) + little32(1) + little32(1) + QByteArray("S") +
                   little32(0x7FFFFFFF)
            << Request{Kind::Metadata, 0, true};
        QTest::newRow("a text longer than what is left")
            << QByteArray(1, '\x03') + little32(4) + little32(0x7FFFFFF0) + "abc"
            << Request{Kind::Metadata, 0, true};
        QTest::newRow("a refusal that says it is no picture in a strange way")
            << QByteArray("\x02\x05", 2) + little32(0) << tile;
        const Request play{Kind::Play, 160, true, 0};
        const QByteArray frame =
            DecodeProtocol::encodeFrame(40, gradient(16, 9, QImage::Format_RGB32));
        QTest::newRow("a frame for a picture request") << frame << tile;
        QTest::newRow("a picture for a played video") << picture << play;
        QTest::newRow("a frame larger than asked for")
            << DecodeProtocol::encodeFrame(40, gradient(200, 9, QImage::Format_RGB32)) << play;
        QTest::newRow("the end of a video for a picture request")
            << DecodeProtocol::encodeEnd() << tile;
        QTest::newRow("sound cut inside a sample")
            << DecodeProtocol::encodeSound(0, QByteArray(4 * 10, '\0')).chopped(1) << play;
        QTest::newRow("sound past its bound")
            << DecodeProtocol::encodeSound(0, QByteArray(DecodeProtocol::maxSoundBytes + 4, '\0'))
            << play;
        QTest::newRow("a negative allowance")
            << QByteArray(1, '\x04') + QByteArray(8, '\xFF') + QByteArray(8, '\0') << tile;
        QTest::newRow("facts of a video cut short")
            << DecodeProtocol::encodeVideoInfo(10, QSize(4, 4), false).chopped(1) << play;
    }
    void answersThatAreNone()
    {
        QFETCH(QByteArray, body);
        QFETCH(Request, request);
        QVERIFY(!DecodeProtocol::decodeAnswer(body, request, 1000));
    }

    void lengthsInFront()
    {
        QCOMPARE(DecodeProtocol::messageLength(DecodeProtocol::lengthPrefix(1234)),
                 std::optional<qint64>(1234));
        QCOMPARE(DecodeProtocol::messageLength(little32(0xFFFFFFFF)), std::nullopt);
        QCOMPARE(DecodeProtocol::messageLength(QByteArray("\x01\x02", 2)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestDecodeProtocol)
#include "tst_DecodeProtocol.moc"
