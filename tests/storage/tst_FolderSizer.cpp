#include "FolderSizer.h"
#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, qsizetype bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'k'));
}

// What du says for the same tree, in bytes: allocated blocks, hard links once, no crossing.
qint64 duBytes(const QString &path)
{
    qint64 bytes = -1;
    runProcess(QStringLiteral("du"), {QStringLiteral("-sx"), QStringLiteral("-B1"), path},
               [&bytes](const QString &line) {
                   if (bytes < 0)
                       bytes = line.section(u'\t', 0, 0).toLongLong();
               });
    return bytes;
}

} // namespace

class TestFolderSizer : public QObject
{
    Q_OBJECT

private slots:
    void countsLikeDu_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("plain tree") << "plain";
        QTest::newRow("hard links once") << "hardlinks";
        QTest::newRow("symlink loop not followed") << "loop";
        QTest::newRow("unreadable folder") << "unreadable";
        QTest::newRow("name in Hangul") << "hangul";
        QTest::newRow("sparse file") << "sparse";
    }

    void countsLikeDu()
    {
        QFETCH(QString, shape);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("tree"));
        writeFile(root + "/a/one.bin", 40000);
        writeFile(root + "/a/b/two.bin", 9000);
        writeFile(root + "/c/three.bin", 123456);
        if (shape == u"hardlinks") {
            QVERIFY(::link(QFile::encodeName(root + "/c/three.bin").constData(),
                           QFile::encodeName(root + "/a/three-again.bin").constData()) == 0);
        } else if (shape == u"loop") {
            QVERIFY(QFile::link(root, root + "/a/b/up"));
            QVERIFY(QFile::link(root + "/a/b/up", root + "/a/b/up-again"));
        } else if (shape == u"unreadable") {
            writeFile(root + "/locked/secret.bin", 50000);
            QFile::setPermissions(root + "/locked", QFileDevice::Permissions());
        } else if (shape == u"hangul") {
            writeFile(root + QStringLiteral("/사진/여름.jpg"), 70000);
        } else if (shape == u"sparse") {
            QFile sparse(root + "/sparse.img");
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(500 * 1000 * 1000));
        }
        const qint64 ours = FolderSizer::allocatedBytes(root);
        const qint64 du = duBytes(root);
        if (shape == u"unreadable")
            QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        QVERIFY(du > 0);
        QCOMPARE(ours, du);
        if (shape == u"sparse")
            QVERIFY(ours < 1000 * 1000); // what it occupies, not what it claims
    }

    void hardLinkCountedInOneRootOnly()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("x/big.bin"), 200000);
        QDir().mkpath(dir.filePath("y"));
        QVERIFY(::link(QFile::encodeName(dir.filePath("x/big.bin")).constData(),
                       QFile::encodeName(dir.filePath("y/big.bin")).constData()) == 0);
        const QList<qint64> sizes =
            FolderSizer::measure({dir.filePath("x"), dir.filePath("y"), dir.filePath("none")});
        QCOMPARE(sizes.size(), 3);
        // Counted once, in whichever root the walk met it first.
        QVERIFY(std::max(sizes.at(0), sizes.at(1)) >= 200000);
        QVERIFY(std::min(sizes.at(0), sizes.at(1)) < 200000);
        QCOMPARE(sizes.at(2), 0);
    }

    // Roots on different file systems: each is walked on its own, none reads as empty.
    void rootsOnTheirOwnDevices()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/korvane-sizer-XXXXXX"));
        struct stat here = {};
        struct stat there = {};
        if (!elsewhere.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 ||
            ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 ||
            here.st_dev == there.st_dev)
            QSKIP("no second file system to write to here");
        writeFile(dir.filePath("a/one.bin"), 40000);
        writeFile(elsewhere.filePath("b/two.bin"), 90000);
        const QList<qint64> sizes = FolderSizer::measure(
            {dir.filePath("a"), elsewhere.filePath("b"), elsewhere.filePath("b/two.bin")});
        QCOMPARE(sizes.at(0), duBytes(dir.filePath("a")));
        QCOMPARE(sizes.at(1), duBytes(elsewhere.filePath("b")));
        QVERIFY(sizes.at(1) >= 90000);
        QVERIFY(sizes.at(2) >= 90000);
    }

    void cancelledWalkStops()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 50; ++i)
            writeFile(dir.filePath(QStringLiteral("d%1/f").arg(i)), 5000);
        std::atomic<bool> cancel{true};
        // Only the root's own blocks: nothing below it is read once cancelled.
        QVERIFY(FolderSizer::allocatedBytes(dir.path(), &cancel) < 50 * 4096);
    }
};

QTEST_GUILESS_MAIN(TestFolderSizer)
#include "tst_FolderSizer.moc"
