#include "Files.h"
#include "NativePath.h"
#include "TempHome.h"
#include "TrashError.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>

namespace {

QString trashFailure(const QByteArray &path)
{
    QString message;
    moveBytesToTrash(path)
        .onFailed([&message](const TrashError &e) { message = e.message(); })
        .waitForFinished();
    return message;
}

} // namespace

class TestNativePath : public QObject
{
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<bool>("isText");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << QByteArray("/a/b.txt") << true << "/a/b.txt";
        QTest::newRow("accented letter") << QByteArray("/caf\xC3\xA9") << true
                                         << QStringLiteral("/caf\u00e9");
        QTest::newRow("a backslash in a text name stays one") << QByteArray("/a\\b") << true
                                                               << "/a\\b";
        // The look-alike is text: U+FFFD is a character like any other.
        QTest::newRow("replacement character") << QByteArray("/dup-\xEF\xBF\xBD" "c") << true
                                               << QStringLiteral("/dup-\ufffdc");
        QTest::newRow("a byte outside UTF-8") << QByteArray("/dup-\xFF" "c.bin") << false
                                              << "/dup-\\xFFc.bin";
        // Without the doubled backslash this would read as the name above.
        QTest::newRow("backslash beside a bad byte")
            << QByteArray("/dup-\\xFFc\xFF") << false << "/dup-\\\\xFFc\\xFF";
        QTest::newRow("overlong slash") << QByteArray("/a\xC0\xAF") << false << "/a\\xC0\\xAF";
        QTest::newRow("encoded surrogate") << QByteArray("/\xED\xA0\x80") << false
                                           << "/\\xED\\xA0\\x80";
        QTest::newRow("sequence cut short") << QByteArray("/\xE2\x82") << false << "/\\xE2\\x82";
        QTest::newRow("beyond the last code point") << QByteArray("/\xF4\x90\x80\x80") << false
                                                    << "/\\xF4\\x90\\x80\\x80";
        QTest::newRow("valid text around a bad byte")
            << QByteArray("/\xC3\xA9\xFF\xC3\xA9") << false << QStringLiteral("/\u00e9\\xFF\u00e9");
    }

    void shown()
    {
        QFETCH(QByteArray, native);
        QFETCH(bool, isText);
        QFETCH(QString, shown);
        QCOMPARE(NativePath::isText(native), isText);
        QCOMPARE(NativePath::shown(native), shown);
    }

    // A text name that reads exactly as a name that is not text is shown: the two read the
    // same, and their keys still tell them apart.
    void keysTellApartWhatReadsTheSame()
    {
        const QByteArray text = "/dup-\\xFFc.bin";
        const QByteArray bytes = "/dup-\xFF"
                                 "c.bin";
        QCOMPARE(NativePath::shown(text), NativePath::shown(bytes));
        QCOMPARE(NativePath::key(text), QStringLiteral("/dup-\\xFFc.bin"));
        QCOMPARE(NativePath::key(bytes), "bytes:" + QString::fromLatin1(bytes.toHex()));
    }

    void bytesGoToTheTrashByThemselves()
    {
        TempHome home;
        const QByteArray folder = QFile::encodeName(home.mkdir(QStringLiteral("Downloads")));
        const QByteArray named = home.writeNative("Downloads/dup-\xFF" "c.bin", "the real duplicate");
        const QByteArray lookAlike = home.writeNative("Downloads/dup-\xEF\xBF\xBD" "c.bin", "the decoy");

        moveBytesToTrash(named).waitForFinished();
        QVERIFY(!TempHome::readNative(named));
        QCOMPARE(TempHome::readNative(lookAlike), QByteArray("the decoy"));
        const QByteArray trash = QFile::encodeName(trashFolder());
        QCOMPARE(TempHome::readNative(trash + "/dup-\xFF" "c.bin"), QByteArray("the real duplicate"));
        const std::optional<QByteArray> record = TempHome::readNative(trash + "/../info/dup-\xFF" "c.bin.trashinfo");
        QVERIFY(record);
        QVERIFY2(record->startsWith("[Trash Info]\nPath=" + folder + "/dup-%FFc.bin\nDeletionDate="),
                 record->constData());

        // A second item of that name takes a free one; the first stays as it was.
        home.writeNative("Downloads/dup-\xFF" "c.bin", "another");
        moveBytesToTrash(named).waitForFinished();
        QVERIFY(!TempHome::readNative(named));
        QCOMPARE(TempHome::readNative(trash + "/dup-\xFF" "c.bin"), QByteArray("the real duplicate"));
        QCOMPARE(TempHome::readNative(trash + "/dup-\xFF" "c.bin.2"), QByteArray("another"));
        QVERIFY(TempHome::readNative(trash + "/../info/dup-\xFF" "c.bin.2.trashinfo"));
        QCOMPARE(TempHome::readNative(lookAlike), QByteArray("the decoy"));
    }

    void bytesThatNameNothingFail()
    {
        TempHome home;
        const QByteArray lookAlike = home.writeNative("Downloads/dup-\xEF\xBF\xBD" "c.bin", "the decoy");
        const QByteArray folder = lookAlike.left(lookAlike.lastIndexOf('/'));
        QVERIFY(!trashFailure(folder + "/dup-\xFF" "c.bin").isEmpty());
        QVERIFY(!trashFailure("dup-\xFF" "c.bin").isEmpty());
        QCOMPARE(TempHome::readNative(lookAlike), QByteArray("the decoy"));
        // No record is left behind for a move that did not happen.
        QVERIFY(!TempHome::readNative(QFile::encodeName(trashFolder()) + "/../info/dup-\xFF" "c.bin.trashinfo"));
    }

    void namesInAFolderAreTheirOwnBytes()
    {
        TempHome home;
        const QByteArray named = home.writeNative("odd/a-\xFF", "x");
        home.writeNative("odd/a-\uFFFD", "y");
        const QByteArray folder = named.left(named.lastIndexOf('/'));
        QList<QByteArray> names = NativePath::namesIn(folder);
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QList<QByteArray>{"a-\xEF\xBF\xBD", "a-\xFF"}));
        // Nothing to list in a file, a pipe or nothing at all; none of them is waited on.
        QVERIFY(NativePath::namesIn(named).isEmpty());
        const QByteArray pipe = folder + "/pipe";
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        QVERIFY(NativePath::namesIn(pipe).isEmpty());
        QVERIFY(NativePath::namesIn(folder + "/missing").isEmpty());
    }

    // Copied as text, a path must name its own file where it is pasted. Each name not text
    // becomes a word zsh and bash read back as its bytes (the login shell is zsh); the text
    // name spelled as the first one is shown stays a decoy whose content no word reaches.
    void pastedIntoAShellReachesTheFile_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("a byte outside UTF-8") << QByteArray("caf\xE9") << "caf\\xE9";
        QTest::newRow("hex letters after the byte") << QByteArray("caf\xE9"
                                                                  "ab")
                                                    << "caf\\xE9ab";
        QTest::newRow("quote, backslash and space")
            << QByteArray("it's a\\b \xFF") << "it\\'s a\\\\b \\xFF";
        QTest::newRow("a line break and a tab")
            << QByteArray("two\nlines\t\xFE") << "two\\x0Alines\\x09\\xFE";
        QTest::newRow("valid text around a bad byte")
            << QByteArray("\xC3\xA9\xFF\xC3\xA9") << "\\xC3\\xA9\\xFF\\xC3\\xA9";
    }
    void pastedIntoAShellReachesTheFile()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, pasted);
        TempHome home;
        const QByteArray file = home.writeNative("odd/" + name, "the file itself");
        const QByteArray decoy =
            home.writeNative("odd/" + QFile::encodeName(NativePath::shown(name)), "the decoy");
        const QString word = NativePath::pastable(file);
        QCOMPARE(word, "$'" + home.path() + "/odd/" + pasted + "'");
        for (const char *shell : {"/bin/zsh", "/bin/bash"}) {
            QProcess cat;
            cat.start(QString::fromLatin1(shell), {"-c", "cat -- " + word});
            QVERIFY(cat.waitForFinished(30000));
            QCOMPARE(cat.readAllStandardOutput(), QByteArray("the file itself"));
        }
        QCOMPARE(TempHome::readNative(decoy), QByteArray("the decoy"));
    }

    void textPathsAreCopiedAsTheyAre()
    {
        QCOMPARE(NativePath::pastable("/a/caf\xC3\xA9 it's.txt"),
                 QStringLiteral("/a/caf\u00e9 it's.txt"));
        QCOMPARE(NativePath::pastable("/a/caf\\xE9"), QStringLiteral("/a/caf\\xE9"));
    }

    void textBytesGoTheUsualWay()
    {
        TempHome home;
        const QString file = home.write(QStringLiteral("Documents/it's old.txt"), "bytes");
        moveBytesToTrash(QFile::encodeName(file)).waitForFinished();
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(trashFolder() + QStringLiteral("/it's old.txt")));
    }
};

QTEST_GUILESS_MAIN(TestNativePath)
#include "tst_NativePath.moc"
