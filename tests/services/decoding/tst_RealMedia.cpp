#include "DecodeProtocol.h"
#include "DecodeWorkers.h"
#include "OutsideDecode.h"
#include "RealMedia.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The made files, once for the whole program.
struct Table
{
    QTemporaryDir folder;
    QList<RealMediaFile> files;
    QStringList missing;
};

Table &table()
{
    static Table made;
    return made;
}

// The picture's colours are not all one: a decoder that gave up early makes a flat picture.
bool hasDetail(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += std::max(1, image.height() / 16)) {
        for (int x = 0; x < image.width(); x += std::max(1, image.width() / 16)) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

// Real camera, phone and screen files, as devices write them (RealMedia): every one shows its
// still or tile at the sizes the app asks for, through the decoding process, within its
// allowance. Each request has a process of its own, so what it held is its own.
class TestRealMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!DecodeWorkers::installedProgram().isEmpty(),
                 "korvane-decode is not beside the test program");
        Table &made = table();
        made.files = realMediaTable(made.folder.path(), &made.missing);
        // The dependency script installs every encoder: one missing is a fault of the setup.
        QVERIFY2(made.missing.isEmpty(), qPrintable(made.missing.join(u'\n')));
    }

    void everyFileShows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("quarterTurns");
        QTest::addColumn<int>("side");
        for (const RealMediaFile &file : std::as_const(table().files)) {
            for (const int side : {160, 1600}) {
                QTest::addRow("%s at %d", qPrintable(file.name), side)
                    << file.path << file.video << file.size << file.quarterTurns << side;
            }
        }
    }
    void everyFileShows()
    {
        QFETCH(QString, path);
        QFETCH(bool, video);
        QFETCH(QSize, stored);
        QFETCH(int, quarterTurns);
        QFETCH(int, side);
        QString why;
        const int fd = OutsideDecode::openRegular(path, &why);
        QVERIFY2(fd >= 0, qPrintable(why));
        DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
        settings.workers = 1;
        DecodeWorkers workers(settings);
        DecodeProtocol::Request request;
        request.kind = video ? DecodeProtocol::Kind::Still : DecodeProtocol::Kind::Picture;
        request.largestSide = side;
        const DecodeWorkers::Outcome outcome = workers.run(request, fd, nullptr);
        ::close(fd);
        QVERIFY2(outcome.answer, qPrintable(outcome.why));
        QVERIFY2(outcome.answer->type == DecodeProtocol::Answer::Type::Picture,
                 qPrintable(outcome.answer->why));
        const QImage &image = outcome.answer->image;
        // Its longer side is what was asked for, its shape the file's as shown.
        const QSize shown = quarterTurns % 2 ? stored.transposed() : stored;
        const QSize expected = shown.scaled(side, side, Qt::KeepAspectRatio);
        QVERIFY2(std::abs(image.width() - expected.width()) <= 1 &&
                     std::abs(image.height() - expected.height()) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
        QVERIFY(hasDetail(image));
        // What it held is a third of what it may hold, at most (its processor time is the
        // bench's to show: it depends on the machine's load).
        QVERIFY(outcome.allowance && outcome.spent);
        QVERIFY2(outcome.spent->memoryBytes * 3 <= outcome.allowance->memoryBytes,
                 qPrintable(QStringLiteral("%1 MB of %2 MB")
                                .arg(outcome.spent->memoryBytes >> 20)
                                .arg(outcome.allowance->memoryBytes >> 20)));
    }
};

QTEST_GUILESS_MAIN(TestRealMedia)
#include "tst_RealMedia.moc"
