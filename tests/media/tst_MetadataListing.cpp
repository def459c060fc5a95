#include "BackupPhotoDetails.h"
#include "DecodeProtocol.h"
#include "DecodeWorkers.h"
#include "FakeDecoder.h"
#include "OutsideDecode.h"
#include "PictureMetadata.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QtTest>

namespace {

using namespace ScreenQuery;

constexpr int kRows = 100000;

// The metadata of a picture whose XMP holds a hundred thousand properties, as the decoding
// process answers it, with the properties' values a little hostile.
QByteArray manyRowsAnswer()
{
    ImageMeta meta;
    meta.width = 320;
    meta.height = 240;
    ImageMeta::Section xmp{QStringLiteral("XMP"), {}};
    xmp.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        xmp.rows.append({QStringLiteral("k:p%1").arg(i, 6, 10, QChar(u'0')),
                         QStringLiteral("value %1\u202E\nsecond line").arg(i)});
    return answerMessage(DecodeProtocol::encodeMetadata(
        meta,
        {{QStringLiteral("Image"), {{QStringLiteral("Format"), QStringLiteral("PNG")}}}, xmp}));
}

QByteArray refusalAnswer()
{
    return answerMessage(DecodeProtocol::encodeRefusal(QStringLiteral("it is a stand-in"), false));
}

DecodeWorkers::Settings settingsFor(const QString &program)
{
    DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
    settings.program = program;
    return settings;
}

} // namespace

// A listing of a hundred thousand metadata rows: the info sheet lays out only what is in view,
// the backup photo panes a page at a time, and every row can still be reached. Closing a sheet
// ends the read it made.
class TestMetadataListing : public QObject
{
    Q_OBJECT

    TempHome m_home;
    QString m_picture;

private slots:
    void initTestCase()
    {
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        m_picture = m_home.file(QStringLiteral("Pictures/rows.png"));
        QDir().mkpath(m_home.file(QStringLiteral("Pictures")));
        QVERIFY(picture.save(m_picture, "PNG"));
    }

    void cleanup() { OutsideDecode::setWorkers(nullptr); }

    void theSheetListsLazily()
    {
        DecodeWorkers workers(settingsFor(fakeDecoder(m_home, refusalAnswer(), manyRowsAnswer())));
        OutsideDecode::setWorkers(&workers);
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("media/MetadataSheet.qml"), {{"path", m_picture}},
                             QSize(620, 640)));
        auto *info = qobject_cast<PictureMetadata *>(
            findByProperty(harness.rootItem(), "objectName", "pictureMetadata"));
        QVERIFY(info);
        QTRY_VERIFY_WITH_TIMEOUT(info->hasSections(), kTryLimitMs);
        harness.settle(100);
        // File, Image and XMP titles and every row.
        QCOMPARE(info->rows()->rowCount(), kRows + 3 + 1 + info->sections().first().rows.size());
        auto *list = qobject_cast<QQuickItem *>(
            findByProperty(harness.rootItem(), "objectName", "metadataList"));
        QVERIFY(isShown(list));
        QVERIFY2(list->property("contentItem").value<QQuickItem *>()->childItems().size() < 100,
                 "the list laid out rows that are not in view");
        // The last row is there to be reached, cut and marked like the rest.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        harness.settle(100);
        QStringList shown = shownTexts(list);
        QVERIFY2(shown.contains(QStringLiteral("k:p099999")), qPrintable(shown.join(u'|')));
        for (const QString &text : shown)
            QVERIFY2(!text.contains(QChar(0x202E)) && !text.contains(u'\n'), qPrintable(text));
        QVERIFY(!harness.savePng(QStringLiteral("metadata-sheet-100k-rows")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void closingTheSheetStopsItsRead()
    {
        DecodeWorkers workers(settingsFor(silentDecoder(m_home)));
        OutsideDecode::setWorkers(&workers);
        // A picture no tile has shown yet (a failure once seen is not asked again).
        const QString picture = m_home.file(QStringLiteral("Pictures/other.png"));
        QVERIFY(QFile::copy(m_picture, picture));
        {
            ScreenHarness harness;
            QVERIFY(harness.load(QStringLiteral("media/MetadataSheet.qml"), {{"path", picture}},
                                 QSize(620, 640)));
            // Its read and its thumbnail's, each in a process of its own.
            QTRY_COMPARE(workers.processIds().size(), 2);
        }
        QTRY_COMPARE(workers.processIds(), QList<qint64>());
    }

    // The panes lay out every row they are given: they are given a page, and a page more each
    // time the user asks.
    void thePanesListAPageAtATime()
    {
        DecodeWorkers workers(settingsFor(fakeDecoder(m_home, refusalAnswer(), manyRowsAnswer())));
        OutsideDecode::setWorkers(&workers);
        BackupPhotoDetails details;
        details.load(QByteArray("stands in for a photo"), QStringLiteral("IMG_0001.PNG"), 1200);
        QTRY_VERIFY_WITH_TIMEOUT(!details.sections().isEmpty(), kTryLimitMs);
        QVERIFY(details.imageDone());
        QCOMPARE(details.imageFailure(), QStringLiteral("Can't be shown: it is a stand-in."));
        MetadataListModel *rows = details.rows();
        QCOMPARE(rows->rowCount(), BackupPhotoDetails::rowsPage);
        const int total = kRows + 1 + 2; // the rows of XMP, Image and File (name and size)
        QCOMPARE(rows->hiddenCount(), total - (BackupPhotoDetails::rowsPage - 3));
        rows->showMore();
        QCOMPARE(rows->rowCount(), 2 * BackupPhotoDetails::rowsPage);
        while (rows->hiddenCount() > 0)
            rows->showMore();
        QCOMPARE(rows->rowCount(), total + 3);
        QCOMPARE(rows->data(rows->index(rows->rowCount() - 1), int(MetadataListModel::Role::Key))
                     .toString(),
                 QStringLiteral("k:p099999"));
    }
};

QTEST_MAIN(TestMetadataListing)
#include "tst_MetadataListing.moc"
