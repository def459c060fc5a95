#include "DescriptorWalk.h"
#include "MountInfo.h"
#include "NativePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What tools that delete or mirror stand on: paths decided by what they are, the mount table,
// and names kept as bytes.
class TestDescriptorWalk : public QObject
{
    Q_OBJECT

private slots:
    void pathForms_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("tidy");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("canonicalForm");
        QTest::newRow("root") << "/"
                              << "/"
                              << "/"
                              << "" << true;
        QTest::newRow("top level") << "/a"
                                   << "/a"
                                   << "/"
                                   << "a" << true;
        QTest::newRow("doubled and trailing slashes") << "//a//b/"
                                                      << "/a/b"
                                                      << "/a"
                                                      << "b" << false;
        QTest::newRow("dot components") << "/a/./b/."
                                        << "/a/b"
                                        << "/a"
                                        << "b" << false;
        QTest::newRow("dot-dot kept") << "/a/../b"
                                      << "/a/../b"
                                      << "/a/.."
                                      << "b" << false;
        QTest::newRow("ends in dot-dot") << "/a/b/.."
                                         << "/a/b/.."
                                         << "/a/b"
                                         << ".." << false;
        QTest::newRow("a name with dots") << "/a/..b"
                                          << "/a/..b"
                                          << "/a"
                                          << "..b" << true;
    }
    void pathForms()
    {
        QFETCH(QString, path);
        QFETCH(QString, tidy);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, canonicalForm);
        const std::string p = path.toStdString();
        QCOMPARE(QString::fromStdString(DescriptorWalk::tidyPath(p)), tidy);
        const auto [f, n] = DescriptorWalk::splitLast(p);
        QCOMPARE(QString::fromStdString(f), folder);
        QCOMPARE(QString::fromStdString(n), name);
        QCOMPARE(DescriptorWalk::hasCanonicalForm(p), canonicalForm);
    }

    void insideIsByComponent()
    {
        QVERIFY(DescriptorWalk::isSameOrInside("/home/me", "/home/me"));
        QVERIFY(DescriptorWalk::isSameOrInside("/home/me/x", "/home/me"));
        QVERIFY(!DescriptorWalk::isSameOrInside("/home/me2", "/home/me"));
        QVERIFY(DescriptorWalk::isSameOrInside("/anything", "/"));
        QVERIFY(!DescriptorWalk::isSameOrInside("/home", "/home/me"));
    }

    // A path names the item itself: its folders' links resolved, a final link kept as the
    // link; a folder opened along it refuses a link that appeared on the way.
    void linksOnTheWay()
    {
        QTemporaryDir dir;
        const std::string base =
            *DescriptorWalk::canonicalPath(QFile::encodeName(dir.path()).toStdString());
        QVERIFY(::mkdir((base + "/real").c_str(), 0755) == 0);
        QVERIFY(::mkdir((base + "/real/inner").c_str(), 0755) == 0);
        QVERIFY(::symlink((base + "/real").c_str(), (base + "/via").c_str()) == 0);
        QCOMPARE(DescriptorWalk::canonicalItemPath(base + "/via/inner").value_or("-"),
                 base + "/real/inner");
        QCOMPARE(DescriptorWalk::canonicalItemPath(base + "/via").value_or("-"), base + "/via");
        QCOMPARE(DescriptorWalk::canonicalItemPath(base + "/via/.").value_or("-"), base + "/real");
        QCOMPARE(DescriptorWalk::canonicalItemPath(base + "/via/").value_or("-"), base + "/real");
        QCOMPARE(DescriptorWalk::canonicalItemPath(base + "/via/inner/..").value_or("-"),
                 base + "/real");
        QVERIFY(!DescriptorWalk::canonicalItemPath(base + "/missing/x"));
        QVERIFY(!DescriptorWalk::canonicalItemPath("relative/x"));

        int error = 0;
        const auto open = DescriptorWalk::openFolderNoLinks(base + "/real/inner", &error);
        QVERIFY(open.valid());
        QCOMPARE(DescriptorWalk::pathOfDescriptor(open.get()).value_or("-"), base + "/real/inner");
        QVERIFY(!DescriptorWalk::openFolderNoLinks(base + "/via/inner", &error).valid());
        QVERIFY(error == ENOTDIR || error == ELOOP);
        QVERIFY(!DescriptorWalk::openFolderNoLinks(base + "/real/../real", &error).valid());
        QCOMPARE(error, EINVAL);

        // A folder opened for reading only while it is still the item that was looked at.
        const auto parent = DescriptorWalk::openFolderNoLinks(base + "/real", &error);
        const auto inner = DescriptorWalk::statEntry(parent.get(), "inner", &error);
        QVERIFY(inner && inner->isFolder());
        QVERIFY(::rename((base + "/real/inner").c_str(), (base + "/moved").c_str()) == 0);
        QVERIFY(::mkdir((base + "/real/inner").c_str(), 0755) == 0);
        QVERIFY(!DescriptorWalk::openCheckedFolder(parent.get(), "inner", *inner, &error).valid());
        QCOMPARE(error, ESTALE);
    }

    void mountTable_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("mountPoints");
        QTest::newRow("with optional fields")
            << QByteArray("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                          "40 22 0:50 / /media/me/STICK rw shared:5 master:1 - vfat /dev/sdb1 "
                          "rw\n")
            << QStringList{"/", "/media/me/STICK"};
        QTest::newRow("escaped blank, tab, newline and backslash")
            << QByteArray("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "41 22 0:51 / /home/me/My\\040Disk\\011\\012\\134x rw - tmpfs none rw\n")
            << QStringList{"/", "/home/me/My Disk\t\n\\x"};
        QTest::newRow("malformed lines skipped")
            << QByteArray("garbage\n22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "23 22 0:3 / relative rw - proc proc rw\n"
                          "24 22 0:4 / /no-separator rw shared:1 ext4 x rw\n")
            << QStringList{"/"};
    }
    void mountTable()
    {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, mountPoints);
        QStringList found;
        for (const std::string &point :
             MountInfo::mountPoints(MountInfo::parse(table.toStdString())))
            found.append(QString::fromStdString(point));
        QCOMPARE(found, mountPoints);
    }

    // A table that can't be trusted is no table: never read as "nothing is mounted".
    void untrustedMountTables()
    {
        QTemporaryDir dir;
        const std::string base = QFile::encodeName(dir.path()).toStdString();
        QVERIFY(::mkfifo((base + "/pipe").c_str(), 0600) == 0);
        QVERIFY(!MountInfo::read(base + "/pipe"));
        QVERIFY(!MountInfo::read(base + "/missing"));
        QFile empty(dir.filePath("empty"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(!MountInfo::read(base + "/empty"));
        const auto system = MountInfo::read();
        QVERIFY(system && !system->empty());
    }

    void namesAsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("/a/b.txt") << "/a/b.txt";
        QTest::newRow("UTF-8") << QByteArray("/a/\xc3\xa9t\xc3\xa9") << QString::fromUtf8("/a/été");
        QTest::newRow("bytes that are no UTF-8")
            << QByteArray("/a/\xff\xfe-x") << QStringLiteral("/a/\uFFFDFF\uFFFDFE-x");
        QTest::newRow("a cut sequence") << QByteArray("/a/\xc3") << QStringLiteral("/a/\uFFFDC3");
        QTest::newRow("an overlong slash")
            << QByteArray("/a\xc0\xaf") << QStringLiteral("/a\uFFFDC0\uFFFDAF");
        QTest::newRow("a line break") << QByteArray("/a/x\ny") << QString::fromUtf8("/a/x␊y");
        // Direction controls would show the name reordered ("photoexe.jpg"): marked instead.
        QTest::newRow("a right-to-left override")
            << QByteArray("/a/photo\xe2\x80\xaegpj.exe") << "/a/photo[U+202E]gpj.exe";
        QTest::newRow("embeddings, isolates and marks")
            << QByteArray("/\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x81\xa6"
                          "\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f"
                          "\xd8\x9c")
            << "/[U+202A][U+202B][U+202C][U+202D][U+2066][U+2067][U+2068][U+2069][U+200E][U+200F]"
               "[U+061C]";
        QTest::newRow("a joiner is no direction control") << QByteArray("/a\xe2\x80\x8d"
                                                                        "b")
                                                          << QString::fromUtf8("/a\u200db");
    }
    void namesAsBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(NativePath::visible(bytes), shown);
        // Every byte survives the way through a URL.
        QCOMPARE(NativePath::fromUrl(NativePath::toUrl(bytes)), bytes);
    }
};

QTEST_GUILESS_MAIN(TestDescriptorWalk)
#include "tst_DescriptorWalk.moc"
