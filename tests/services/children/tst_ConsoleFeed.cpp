#include "ConsoleFeed.h"
#include "LineReader.h"

#include <QThread>
#include <QtTest>

#include <atomic>

// Lines on their way from a child's reader to a console: taken in batches, one wake a batch;
// what waits is bounded as a console's tail is, and a batch counts what was let go before it.
class TestConsoleFeed : public QObject
{
    Q_OBJECT

private slots:
    void batchesInOrderOneWakeABatch()
    {
        std::atomic<int> wakes = 0;
        ConsoleFeed feed([&wakes] { ++wakes; });
        for (int i = 0; i < 2500; ++i)
            feed.push(QString::number(i));
        QCOMPARE(wakes.load(), 1);
        ConsoleFeed::Batch batch = feed.take(1000);
        QCOMPARE(batch.lines.size(), 1000);
        QCOMPARE(batch.lines.first(), QStringLiteral("0"));
        QVERIFY(batch.more);
        QCOMPARE(batch.dropped, 0);
        // More waits: the taker asks for it itself, so a new line wakes nobody.
        feed.push(QStringLiteral("2500"));
        QCOMPARE(wakes.load(), 1);
        batch = feed.take(-1);
        QCOMPARE(batch.lines.size(), 1501);
        QCOMPARE(batch.lines.last(), QStringLiteral("2500"));
        QVERIFY(!batch.more);
        feed.push(QStringLiteral("2501"));
        QCOMPARE(wakes.load(), 2);
    }

    // A reader on another thread feeding 100 MB while nothing is taken (the GUI thread busy):
    // what waits stays within a console's bound, and the batch taken at last holds the newest
    // lines and counts every one let go before them.
    void whatWaitsIsBounded()
    {
        ConsoleFeed feed([] {});
        const QByteArray line = QByteArray(99, 'x') + '\n';
        constexpr qsizetype kLines = 640 * 1600;
        QThread *reader = QThread::create([&] {
            LineReader lines([&feed](const QString &text) { feed.push(text); });
            const QByteArray chunk = line.repeated(640);
            for (qsizetype at = 0; at < kLines; at += 640)
                lines.feed(chunk);
            lines.feed(QByteArray("the end\n"));
        });
        reader->start();
        QVERIFY(reader->wait());
        delete reader;
        const ConsoleFeed::Batch batch = feed.take(-1);
        QCOMPARE(batch.lines.last(), QStringLiteral("the end"));
        QVERIFY(batch.dropped > 0);
        QCOMPARE(batch.dropped + batch.lines.size(), kLines + 1);
        qsizetype characters = 0;
        for (const QString &text : batch.lines)
            characters += text.size();
        QVERIFY2(characters * 2 <= ConsoleTail::kKeptBytes,
                 qPrintable(QString::number(characters)));
        QCOMPARE(ConsoleFeed::gapNote(batch.dropped),
                 QStringLiteral("\u2026 %1 lines not kept").arg(batch.dropped));
    }
};

QTEST_GUILESS_MAIN(TestConsoleFeed)
#include "tst_ConsoleFeed.moc"
