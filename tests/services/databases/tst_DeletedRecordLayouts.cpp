#include "DeletedRecordLayouts.h"
#include "SQLite.h"

#include <QTemporaryDir>
#include <QtTest>

// Deleted records of message databases SQLite itself laid out at every page size from 512 to
// 65536: rows deleted in patterns (the first ones, a range, the last ones, runs, one by one
// beside live ones), long rows on overflow pages, auto_vacuum none, full and incremental, rows
// rewritten in place, rows whose service alone was rewritten (moved by SQLite, the old copy left
// in free space) in three schemas. Each piece the reader gives is one record's fields: a
// deleted row, or an older version of a row deleted since, whole, or its start marked
// partial; never a row SQLite still reads (however the page kept a copy of it) nor, where
// the table has a key, an earlier version of one; of a table without a key, an earlier version
// that lost its row id only marked as perhaps one. Never a record's fields joined to its
// neighbour's, never a record cut short without saying so.
class TestDeletedRecordLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void eachPieceIsOneRecord_data()
    {
        QTest::addColumn<int>("index");
        const QList<DeletedRecordLayouts::Layout> layouts = DeletedRecordLayouts::recordLayouts();
        for (int i = 0; i < layouts.size(); ++i)
            QTest::newRow(qPrintable(layouts.at(i).name)) << i;
    }

    void eachPieceIsOneRecord()
    {
        QFETCH(int, index);
        const DeletedRecordLayouts::Layout layout = DeletedRecordLayouts::recordLayouts().at(index);
        const DeletedRecordLayouts::Database made =
            DeletedRecordLayouts::make(layout, m_folder.path());
        QVERIFY(!made.deletedRows.isEmpty());

        const SQLite::DeletedFragments found = SQLite::deletedFragments(made.path);
        QVERIFY(found.read);
        QVERIFY(!found.cut);
        QCOMPARE(found.rowIds.size(), found.pieces.size());
        QCOMPARE(found.partial.size(), found.pieces.size());
        QCOMPARE(found.mayBeEarlier.size(), found.pieces.size());

        const DeletedRecordLayouts::PieceScore score = DeletedRecordLayouts::scorePieces(
            made, found.pieces, found.rowIds, found.partial, found.mayBeEarlier);
        QVERIFY2(score.wrong() == 0,
                 qPrintable(QStringLiteral("%1 live, %2 cut unmarked, %3 of no one record, %4 "
                                           "given twice: %5")
                                .arg(score.live)
                                .arg(score.unmarked)
                                .arg(score.foreign)
                                .arg(score.twice)
                                .arg(score.examples.join(QStringLiteral(" || ")))));
        // What the database overwrote can't come back; nearly every deletion still whole in
        // the file does, whole.
        QVERIFY2(score.missed * 100 <= score.recoverable * 15,
                 qPrintable(QStringLiteral("%1 of %2 missed: %3")
                                .arg(score.missed)
                                .arg(score.recoverable)
                                .arg(score.missedExamples.join(QStringLiteral(" || ")))));
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestDeletedRecordLayouts)
#include "tst_DeletedRecordLayouts.moc"
