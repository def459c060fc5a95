#include "DeletedRecordLayouts.h"
#include "DeviceModel.h"
#include "MessageStores.h"

#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

// Deleted-record traces over message databases SQLite itself laid out in every way a phone's
// may be: a record present in the live table is never a trace, and a deleted record is one
// trace, whole. A deleted row is judged by its own row: another row that names it, or holds a
// text it holds, never hides it.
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

    // The phone's message table (replies that name the message they answer, one live message
    // left on an account, a text sent to two people, rows the phone changed or moved), a
    // message table without a key column, and voicemail: every deletion still whole in the
    // file is shown, as often as it was deleted; besides, only what is left of deletions later
    // writes took, and the versions rows had before a change moved them: of rows deleted since,
    // and where no key column tells them, of live rows, said to be perhaps such copies.
    void eachDeletionIsShownAndNoLiveRow_data()
    {
        QTest::addColumn<int>("index");
        const QList<MessageStores::Layout> layouts = MessageStores::layouts();
        for (int i = 0; i < layouts.size(); ++i)
            QTest::newRow(qPrintable(layouts.at(i).name)) << i;
    }

    void eachDeletionIsShownAndNoLiveRow()
    {
        QFETCH(int, index);
        const MessageStores::Store made =
            MessageStores::make(MessageStores::layouts().at(index), m_folder.path());
        QVERIFY(!made.deleted.isEmpty() && !made.live.isEmpty());
        const BackupQueries::Database db{made.path, std::nullopt, false};
        const DeviceModel::GhostReport report =
            made.voicemail ? DeviceModel::buildGhostReport(db, std::nullopt, std::nullopt)
                           : DeviceModel::buildGhostReport(std::nullopt, std::nullopt, db);
        const QStringList &traces = made.voicemail ? report.voicemailText : report.messagesText;
        const int earlier = made.voicemail ? report.voicemailEarlier : report.messagesEarlier;
        const int mayBeEarlier =
            made.voicemail ? report.voicemailMayBeEarlier : report.messagesMayBeEarlier;

        // Each deletion takes one trace of its text; what is left must be an older version.
        QHash<QString, int> left;
        for (const QString &trace : traces)
            ++left[trace];
        QStringList missing;
        for (const QString &text : made.deleted) {
            if (left.value(text) > 0)
                --left[text];
            else
                missing.append(text);
        }
        const auto takeFrom = [&left](const QStringList &texts) {
            int taken = 0;
            for (const QString &text : texts) {
                if (left.value(text) > 0) {
                    --left[text];
                    ++taken;
                }
            }
            return taken;
        };
        takeFrom(made.overwritten);
        takeFrom(made.olderOfDeleted);
        const int olderOfLiveShown = made.keyed ? 0 : takeFrom(made.olderOfLive);
        // What is left of a deleted record a later write took in part: its text's start.
        const QStringList gone = made.deleted + made.overwritten + made.olderOfDeleted;
        QStringList noDeletion;
        for (auto it = left.cbegin(); it != left.cend(); ++it) {
            const auto cutOf = [&it](const QString &text) {
                return it.key().size() >= 8 && text.size() > it.key().size() &&
                       text.startsWith(it.key());
            };
            for (int n = 0; n < it.value() && !std::any_of(gone.cbegin(), gone.cend(), cutOf); ++n)
                noDeletion.append(it.key());
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 deletions not shown: %3")
                                .arg(missing.size())
                                .arg(made.deleted.size())
                                .arg(missing.mid(0, 5).join(QStringLiteral(" | ")))));
        QVERIFY2(noDeletion.isEmpty(),
                 qPrintable(QStringLiteral("%1 shown that were no deletion: %2")
                                .arg(noDeletion.size())
                                .arg(noDeletion.mid(0, 5).join(QStringLiteral(" | ")))));
        if (made.keyed) {
            QCOMPARE(mayBeEarlier, 0);
            if (!made.olderOfLive.isEmpty())
                QVERIFY2(earlier > 0, "the live rows' earlier versions are counted apart");
        } else {
            QVERIFY2(mayBeEarlier >= olderOfLiveShown,
                     qPrintable(QStringLiteral("%1 earlier versions shown, %2 said to be perhaps")
                                    .arg(olderOfLiveShown)
                                    .arg(mayBeEarlier)));
        }
    }

    // Stores that once gave too much or too little, replayed: the traces are their deletions,
    // each once and whole.
    void replayedStoresShowTheirDeletions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("voicemail");
        QTest::addColumn<QStringList>("deleted");
        QStringList messages;
        for (int i = 5; i < 2005; ++i)
            messages << QStringLiteral("deleted secret message number %1 zebra")
                            .arg(i, 5, 10, QLatin1Char('0'));
        QTest::newRow("2000 messages deleted after 5 live ones")
            << QStringLiteral("sms-2000-deleted-5-live.sqlite") << false << messages;
        QTest::newRow("voicemails deleted, their callers' numbers whole")
            << QStringLiteral("voicemail-deleted-number.sqlite") << true
            << QStringList{"+4915193497396", "+4915128369502", "+4915163182922", "+4915174948154",
                           "+4915117638685", "+4915106541001", "+4915109648089", "+4915111863197",
                           "+4915112219074", "+4915183442864", "+4915102392803", "+4915195284020",
                           "+4915114646933", "+4915112019620", "+4915160010663", "+4915136002505",
                           "+4915184025738", "+4915149760617", "+4915106330909", "+4915140048396"};
    }

    void replayedStoresShowTheirDeletions()
    {
        QFETCH(QString, file);
        QFETCH(bool, voicemail);
        QFETCH(QStringList, deleted);
        // A copy: the reader looks beside it for a log.
        const QString path = m_folder.filePath(file);
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(KORVANE_FIXTURES_DIR "/deleted-records/") + file, path));
        const BackupQueries::Database db{path, std::nullopt, false};
        const DeviceModel::GhostReport report =
            voicemail ? DeviceModel::buildGhostReport(db, std::nullopt, std::nullopt)
                      : DeviceModel::buildGhostReport(std::nullopt, std::nullopt, db);
        QStringList traces = voicemail ? report.voicemailText : report.messagesText;
        traces.sort();
        deleted.sort();
        QCOMPARE(traces, deleted);
    }

private:
    QTemporaryDir m_folder;
    QHash<QString, DeletedRecordLayouts::Database> m_made;
};

QTEST_GUILESS_MAIN(TestGhostLayouts)
#include "tst_GhostLayouts.moc"
