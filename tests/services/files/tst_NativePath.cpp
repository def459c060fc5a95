#include "Awaited.h"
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

// What script prints, run in folder by each shell a path may be pasted into: dash, bash, and
// zsh with and without its extended patterns. A shell that does not end prints "<no end>"; the
// bound is far above what a loaded machine takes (a script may start a few hundred tools).
QList<QByteArray> printedByEveryShell(const QByteArray &script, const QByteArray &folder)
{
    QList<QByteArray> printed;
    for (const QStringList &shell :
         {QStringList{"/bin/dash"}, QStringList{"/bin/bash", "--norc", "--noprofile"},
          QStringList{"/bin/zsh", "-f"}, QStringList{"/bin/zsh", "-f", "-o", "extendedglob"}}) {
        QProcess run;
        run.setWorkingDirectory(QFile::decodeName(folder));
        run.start(shell.first(), shell.mid(1) + QStringList{"-c", QString::fromUtf8(script)});
        printed.append(run.waitForFinished(300000) ? run.readAllStandardOutput()
                                                  : QByteArray("<no end>"));
    }
    return printed;
}

QString trashFailure(const QByteArray &path)
{
    return failureOf<TrashError>(moveBytesToTrash(path));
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
        QTest::newRow("a text name spelling an escape reads as itself")
            << QByteArray("/caf\\xE9.txt") << true << "/caf\\xE9.txt";
        // Text, but a U+FFFD of its own is written out as its bytes: it never reads as the
        // mark of a byte that is not text.
        QTest::newRow("replacement character")
            << QByteArray("/dup-\xEF\xBF\xBD"
                          "c")
            << true << QStringLiteral("/dup-\ufffdEF\ufffdBF\ufffdBDc");
        QTest::newRow("a byte outside UTF-8") << QByteArray("/dup-\xFF"
                                                            "c.bin")
                                              << false << QStringLiteral("/dup-\ufffdFFc.bin");
        QTest::newRow("backslash beside a bad byte")
            << QByteArray("/dup-\\xFFc\xFF") << false << QStringLiteral("/dup-\\xFFc\ufffdFF");
        QTest::newRow("overlong slash")
            << QByteArray("/a\xC0\xAF") << false << QStringLiteral("/a\ufffdC0\ufffdAF");
        QTest::newRow("encoded surrogate")
            << QByteArray("/\xED\xA0\x80") << false << QStringLiteral("/\ufffdED\ufffdA0\ufffd80");
        QTest::newRow("sequence cut short")
            << QByteArray("/\xE2\x82") << false << QStringLiteral("/\ufffdE2\ufffd82");
        QTest::newRow("beyond the last code point")
            << QByteArray("/\xF4\x90\x80\x80") << false
            << QStringLiteral("/\ufffdF4\ufffd90\ufffd80\ufffd80");
        QTest::newRow("valid text around a bad byte")
            << QByteArray("/\xC3\xA9\xFF\xC3\xA9") << false
            << QStringLiteral("/\u00e9\ufffdFF\u00e9");
        QTest::newRow("a bad byte beside a replacement character")
            << QByteArray("/\xEF\xBF\xBD\xFF") << false
            << QStringLiteral("/\ufffdEF\ufffdBF\ufffdBD\ufffdFF");
    }

    void shown()
    {
        QFETCH(QByteArray, native);
        QFETCH(bool, isText);
        QFETCH(QString, shown);
        QCOMPARE(NativePath::isText(native), isText);
        QCOMPARE(NativePath::shown(native), shown);
        // Only a name shown as its own text reads as itself: any other keeps its bytes.
        QCOMPARE(NativePath::readsAsItself(native), shown == QFile::decodeName(native));
    }

    // Two names that differ read differently, whichever is text: a name whose bytes are not
    // text is never shown as a text name is, however that name spells an escape.
    void differentNamesReadDifferently_data()
    {
        QTest::addColumn<QByteArray>("one");
        QTest::addColumn<QByteArray>("other");
        QTest::newRow("a backslash escape spelled out")
            << QByteArray("/caf\\xE9.txt") << QByteArray("/caf\xE9.txt");
        QTest::newRow("the mark spelled out") << QByteArray("/caf\xEF\xBF\xBD"
                                                            "E9.txt")
                                              << QByteArray("/caf\xE9.txt");
        QTest::newRow("a replacement character and a bad byte") << QByteArray("/dup-\xEF\xBF\xBD"
                                                                              "c")
                                                                << QByteArray("/dup-\xFF"
                                                                              "c");
        QTest::newRow("a doubled backslash spelled out")
            << QByteArray("/a\\\\xFF\xFF") << QByteArray("/a\\xFF\xFF");
    }
    void differentNamesReadDifferently()
    {
        QFETCH(QByteArray, one);
        QFETCH(QByteArray, other);
        QVERIFY(NativePath::shown(one) != NativePath::shown(other));
        QVERIFY(NativePath::visible(one) != NativePath::visible(other));
        QVERIFY(NativePath::key(one) != NativePath::key(other));
        // A key stands for its own path's bytes, never the other's.
        QCOMPARE(NativePath::fromKey(NativePath::key(one)), one);
        QCOMPARE(NativePath::fromKey(NativePath::key(other)), other);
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

    // Copied as text, a path must name its own file where it is pasted into a shell, and
    // nothing in it may run or expand: quoted for any POSIX shell. Each row's file is reached
    // by the pasted word alone, in dash, bash and zsh (with its extended patterns too);
    // its look-alike beside it (the name as shown, or the text spelled as the bytes are shown)
    // and every other file in the folder stay as they were, and nothing new appears.
    void pastedIntoAShellReachesItsOwnFile_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("pasted"); // <F> stands for the folder's path
        QTest::newRow("a plain name")
            << QByteArray("report-2024_v1.0+final,%20:@x]") << "<F>/report-2024_v1.0+final,%20:@x]";
        QTest::newRow("text beyond ASCII") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC.txt")
                                           << QStringLiteral("'<F>/caf\u00e9 \u20ac.txt'");
        QTest::newRow("text beyond ASCII, nothing to quote")
            << QByteArray("caf\xC3\xA9.txt") << QStringLiteral("<F>/caf\u00e9.txt");
        QTest::newRow("a command substitution")
            << QByteArray("x$(touch pwned).txt") << "'<F>/x$(touch pwned).txt'";
        QTest::newRow("backticks, a semicolon and a pipe")
            << QByteArray("a`touch pwned`;b|c&d") << "'<F>/a`touch pwned`;b|c&d'";
        QTest::newRow("a single quote") << QByteArray("it's.txt") << "\"<F>/it's.txt\"";
        QTest::newRow("a single quote and a dollar")
            << QByteArray("it's $HOME") << "'<F>/it'\\''s $HOME'";
        QTest::newRow("a backslash, x and two digits, beside the byte they spell")
            << QByteArray("caf\\xE9.txt") << "'<F>/caf\\xE9.txt'";
        QTest::newRow("a byte outside UTF-8, beside the text it is shown as")
            << QByteArray("caf\xE9.txt") << "'<F>/caf'\"$(printf '\\351')\"'.txt'";
        QTest::newRow("hex letters after the byte") << QByteArray("caf\xE9"
                                                                  "ab")
                                                    << "'<F>/caf'\"$(printf '\\351')\"'ab'";
        QTest::newRow("spaces, patterns and braces")
            << QByteArray("a b*?[c]{d,e}.txt") << "'<F>/a b*?[c]{d,e}.txt'";
        QTest::newRow("zsh's extended patterns and a history mark")
            << QByteArray("a#b~c^d!e=f") << "'<F>/a#b~c^d!e=f'";
        QTest::newRow("a line break and a tab")
            << QByteArray("two\nlines\tx") << "'<F>/two\nlines'\"$(printf '\\011')\"'x'";
        QTest::newRow("an escape and a bell")
            << QByteArray("a\x1b[1mb\a") << "'<F>/a'\"$(printf '\\033')\"'[1mb'\"$(printf '\\007')\"";
        // Shown as itself it would turn the rest of the line around.
        QTest::newRow("a direction control")
            << QByteArray("abc\xE2\x80\xAEtxt.exe") << "'<F>/abc'\"$(printf '\\342\\200\\256')\"'txt.exe'";
        QTest::newRow("a quote and a backslash beside a bad byte")
            << QByteArray("it's a\\b \xFF") << "'<F>/it'\\''s a\\b '\"$(printf '\\377')\"";
        QTest::newRow("valid text around a bad byte")
            << QByteArray("\xC3\xA9\xFF\xC3\xA9") << QStringLiteral("'<F>/\u00e9'\"$(printf '\\377')\"'\u00e9'");
    }
    void pastedIntoAShellReachesItsOwnFile()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, pasted);
        TempHome home;
        const QByteArray folder = QFile::encodeName(home.path()) + "/odd";
        const QByteArray file = home.writeNative("odd/" + name, "the file itself");
        // The look-alikes: the name as it is shown, and the bytes its text would spell.
        for (const QByteArray &other :
             {QFile::encodeName(NativePath::shown(name)), QByteArray("caf\xE9.txt"),
              QByteArray("caf\\xE9.txt"), QByteArray("x.txt")}) {
            if (other != name)
                home.writeNative("odd/" + other, "a look-alike: " + other);
        }
        const QList<QByteArray> namesBefore = NativePath::namesIn(folder);
        QMap<QByteArray, QByteArray> before;
        for (const QByteArray &n : namesBefore)
            before.insert(n, TempHome::readNative(folder + '/' + n).value_or("<none>"));
        const QString word = NativePath::pastable(file);
        QCOMPARE(word, QString(pasted).replace(QStringLiteral("<F>"), QFile::decodeName(folder)));
        const QByteArray script =
            "set -- " + word.toUtf8() + "\nprintf '%s\\0' \"$#\" \"$1\"\ncat -- \"$1\"";
        for (const QByteArray &printed : printedByEveryShell(script, folder))
            QCOMPARE(printed, QByteArray("1") + '\0' + file + '\0' + "the file itself");
        QCOMPARE(NativePath::namesIn(folder), namesBefore);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(TempHome::readNative(folder + '/' + it.key()).value_or("<none>"), it.value());
    }

    // Every byte a name can hold, alone and between letters, and the hostile names of the
    // other rows run together: each pasted word reaches its own file in every shell, read back
    // in one run of each shell for all of them.
    void everyByteReachesItsOwnFileInEveryShell()
    {
        TempHome home;
        const QByteArray folder = QFile::encodeName(home.path()) + "/bytes";
        QList<QByteArray> names;
        for (int byte = 1; byte < 256; ++byte) {
            if (byte == '/')
                continue;
            const char c = char(byte);
            if (c != '.')
                names.append(QByteArray(1, c));
            names.append(QByteArray("a") + c + "b");
            names.append(QByteArray("x") + c);
        }
        names.append({"\n\xE9$'", "'\"$(printf x)\"'", "-n", "--", "~root", "!!", "${HOME}",
                      "\xEF\xBF\xBD\xE9", "a\n", "\r\n\t\x1b]0;t\a"});
        QByteArray script;
        for (const QByteArray &name : std::as_const(names)) {
            const QByteArray file = home.writeNative("bytes/" + name, name);
            script += "set -- " + NativePath::pastable(file).toUtf8() +
                      "\n[ \"$#\" = 1 ] && cat -- \"$1\" && printf '\\0'\n";
        }
        const QList<QByteArray> namesBefore = NativePath::namesIn(folder);
        QByteArray expected;
        for (const QByteArray &name : std::as_const(names))
            expected += name + '\0';
        for (const QByteArray &printed : printedByEveryShell(script, folder))
            QCOMPARE(printed, expected);
        QCOMPARE(NativePath::namesIn(folder), namesBefore);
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
