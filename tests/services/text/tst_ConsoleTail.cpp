#include "ConsoleTail.h"
#include "LineReader.h"
#include "SourceScan.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Output as tools print it: lines of a kind, their total about bytes.
QList<QString> outputOf(const QString &kind, qsizetype bytes)
{
    QList<QString> lines;
    QRandomGenerator random(7);
    qsizetype made = 0;
    while (made < bytes) {
        QString line;
        if (kind == QStringLiteral("empty lines")) {
            // nothing
        } else if (kind == QStringLiteral("long lines")) {
            line =
                QString(40000 + random.bounded(20000), QChar(char16_t(u'a' + lines.size() % 26)));
        } else {
            line = QStringLiteral("compiling src/module-%1/file-%2.c ")
                       .arg(lines.size() % 97)
                       .arg(lines.size()) +
                   QString(random.bounded(200), u'x');
        }
        made += line.size() + 1;
        line += QString::number(lines.size()); // each line says which it is
        lines.append(line);
    }
    return lines;
}

} // namespace

// What a console keeps of a tool's output: its newest lines within a few megabytes, and a
// count of the rest, whatever the tool prints.
class TestConsoleTail : public QObject
{
    Q_OBJECT

private slots:
    // Output within the bound is kept whole, in order, and counted as such.
    void keepsAllThatFits()
    {
        ConsoleTail tail;
        for (int i = 0; i < 10000; ++i)
            tail.append(QStringLiteral("line %1").arg(i));
        QCOMPARE(tail.size(), 10000);
        QCOMPARE(tail.dropped(), 0);
        QCOMPARE(tail.at(0), QStringLiteral("line 0"));
        QCOMPARE(tail.at(9999), QStringLiteral("line 9999"));
        QCOMPARE(tail.last(), QStringLiteral("line 9999"));
        QCOMPARE(tail.shownLines().first(), QStringLiteral("line 0"));
        tail.replaceLast(QStringLiteral("50% done"));
        QCOMPARE(tail.lines().last(), QStringLiteral("50% done"));
        QCOMPARE(tail.total(), 10000);
    }

    // Past the bound the oldest lines go: what is held stays within the bound (and a block),
    // the newest lines are kept whole and in order, and the first shown line counts the rest.
    void holdsBoundedMemoryForAnyOutput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qsizetype>("keptBytes");
        QTest::newRow("a build's lines, the consoles' bound")
            << "build lines" << ConsoleTail::kKeptBytes;
        QTest::newRow("a build's lines, a small bound") << "build lines" << qsizetype(256 * 1024);
        QTest::newRow("empty lines") << "empty lines" << qsizetype(256 * 1024);
        QTest::newRow("lines longer than a block") << "long lines" << qsizetype(256 * 1024);
    }
    void holdsBoundedMemoryForAnyOutput()
    {
        QFETCH(QString, kind);
        QFETCH(qsizetype, keptBytes);
        const QList<QString> output = outputOf(kind, 6 * keptBytes);
        ConsoleTail tail(keptBytes);
        qsizetype mostHeld = 0;
        for (const QString &line : output) {
            tail.append(line);
            mostHeld = std::max(mostHeld, tail.heldBytes());
        }
        QVERIFY2(mostHeld <= keptBytes + 200 * 1024,
                 qPrintable(QStringLiteral("%1 bytes held").arg(mostHeld)));
        QVERIFY(tail.dropped() > 0);
        QCOMPARE(tail.dropped() + tail.size(), output.size());
        QCOMPARE(tail.total(), output.size());
        QVERIFY2(tail.heldBytes() >= keptBytes / 2, "it keeps most of what it may");
        const QStringList kept = tail.lines();
        QCOMPARE(kept, output.mid(output.size() - kept.size()));
        const QStringList shown = tail.shownLines();
        QCOMPARE(shown.first(), ConsoleTail::droppedNote(tail.dropped()));
        QCOMPARE(shown.size(), kept.size() + 1);
    }

    // A line longer than a console keeps (a child printing without a break) is cut and says
    // so; the lines around it are whole.
    void aLineTooLongIsCut()
    {
        ConsoleTail tail;
        tail.append(QStringLiteral("before"));
        const QString huge(ConsoleTail::kLongestLine + 5000, u'y');
        tail.append(huge);
        tail.append(QStringLiteral("after"));
        QCOMPARE(tail.size(), 3);
        QCOMPARE(tail.at(1), QString(ConsoleTail::kLongestLine, u'y') + ConsoleTail::cutNote(5000));
        QCOMPARE(tail.at(2), QStringLiteral("after"));
        QVERIFY(tail.heldBytes() <= ConsoleTail::kKeptBytes);
        // A pair of surrogates is never split.
        QString emoji = QString(ConsoleTail::kLongestLine - 1, u'z') + QStringLiteral("😀😀");
        tail.replaceLast(emoji);
        QVERIFY(!tail.last().at(ConsoleTail::kLongestLine - 2).isHighSurrogate());
    }

    // As a queue between threads: lines taken from the front, in order, the room used again,
    // and what was let go for room counted apart from what was taken.
    void takenFromTheFront()
    {
        ConsoleTail tail(64 * 1024);
        for (int i = 0; i < 5; ++i)
            tail.append(QString::number(i));
        QCOMPARE(tail.takeFirst(2), (QStringList{"0", "1"}));
        QCOMPARE(tail.size(), 3);
        QCOMPARE(tail.at(0), QStringLiteral("2"));
        QCOMPARE(tail.takeFirst(-1), (QStringList{"2", "3", "4"}));
        QVERIFY(tail.isEmpty());
        const qsizetype held = tail.heldBytes();
        tail.append(QStringLiteral("5"));
        QCOMPARE(tail.heldBytes(), held);
        QCOMPARE(tail.takeFirst(-1), QStringList{"5"});
        const QList<QString> output = outputOf(QStringLiteral("build lines"), 1024 * 1024);
        for (const QString &line : output)
            tail.append(line);
        QVERIFY(tail.dropped() > 0);
        QCOMPARE(tail.dropped() + tail.size(), output.size());
        QCOMPARE(tail.takeFirst(-1), output.mid(tail.dropped()));
    }

    // A line reader handing its lines to a console keeps its fast path: the console copies each
    // line in and keeps no reference to it, so the reader's room is its own again at once.
    void aConsoleKeepsNoReferenceToTheLine()
    {
        ConsoleTail tail;
        bool detached = true;
        LineReader reader([&](const QString &line) {
            tail.append(line);
            detached = detached && line.isDetached();
        });
        const QByteArray chunk = QByteArray("first line\nsecond line\n").repeated(1000);
        reader.feed(chunk);
        reader.feed(chunk);
        QVERIFY(detached);
        QCOMPARE(tail.size(), 4000);
    }

    // Every model whose log a console or a log disclosure shows keeps it in a ConsoleTail (the
    // lines view of the helper panes, ConsoleLines, keeps one too): a model that keeps its log
    // another way is named.
    void everyConsoleKeepsItsLinesInATail()
    {
        static const QRegularExpression logProperty(
            QStringLiteral("Q_PROPERTY\\((QStringList|QAbstractItemModel \\*) log(Lines)? "));
        QStringList faults;
        for (const auto &[path, text] : appSources({QStringLiteral("*.h")})) {
            if (!logProperty.match(text).hasMatch())
                continue;
            static const QRegularExpression kept(
                QStringLiteral("\\b(ConsoleTail|ConsoleLines) m_log;"));
            if (!kept.match(text).hasMatch())
                faults.append(path);
        }
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("a console's lines kept without a bound:\n") +
                            faults.join(u'\n')));
        // Every console and log disclosure of the screens shows one of those models' logs.
        static const QRegularExpression console(
            QStringLiteral("\\b(ConsoleView|LogDisclosure) \\{"));
        static const QRegularExpression given(QStringLiteral("\\n\\s*(lines|lineModel): (.*)"));
        int consoles = 0;
        for (const auto &[path, text] : appSources({QStringLiteral("*.qml")})) {
            if (!console.match(text).hasMatch())
                continue;
            for (auto it = given.globalMatch(text); it.hasNext();) {
                const QString bound = it.next().captured(2).trimmed();
                ++consoles;
                QVERIFY2(bound.contains(QRegularExpression(QStringLiteral("\\.log(Lines)?$"))),
                         qPrintable(path + QStringLiteral(": ") + bound));
            }
        }
        QVERIFY(consoles > 0);
    }
};

QTEST_GUILESS_MAIN(TestConsoleTail)
#include "tst_ConsoleTail.moc"
