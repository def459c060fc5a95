#include "Sha256.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    void knownVectors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty")
            << QByteArray() << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << QByteArray("abc")
                             << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        // One byte past a read chunk, so the digest spans two reads.
        QTest::newRow("a million and one 'a'")
            << QByteArray(Sha256::kChunkBytes + 1, 'a') << QString();
        QTest::newRow("three chunks of varied bytes") << [] {
            QByteArray bytes(3 * Sha256::kChunkBytes + 17, Qt::Uninitialized);
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 131) ^ (i >> 9));
            return bytes;
        }() << QString();
    }
    void knownVectors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, digest);
        QTemporaryDir dir;
        const QString path = dir.filePath("file");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const std::optional<QByteArray> fromFile = Sha256::ofFile(path);
        QVERIFY(fromFile);
        QCOMPARE(Sha256::hex(*fromFile), Sha256::hex(Sha256::ofBytes(bytes)));
        if (!digest.isEmpty())
            QCOMPARE(Sha256::hex(*fromFile), digest);
        QCOMPARE(Sha256::hex(*fromFile).size(), 64);
    }

    void onlyReadableRegularFilesHaveADigest()
    {
        QTemporaryDir dir;
        QVERIFY(!Sha256::ofFile(dir.filePath("missing")));
        // A folder, a pipe and a device would read nothing or never end.
        QVERIFY(!Sha256::ofFile(dir.path()));
        QVERIFY(!Sha256::ofFile("/dev/zero"));
        const QString fifo = dir.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!Sha256::ofFile(fifo));
        QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
        QVERIFY(!Sha256::ofFile(dir.filePath("dangling")));

        const QString locked = dir.filePath("locked");
        QFile file(locked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("secret");
        file.close();
        QVERIFY(file.setPermissions({}));
        if (::geteuid() != 0) // the superuser reads it anyway
            QVERIFY(!Sha256::ofFile(locked));
    }

    void manyFilesKeepTheirOrderOnAnyNumberOfThreads()
    {
        QTemporaryDir dir;
        QStringList paths;
        QStringList expected;
        for (int i = 0; i < 40; ++i) {
            const QByteArray bytes = QByteArray::number(i).repeated(i * 997);
            const QString path = dir.filePath(QString::number(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            paths << path;
            expected << Sha256::hex(Sha256::ofBytes(bytes));
        }
        paths.insert(7, dir.filePath("missing"));
        expected.insert(7, QString());
        for (const int threads : {1, 3, 0}) {
            const QList<std::optional<QByteArray>> digests = Sha256::ofFiles(paths, threads);
            QCOMPARE(digests.size(), paths.size());
            for (qsizetype i = 0; i < paths.size(); ++i)
                QCOMPARE(digests[i] ? Sha256::hex(*digests[i]) : QString(), expected[i]);
        }
    }

    void hexDigestShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isDigest");
        const QString good = QString(64, u'a');
        QTest::newRow("lower") << good << true;
        QTest::newRow("upper") << QString(64, u'F') << true;
        QTest::newRow("63 digits") << good.left(63) << false;
        QTest::newRow("65 digits") << good + u'a' << false;
        QTest::newRow("a quote inside") << good.left(63) + u'\'' << false;
        QTest::newRow("g") << good.left(63) + u'g' << false;
    }
    void hexDigestShape()
    {
        QFETCH(QString, text);
        QFETCH(bool, isDigest);
        QCOMPARE(Sha256::isHexDigest(text), isDigest);
    }
};

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_Sha256.moc"
