#include "DeletedRecordLayouts.h"
#include "DeviceModel.h"

#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

// Deleted-record traces over message databases SQLite itself laid out in every way a phone's
// may be: a record present in the live table is never a trace, and a deleted record is one
// trace, whole.
class TestGhostLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Made once and shared by the rows: each is small, but together they take a moment.
        for (const DeletedRecordLayouts::Layout &layout : DeletedRecordLayouts::layouts())
            m_made.insert(layout.name, DeletedRecordLayouts::make(layout, m_folder.path()));
    }

    void eachDeletionIsOneWholeTrace_data()
    {
        QTest::addColumn<QString>("layout");
        for (const DeletedRecordLayouts::Layout &layout : DeletedRecordLayouts::layouts())
            QTest::newRow(qPrintable(layout.name)) << layout.name;
    }

    void eachDeletionIsOneWholeTrace()
    {
        QFETCH(QString, layout);
        const DeletedRecordLayouts::Database &made = m_made.value(layout);
        const DeviceModel::GhostReport report = DeviceModel::buildGhostReport(
            std::nullopt, std::nullopt, BackupQueries::Database{made.path, made.log, false});
        QVERIFY(report.messagesRead);
        QCOMPARE(report.messages, report.messagesText.size());
        const DeletedRecordLayouts::Score score =
            DeletedRecordLayouts::score(made, report.messagesText);
        QVERIFY2(score.falseTraces == 0,
                 qPrintable(QStringLiteral("%1 false traces, %2 of them live: %3")
                                .arg(score.falseTraces)
                                .arg(score.live)
                                .arg(score.examples.join(QStringLiteral(" | ")))));
        // What the database overwrote can't come back; nearly everything else does (a page
        // rewritten again and again keeps cells that overlap one another in its gap, and of
        // those some are read as nothing).
        QVERIFY2(score.missed * 100 <= score.recoverable * 15,
                 qPrintable(QStringLiteral("%1 of %2 missed: %3")
                                .arg(score.missed)
                                .arg(score.recoverable)
                                .arg(score.missedExamples.join(u'|'))));
    }

private:
    QTemporaryDir m_folder;
    QHash<QString, DeletedRecordLayouts::Database> m_made;
};

QTEST_GUILESS_MAIN(TestGhostLayouts)
#include "tst_GhostLayouts.moc"
