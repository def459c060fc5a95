#include "Awaited.h"
#include "DecodeCancel.h"
#include "DecodeWorkers.h"
#include "DecoderBombs.h"
#include "FakeDecoder.h"
#include "OutsideDecode.h"
#include "TempHome.h"
#include "TestVideo.h"
#include "TreeSnapshot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QtConcurrent>
#include <QtTest>

#include <csignal>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The limits a process shows for itself, by name ("Max file size" -> its soft limit).
QMap<QString, QString> limitsOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/limits").arg(pid));
    QMap<QString, QString> limits;
    if (!file.open(QIODevice::ReadOnly))
        return limits;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.size() < 46 || line.startsWith("Limit"))
            continue;
        const QString name = QString::fromLatin1(line.left(26)).trimmed();
        limits.insert(name, QString::fromLatin1(line.mid(26, 21)).trimmed());
    }
    return limits;
}

bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

DecodeWorkers::Settings settingsWith(const DecodeBudget::Limits &limits, int workers = 2)
{
    DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
    settings.limits = limits;
    settings.workers = workers;
    return settings;
}

// Limits under which XMP of 100,000 properties is read for minutes.
DecodeBudget::Limits slowLimits()
{
    DecodeBudget::Limits slow;
    slow.metadataMs = slow.maxMs = 600000;
    return slow;
}

// A read of minutes (under slowLimits) under way: its process has started on it.
struct SlowRead
{
    std::shared_ptr<DecodeCancel> cancel = std::make_shared<DecodeCancel>();
    QFuture<OutsideDecode::Metadata> running;
};

std::optional<SlowRead> startSlowRead(const DecodeWorkers &workers, const QString &path)
{
    SlowRead read;
    read.running = QtConcurrent::run(
        [path, cancel = read.cancel] { return OutsideDecode::metadata(path, true, cancel); });
    if (!QTest::qWaitFor([&workers] { return !workers.processIds().isEmpty(); }, kTryLimitMs))
        return std::nullopt;
    return read;
}

} // namespace

// The decoding process as the app uses it: the limits it runs under, what happens to a request
// past them, cancelling, and answers that are not to be believed.
class TestDecodeWorkers : public QObject
{
    Q_OBJECT

    TempHome m_home;

private slots:
    void initTestCase()
    {
        QVERIFY2(!DecodeWorkers::installedProgram().isEmpty(),
                 "korvane-decode is not beside the test program");
    }

    void cleanup() { OutsideDecode::setWorkers(nullptr); }

    // Hard limits are in force before a byte is read: no file written, no core dump, a bound
    // on the address space and on processor time; the process leads a group of its own.
    void processRunsUnderItsLimits()
    {
        DecodeWorkers workers(DecodeWorkers::standardSettings());
        OutsideDecode::setWorkers(&workers);
        const QString path =
            m_home.write(QStringLiteral("small.png"), encoded(filled(64, 48, Qt::darkCyan), "png"));
        QCOMPARE(OutsideDecode::picture(path, 32).image.size(), QSize(32, 24));
        const QList<qint64> ids = workers.processIds();
        QCOMPARE(ids.size(), 1);
        const QMap<QString, QString> limits = limitsOf(ids.first());
        QCOMPARE(limits.value(QStringLiteral("Max file size")), QStringLiteral("0"));
        QCOMPARE(limits.value(QStringLiteral("Max core file size")), QStringLiteral("0"));
        QVERIFY(limits.value(QStringLiteral("Max address space")) != QStringLiteral("unlimited"));
        QVERIFY(limits.value(QStringLiteral("Max cpu time")) != QStringLiteral("unlimited"));
        QCOMPARE(qint64(::getpgid(pid_t(ids.first()))), ids.first());
    }

    // Idle processes ended meanwhile (the system's memory killer, a quit of the app's other
    // children), gone or still going: the next request is answered by a process that lives,
    // however many of the idle ones were ended.
    void idleProcessesEndedMeanwhileAreNotAnAnswer_data()
    {
        QTest::addColumn<bool>("waitUntilGone");
        QTest::newRow("ended and gone") << true;
        QTest::newRow("ended just now") << false;
    }
    void idleProcessesEndedMeanwhileAreNotAnAnswer()
    {
        QFETCH(bool, waitUntilGone);
        DecodeWorkers workers(settingsWith(DecodeBudget::Limits{}, 3));
        OutsideDecode::setWorkers(&workers);
        const QString path =
            m_home.write(QStringLiteral("idle.png"), encoded(filled(64, 48, Qt::darkCyan), "png"));
        // Three at once, so that three processes wait idle after.
        QList<QFuture<DecodedPicture>> first;
        for (int i = 0; i < 3; ++i)
            first << QtConcurrent::run([path] { return OutsideDecode::picture(path, 32); });
        for (QFuture<DecodedPicture> &f : first)
            QCOMPARE(awaited(f).image.size(), QSize(32, 24));
        const QList<qint64> idle = workers.processIds();
        QVERIFY(!idle.isEmpty());
        for (const qint64 pid : idle)
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        if (waitUntilGone) {
            // Ended: a zombie until its owner reaps it.
            QVERIFY(QTest::qWaitFor(
                [&idle] {
                    return std::all_of(idle.cbegin(), idle.cend(), [](qint64 pid) {
                        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
                    });
                },
                kTryLimitMs));
        }
        const DecodedPicture after = OutsideDecode::picture(path, 32);
        QVERIFY2(after.why.isEmpty(), qPrintable(after.why));
        QCOMPARE(after.image.size(), QSize(32, 24));
    }

    // Decoding writes nothing anywhere: not beside the file, not in the home, not in the
    // app's private folder (a video's bytes no longer go to a copy on disk).
    void decodingWritesNoFile()
    {
        DecodeWorkers workers(DecodeWorkers::standardSettings());
        OutsideDecode::setWorkers(&workers);
        const QString clip = m_home.file(QStringLiteral("Movies/clip.mp4"));
        QVERIFY(writeTestMp4(clip, {Qt::red, Qt::green, Qt::blue}, 2));
        const QString picture = m_home.write(QStringLiteral("Pictures/p.jpg"),
                                             encoded(filled(300, 200, Qt::red), "jpg"));
        QFile clipFile(clip);
        QVERIFY(clipFile.open(QIODevice::ReadOnly));
        const QByteArray clipBytes = clipFile.readAll();
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const auto before = treeState(m_home.path());
        const auto runtimeBefore = treeState(runtime);
        QVERIFY(!OutsideDecode::still(clip, 64).isNull());
        QVERIFY(!OutsideDecode::picture(picture, 64).isNull());
        QVERIFY(!OutsideDecode::pictureOrStill(clipBytes, 64).isNull());
        QVERIFY(OutsideDecode::metadata(picture, true).why.isEmpty());
        QCOMPARE(treeDifferences(before, treeState(m_home.path())), QStringList());
        QCOMPARE(treeDifferences(runtimeBefore, treeState(runtime)), QStringList());
    }

    // A file past its request's limits is refused with why, only the process busy on it ends
    // (the app goes on), and the next picture decodes in a fresh one. The HEIC's boxes say
    // 400 x 400 over a coded picture of 8000 x 7990: its allowance is a small picture's.
    void aRequestPastItsLimitsEndsOnlyItsProcess()
    {
        const QByteArray bytes = lyingHeic(QSize(400, 400));
        if (bytes.isEmpty())
            QSKIP("no such picture in this build");
        DecodeWorkers workers(settingsWith(DecodeBudget::Limits(), 1));
        OutsideDecode::setWorkers(&workers);
        const QString path = m_home.write(QStringLiteral("bomb.img"), bytes);
        const DecodedPicture refused = OutsideDecode::picture(path, 160);
        QVERIFY(refused.isNull());
        QVERIFY(!refused.stopped);
        QVERIFY2(!refused.why.isEmpty(), "no reason was given");
        const QString small =
            m_home.write(QStringLiteral("small.jpg"), encoded(filled(64, 48, Qt::darkCyan), "jpg"));
        const DecodedPicture next = OutsideDecode::picture(small, 160);
        QVERIFY2(next.why.isEmpty(), qPrintable(next.why));
        QCOMPARE(next.image.size(), QSize(64, 48));
        QCOMPARE(workers.processIds().size(), 1);
        QCOMPARE(workers.startedCount(), 2);
    }

    // A request that ends its process says which limit it passed, with the figure: the
    // processor time its picture may take, or the memory. The HEIC holds a coded picture of
    // 8000 x 7990 (9 to 13 s and over 500 MB to decode) and says it is smaller: saying
    // 400 x 400 under ample time, it runs out of memory; saying 4000 x 4000 (memory enough)
    // under a bound of a second, out of time.
    void deathsSayWhichLimitWasPassed_data()
    {
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<int>("baseMs");
        QTest::addColumn<int>("maxMs");
        QTest::addColumn<QString>("said");
        QTest::newRow("time") << QSize(4000, 4000) << 500 << 1000
                              << QStringLiteral("decoding it took longer than the 1.0 s of "
                                                "processor time it may take");
        QTest::newRow("memory") << QSize(400, 400) << 600000 << 600000
                                << QStringLiteral("decoding it needed more than the ");
    }
    void deathsSayWhichLimitWasPassed()
    {
        QFETCH(QSize, declared);
        QFETCH(int, baseMs);
        QFETCH(int, maxMs);
        QFETCH(QString, said);
        const QByteArray bytes = lyingHeic(declared);
        if (bytes.isEmpty())
            QSKIP("no such picture in this build");
        DecodeBudget::Limits limits;
        limits.baseMs = baseMs;
        limits.maxMs = maxMs;
        limits.metadataMs = std::min(limits.metadataMs, maxMs);
        DecodeWorkers workers(settingsWith(limits, 1));
        OutsideDecode::setWorkers(&workers);
        const DecodedPicture refused =
            OutsideDecode::picture(m_home.write(QStringLiteral("lie.heic"), bytes), 160);
        QVERIFY(refused.isNull());
        QVERIFY2(refused.why.startsWith(said), qPrintable(refused.why));
        // Saying 400 x 400, it may take what such a picture needs and the libraries' room, not
        // a video decoder's: the room beyond its allowance is what it decodes its lie into.
        static const QRegularExpression megabytes(QStringLiteral("the (\\d+) MB of memory"));
        if (const QRegularExpressionMatch found = megabytes.match(refused.why); found.hasMatch())
            QVERIFY2(found.captured(1).toInt() <= 160, qPrintable(refused.why));
    }

    // What a file declares is refused before it is decoded, and said: a picture as a backup
    // photo is never handed to the video decoder once the picture decoder has refused it; a
    // video's frames are held to a pixel budget, whether its container or only its frames
    // declare the size.
    void declaredSizesAreRefusedWithWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("said");
        QTest::newRow("16000 x 16000 PNG as a backup photo")
            << pngDeclaring(QSize(16000, 16000)) << false
            << QStringLiteral("at 16000 × 16000 pixels it is larger than");
        QTest::newRow("16000 x 16000 MJPEG video")
            << mjpegMp4Declaring(QSize(16000, 16000), QSize(16000, 16000)) << true
            << QStringLiteral("its frames of 16000 × 16000 pixels");
        QTest::newRow("MJPEG video whose frames alone are 16000 x 16000")
            << mjpegMp4Declaring(QSize(64, 48), QSize(16000, 16000)) << true << QString();
    }
    void declaredSizesAreRefusedWithWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, video);
        QFETCH(QString, said);
        QVERIFY(!bytes.isEmpty());
        DecodeWorkers workers(DecodeWorkers::standardSettings());
        OutsideDecode::setWorkers(&workers);
        const DecodedPicture refused =
            video ? OutsideDecode::still(m_home.write(QStringLiteral("big.mp4"), bytes), 160)
                  : OutsideDecode::pictureOrStill(bytes, 220);
        QVERIFY(refused.isNull());
        QVERIFY2(!refused.why.isEmpty(), "no reason was given");
        QVERIFY2(refused.why.contains(said), qPrintable(refused.why));
        // Refused from what it declared: the process lives on for the next request.
        QVERIFY(!OutsideDecode::picture(encoded(filled(8, 8, Qt::red), "png"), 8).isNull());
        QCOMPARE(workers.startedCount(), 1);
    }

    // A cancel ends the request at once, and the process busy on it; one cancelled before it
    // was sent starts nothing.
    void cancelEndsTheRequest()
    {
        DecodeWorkers workers(settingsWith(slowLimits(), 1));
        OutsideDecode::setWorkers(&workers);
        const QString path = m_home.write(QStringLiteral("rows.png"), pngWithXmpProperties(100000));
        const std::optional<SlowRead> read = startSlowRead(workers, path);
        QVERIFY(read);
        const qint64 pid = workers.processIds().first();
        read->cancel->cancel();
        const OutsideDecode::Metadata stopped = read->running.result();
        QVERIFY(stopped.stopped);
        QVERIFY(stopped.sections.isEmpty());
        QVERIFY(!processExists(pid));
        QCOMPARE(workers.processIds(), QList<qint64>());

        const auto early = std::make_shared<DecodeCancel>();
        early->cancel();
        QVERIFY(OutsideDecode::picture(path, 160, early).stopped);
        QCOMPARE(workers.startedCount(), 1);
    }

    // XMP of 100,000 properties: one process reads it until its allowance runs out (or it is
    // stopped), while another picture's metadata is read at once by another process: nothing
    // process-wide makes it wait. Then it is refused with why, and its file is still listed.
    void manyPropertiesHoldOnlyTheirOwnProcess()
    {
        DecodeWorkers workers(settingsWith(slowLimits(), 2));
        OutsideDecode::setWorkers(&workers);
        const QString bomb = m_home.write(QStringLiteral("rows.png"), pngWithXmpProperties(100000));
        const QString plain =
            m_home.write(QStringLiteral("plain.png"), encoded(filled(40, 30, Qt::darkCyan), "png"));
        const std::optional<SlowRead> reading = startSlowRead(workers, bomb);
        QVERIFY(reading);
        const OutsideDecode::Metadata other = OutsideDecode::metadata(plain, true);
        QVERIFY2(other.why.isEmpty(), qPrintable(other.why));
        QCOMPARE(other.meta.width, std::optional<qint64>(40));
        QVERIFY(!reading->running.isFinished());
        reading->cancel->cancel();
        QVERIFY(reading->running.result().stopped);

        // Under the standard allowance it is refused, with its file's own section kept.
        DecodeWorkers standard(DecodeWorkers::standardSettings());
        OutsideDecode::setWorkers(&standard);
        const OutsideDecode::Metadata refused = OutsideDecode::metadata(bomb, true);
        QVERIFY2(
            refused.why.startsWith(QStringLiteral("reading its metadata took longer than the")),
            qPrintable(refused.why));
        QCOMPARE(refused.sections.size(), 1);
        QCOMPARE(refused.sections.first().section, QStringLiteral("File"));
        QVERIFY(OutsideDecode::metadata(plain, true).why.isEmpty());
    }

    // An answer is believed only when it is what was asked for: a process that says anything
    // else is ended and not asked again.
    void answersThatAreNotBelieved_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QByteArray tooLong("\xFF\xFF\xFF\x7F", 4);
        QTest::newRow("a length past every bound") << tooLong;
        QTest::newRow("a picture larger than asked for")
            << answerMessage(DecodeProtocol::encodePicture(filled(200, 200, Qt::red)));
        QTest::newRow("pixels fewer than it says")
            << answerMessage(DecodeProtocol::encodePicture(filled(100, 100, Qt::red)).chopped(7));
        // (An empty answer stands for a program that ends without a word.)
        QTest::newRow("nothing at all") << QByteArray();
    }
    void answersThatAreNotBelieved()
    {
        QFETCH(QByteArray, answer);
        TempHome home;
        DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
        settings.program =
            answer.isEmpty() ? QStringLiteral("/bin/true") : fakeDecoder(home, answer, answer);
        DecodeWorkers workers(settings);
        OutsideDecode::setWorkers(&workers);
        const QString path =
            home.write(QStringLiteral("p.png"), encoded(filled(8, 8, Qt::red), "png"));
        const DecodedPicture picture = OutsideDecode::picture(path, 160);
        QVERIFY(picture.isNull());
        QVERIFY(!picture.why.isEmpty());
        QCOMPARE(workers.processIds(), QList<qint64>());
    }

    // Without the program nothing is decoded, and the log names the helper and where it is, or
    // where it was looked for when none was found.
    void withoutTheProgramNothingIsDecoded_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("a program that is not there") << true;
        QTest::newRow("none found where it is looked for") << false;
    }
    void withoutTheProgramNothingIsDecoded()
    {
        QFETCH(bool, installed);
        DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
        settings.program = installed ? m_home.file(QStringLiteral("no-such-program")) : QString();
        const QString logged =
            QStringLiteral("could not start the decoding helper korvane-decode (") +
            (installed ? settings.program
                       : QStringLiteral("not found at ") +
                             settings.lookedIn.join(QStringLiteral(" or "))) +
            QStringLiteral("): ");
        QVERIFY(settings.lookedIn.size() == 2);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u'^' + QRegularExpression::escape(logged)));
        DecodeWorkers workers(settings);
        OutsideDecode::setWorkers(&workers);
        const QString path =
            m_home.write(QStringLiteral("p.png"), encoded(filled(8, 8, Qt::red), "png"));
        const DecodedPicture picture = OutsideDecode::picture(path, 160);
        QVERIFY(picture.isNull());
        QVERIFY(picture.why.contains(QStringLiteral("korvane-decode")));
    }

    // Only a regular file is handed on: a pipe is refused by the app, before any process.
    void onlyRegularFilesAreHandedOn()
    {
        DecodeWorkers workers(DecodeWorkers::standardSettings());
        OutsideDecode::setWorkers(&workers);
        const QString fifo = m_home.file(QStringLiteral("pipe.jpg"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(OutsideDecode::picture(fifo, 160).why, QStringLiteral("it is not a regular file"));
        QCOMPARE(OutsideDecode::metadata(fifo, false).why,
                 QStringLiteral("it is not a regular file"));
        QCOMPARE(workers.startedCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDecodeWorkers)
#include "tst_DecodeWorkers.moc"
