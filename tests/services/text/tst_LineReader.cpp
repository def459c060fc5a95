#include "HeapInUse.h"
#include "LineReader.h"

#include <QtTest>

#include <ctime>

namespace {

// Lines of every length up to 70 bytes, in ASCII alone and with a character beyond ASCII, a
// bad byte or a control character other than a terminator at every place.
QList<QByteArray> linesOfEveryLengthAndPlace()
{
    QList<QByteArray> lines;
    for (int length = 0; length <= 70; ++length) {
        QByteArray ascii;
        for (int i = 0; i < length; ++i)
            ascii.append(char('a' + i % 26));
        lines.append(ascii);
        for (int at = 0; at < length; ++at) {
            for (const QByteArray &odd :
                 {QByteArray("\xc3\xa9"), QByteArray("\xff"), QByteArray("\t"), QByteArray(1, '\0'),
                  QByteArray("\x0c")})
                lines.append(ascii.left(at) + odd + ascii.mid(at + 1));
        }
    }
    return lines;
}

} // namespace

class TestLineReader : public QObject
{
    Q_OBJECT

private slots:
    void cutsLines_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("three lines, last unterminated")
            << QList<QByteArray>{"one\ntwo\nthree"} << QStringList{"one", "two", "three"};
        QTest::newRow("nothing") << QList<QByteArray>{} << QStringList{};
        QTest::newRow("CR LF yields an empty line")
            << QList<QByteArray>{"a\r\nb\n"} << QStringList{"a", "", "b"};
        QTest::newRow("two line feeds")
            << QList<QByteArray>{"a\n\nb\n"} << QStringList{"a", "", "b"};
        QTest::newRow("progress rewritten by CR")
            << QList<QByteArray>{"10%\r20%\r30%\n"} << QStringList{"10%", "20%", "30%"};
        QTest::newRow("line split across chunks")
            << QList<QByteArray>{"hel", "lo wo", "rld\nnext\n"}
            << QStringList{"hello world", "next"};
        QTest::newRow("multi-byte character split across chunks")
            << QList<QByteArray>{"caf\xc3", "\xa9\n"} << QStringList{QString::fromUtf8("café")};
        QTest::newRow("invalid UTF-8 becomes U+FFFD") << QList<QByteArray>{"a\xff"
                                                                           "b\n"}
                                                      << QStringList{QStringLiteral("a\uFFFDb")};
        QTest::newRow("blank rest still delivered")
            << QList<QByteArray>{"x\n  "} << QStringList{"x", "  "};
        QTest::newRow("terminator alone in a chunk")
            << QList<QByteArray>{"a", "\n", "\r", "b"} << QStringList{"a", "", "b"};
        // Lines are decoded one after another: what one line leaves unfinished never reaches
        // the next, and a long line between short ones changes neither.
        QTest::newRow("sequence cut by the terminator stays in its line")
            << QList<QByteArray>{"caf\xc3\n\xa9t\xe2\x82\n\xacx\n"}
            << QStringList{QString::fromUtf8("caf\xc3"), QString::fromUtf8("\xa9t\xe2\x82"),
                           QString::fromUtf8("\xacx")};
        QTest::newRow("byte order mark at a line's start, as fromUtf8 reads it")
            << QList<QByteArray>{"\xef\xbb\xbf"
                                 "a\nb\xef\xbb\xbf\n"}
            << QStringList{QString::fromUtf8("\xef\xbb\xbf"
                                             "a"),
                           QString::fromUtf8("b\xef\xbb\xbf")};
        QTest::newRow("byte order mark inside a line is kept")
            << QList<QByteArray>{"abcdefghijklmnopqrst\xef\xbb\xbf"
                                 "uv\n"}
            << QStringList{QStringLiteral("abcdefghijklmnopqrst\uFEFFuv")};
        QTest::newRow("long line between short ones")
            << QList<QByteArray>{"ab\n" + QByteArray(100000, 'x') + "\ncd\n\xf0\x9f\x98\x80\n"}
            << QStringList{"ab", QString(100000, u'x'), "cd", QStringLiteral("\U0001F600")};
        QTest::newRow("line begun in earlier chunks ends mid-chunk")
            << QList<QByteArray>{"on", "e", "\ntwo\nthr", "ee\nfour"}
            << QStringList{"one", "two", "three", "four"};
    }

    void cutsLines()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, expected);
        // A handler that keeps each line as given, and one that only reads it (copying its
        // characters), which lets the reader reuse the line's memory.
        for (const bool share : {true, false}) {
            QStringList lines;
            LineReader reader([&lines, share](const QString &line) {
                lines.append(share ? line : QString(line.constData(), line.size()));
            });
            for (const QByteArray &chunk : chunks)
                reader.feed(chunk);
            reader.flush();
            QCOMPARE(lines, expected);
        }
    }

    // A line past the bound comes cut at the bound, on a whole character, saying how many of
    // its bytes were left out; the lines after it come whole.
    void cutsLinesPastTheBound_data()
    {
        constexpr qsizetype max = LineReader::kMaxLineBytes;
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("chunk"); // bytes fed at a time; 0: all at once
        QTest::addColumn<QStringList>("expected");

        const QByteArray longLine = QByteArray(max + 10000, 'x');
        const QString cut = QString(max, u'x') + LineReader::cutLineNote(10000);
        for (const int chunk : {0, 4096, 777}) {
            const QByteArray by = " fed by " + QByteArray::number(chunk);
            QTest::newRow("long line, then a short one" + by)
                << QByteArray("a\n" + longLine + "\nnext\n") << chunk
                << QStringList{"a", cut, "next"};
            QTest::newRow("long line left unterminated" + by)
                << QByteArray(longLine) << chunk << QStringList{cut};
            QTest::newRow("character across the bound goes whole" + by)
                << QByteArray(QByteArray(max - 1, 'x') + "\xc3\xa9yy\r") << chunk
                << QStringList{QString(max - 1, u'x') + LineReader::cutLineNote(4)};
            QTest::newRow("four-byte character across the bound" + by)
                << QByteArray(QByteArray(max - 2, 'x') + "\xf0\x9f\x98\x80\n") << chunk
                << QStringList{QString(max - 2, u'x') + LineReader::cutLineNote(4)};
            QTest::newRow("a line of exactly the bound is whole" + by)
                << QByteArray(QByteArray(max, 'x') + "\nz") << chunk
                << QStringList{QString(max, u'x'), "z"};
        }
    }

    void cutsLinesPastTheBound()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, chunk);
        QFETCH(QStringList, expected);
        QStringList lines;
        LineReader reader([&lines](const QString &line) { lines.append(line); });
        const qsizetype step = chunk > 0 ? chunk : input.size();
        for (qsizetype at = 0; at < input.size(); at += step)
            reader.feed(input.constData() + at, std::min(step, input.size() - at));
        reader.flush();
        QCOMPARE(lines, expected);
    }

    // Long lines one after another, shorter and longer by turns, while the handler keeps no
    // line of its own (the reader then reuses the room of the last for the next): each comes
    // whole, with nothing of the one before it, whatever the chunks.
    void longLinesOneAfterAnotherComeWhole_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("64 KiB chunks") << 64 * 1024;
        QTest::newRow("4 KiB chunks") << 4096;
        QTest::newRow("777-byte chunks") << 777;
    }

    void longLinesOneAfterAnotherComeWhole()
    {
        QFETCH(int, chunk);
        constexpr qsizetype max = LineReader::kMaxLineBytes;
        const QList<QByteArray> lines = {QByteArray(300000, 'a'),
                                         QByteArray(70000, 'b'),
                                         QByteArray(max, 'c'),
                                         QByteArray(100, 'd'),
                                         QByteArray(200000, 'e') + "\xc3\xa9",
                                         QByteArray(max + 5, 'f'),
                                         QByteArray(90000, 'g')};
        QByteArray input;
        for (const QByteArray &line : lines)
            input += line + '\n';
        QList<QByteArray> got;
        LineReader reader([&got](const QString &line) { got.append(line.toUtf8()); });
        for (qsizetype at = 0; at < input.size(); at += chunk)
            reader.feed(input.constData() + at, std::min<qsizetype>(chunk, input.size() - at));
        reader.flush();
        QList<QByteArray> expected = lines;
        expected[5] = QByteArray(max, 'f') + LineReader::cutLineNote(5).toUtf8();
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(got[i] == expected[i], qPrintable(QStringLiteral("line %1").arg(i)));
    }

    // A child printing without a break is not held whole: the memory the reader keeps stays
    // near the bound, however much of the line has come.
    void endlessLineKeepsItsBound()
    {
        LineReader reader([](const QString &) {});
        const QByteArray piece(64 * 1024, 'x');
        const std::optional<qint64> before = heapInUse();
        if (!before)
            QSKIP("the C library doesn't say what its heap holds");
        for (int i = 0; i < 1024; ++i) // 64 MiB
            reader.feed(piece);
        const qint64 grown = heapInUse().value_or(0) - *before;
        QVERIFY2(grown < std::min<qint64>(4 * LineReader::kMaxLineBytes, qint64(16) << 20),
                 qPrintable(QStringLiteral("%1 bytes held").arg(grown)));
        reader.flush();
    }

    // Lines are widened in blocks, the last one overlapping the block before it: a character
    // beyond ASCII (or a bad byte) at any place of a line of any length reads as fromUtf8 reads
    // it, and so does the same line in ASCII alone.
    void everyLengthAndPlaceDecodesAsFromUtf8()
    {
        QList<QByteArray> fed;
        for (int length = 0; length <= 70; ++length) {
            QByteArray ascii;
            for (int i = 0; i < length; ++i)
                ascii.append(char('a' + i % 26));
            fed.append(ascii);
            for (int at = 0; at < length; ++at) {
                for (const QByteArray &odd : {QByteArray("\xc3\xa9"), QByteArray("\xff")})
                    fed.append(ascii.left(at) + odd + ascii.mid(at + 1));
            }
        }
        QStringList lines;
        LineReader reader([&lines](const QString &line) { lines.append(line); });
        QStringList expected;
        for (const QByteArray &line : std::as_const(fed)) {
            reader.feed(line + '\n');
            expected.append(QString::fromUtf8(line));
        }
        QCOMPARE(lines, expected);
    }

    // Such lines, with tabs and other control characters too, one after another in a chunk, so
    // that each begins at every place of a block and runs into the next: an ASCII line is
    // widened into the room of the last as its end is searched, when the handler kept no copy
    // of that line, so the handler that only reads a line is the one that proves it. Every
    // terminator at every place, a CR LF pair among them, and chunks that end inside lines.
    void linesOneAfterAnotherDecodeAsFromUtf8_data()
    {
        QTest::addColumn<int>("chunk"); // bytes fed at a time; 0: all at once
        QTest::addColumn<bool>("share");
        for (const int chunk : {0, 4093, 100}) {
            for (const bool share : {false, true}) {
                QTest::addRow("fed by %d, the handler %s", chunk,
                              share ? "keeps each line" : "copies each line's characters")
                    << chunk << share;
            }
        }
    }

    void linesOneAfterAnotherDecodeAsFromUtf8()
    {
        QFETCH(int, chunk);
        QFETCH(bool, share);
        QByteArray input;
        QStringList expected;
        int turn = 0;
        for (const QByteArray &line : linesOfEveryLengthAndPlace()) {
            const char *const ends[] = {"\n", "\r", "\r\n"};
            const QByteArray end = ends[turn++ % 3];
            input += line + end;
            expected.append(QString::fromUtf8(line));
            if (end.size() == 2)
                expected.append(QString());
        }
        QStringList lines;
        LineReader reader([&lines, share](const QString &line) {
            lines.append(share ? line : QString(line.constData(), line.size()));
        });
        const qsizetype step = chunk > 0 ? chunk : input.size();
        for (qsizetype at = 0; at < input.size(); at += step)
            reader.feed(input.constData() + at, std::min(step, input.size() - at));
        reader.flush();
        QCOMPARE(lines, expected);
    }

    void flushTwiceDeliversOnce()
    {
        QStringList lines;
        LineReader reader([&lines](const QString &line) { lines.append(line); });
        reader.feed(QByteArray("tail"));
        reader.flush();
        reader.flush();
        QCOMPARE(lines, QStringList{"tail"});
    }

    // A very long line fed in small chunks, and a chunk full of CR-only progress lines,
    // must both stay linear; a quadratic reader takes minutes here.
    void longInputsStayLinear()
    {
        qsizetype total = 0;
        int count = 0;
        LineReader reader([&](const QString &line) {
            total += line.size();
            ++count;
        });
        // Processor time, not wall time: on a loaded machine the wall clock says more about
        // the other processes than about the reader.
        const std::clock_t start = std::clock();
        const QByteArray piece(4096, 'x');
        for (int i = 0; i < 16 * 1024; ++i) // 64 MiB without a terminator
            reader.feed(piece);
        reader.feed(QByteArray("\n"));
        QByteArray progress;
        for (int i = 0; i < 200000; ++i)
            progress += "50%\r";
        reader.feed(progress);
        reader.flush();
        // The long line comes cut at the bound, and says so.
        const qint64 longLine = qint64(64) * 1024 * 1024;
        QCOMPARE(total, LineReader::kMaxLineBytes +
                            LineReader::cutLineNote(longLine - LineReader::kMaxLineBytes).size() +
                            200000 * 3);
        QCOMPARE(count, 1 + 200000);
        QVERIFY2(double(std::clock() - start) / CLOCKS_PER_SEC < 20.0, "feeding is not linear");
    }
};

QTEST_GUILESS_MAIN(TestLineReader)
#include "tst_LineReader.moc"
