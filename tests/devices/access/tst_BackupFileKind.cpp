#include "BackupCrypto.h"

#include <QtTest>

// Which bytes make an image and which extension they call for.
class TestBackupFileKind : public QObject
{
    Q_OBJECT

    static QByteArray iso(const char brand[4])
    {
        return QByteArray("\x00\x00\x00\x18", 4) + "ftyp" + QByteArray(brand, 4) +
               QByteArray(4, '\0');
    }

private slots:
    void sniff_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("extension"); // empty: none

        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
        QTest::newRow("PNG, 11 bytes") << png.left(11) << false << "";
        QTest::newRow("PNG, 12 bytes") << png.left(12) << true << "png";
        QTest::newRow("JPEG FF D8 FF E0")
            << QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(12, 'j') << true << "jpg";
        QTest::newRow("FF D8 00: extension only")
            << QByteArray("\xFF\xD8\x00", 3) + QByteArray(13, 'j') << false << "jpg";
        QTest::newRow("BMP") << QByteArray("BM") + QByteArray(14, '\0') << true << "bmp";
        QTest::newRow("GIF") << QByteArray("GIF89a") + QByteArray(10, '\0') << true << "gif";
        QTest::newRow("WebP") << QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16) << true << "webp";
        QTest::newRow("RIFF sound")
            << QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16) << false << "";
        QTest::newRow("brand HEIC in capitals") << iso("HEIC") << true << "heic";
        QTest::newRow("brand heix") << iso("heix") << true << "heic";
        QTest::newRow("brand heif") << iso("heif") << true << "heic";
        QTest::newRow("brand mif1") << iso("mif1") << true << "heic";
        QTest::newRow("brand avif") << iso("avif") << true << "avif";
        QTest::newRow("brand hevc: image, but mp4") << iso("hevc") << true << "mp4";
        QTest::newRow("brand qt") << iso("qt  ") << false << "mov";
        QTest::newRow("brand isom") << iso("isom") << false << "mp4";
        QTest::newRow("brand not ASCII") << iso("\xE9"
                                                "abc")
                                         << false << "mp4";
        QTest::newRow("ID3") << QByteArray("ID3\x04\x00\x00\x00\x00\x00\x21TIT2\x00\x00", 16)
                             << false << "mp3";
        QTest::newRow("PDF") << QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n\n", 16) << false << "pdf";
        QTest::newRow("BM followed by ftyp: order 1 wins")
            << QByteArray("BM\x00\x00", 4) + "ftypheic" + QByteArray(4, '\0') << true << "bmp";
        QTest::newRow("G not GIF, with ftyp")
            << QByteArray("GX\x00\x00", 4) + "ftypqt  " + QByteArray(4, '\0') << false << "mov";
        QTest::newRow("plain text") << QByteArray("hello, world, again") << false << "";
        QTest::newRow("signature after byte 15")
            << QByteArray(16, '\0') + QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16)
            << false << "";
        QTest::newRow("ftyp not at offset 4")
            << QByteArray(12, 'z') + QByteArray("ftypheic") << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
    }

    void sniff()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, image);
        QFETCH(QString, extension);
        QCOMPARE(BackupCrypto::isImage(head), image);
        QCOMPARE(BackupCrypto::fileExtension(head).value_or(QString()), extension);
    }
};

QTEST_GUILESS_MAIN(TestBackupFileKind)
#include "tst_BackupFileKind.moc"
