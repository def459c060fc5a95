#include "SettingsStore.h"
#include "TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QtTest>

namespace {

// What the settings store logged, from any thread (the saves run on one of their own).
QMutex settingsLogLock;
QStringList settingsLog;
QtMessageHandler settingsLogPrevious = nullptr;

void collectSettingsLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "korvane.settings") == 0) {
        QMutexLocker lock(&settingsLogLock);
        settingsLog << text;
    }
    settingsLogPrevious(type, context, text);
}

QStringList settingsLogSaying(const QString &start)
{
    QMutexLocker lock(&settingsLogLock);
    return settingsLog.filter(start);
}

// The bytes of the saved file itself: QSettings keeps the values a failed save could not write
// in a cache of its own, where a reader would find them though they are on no disk.
QByteArray savedBytes(const QString &file)
{
    QFile saved(file);
    return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
}

} // namespace

// A save that fails (a full disk, a folder that can't be written) keeps the changes in memory
// and tries again, on the next change and by itself a little later, on the save thread; the log
// says why (the system's error), once for each reason, not at every try.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.settings=true"));
        settingsLog.clear();
        settingsLogPrevious = qInstallMessageHandler(collectSettingsLog);
    }

    void cleanup()
    {
        qInstallMessageHandler(settingsLogPrevious);
        QLoggingCategory::setFilterRules(QString());
    }

    void unsavedChangesAreKeptAndSavedOnceTheyCan_data()
    {
        QTest::addColumn<bool>("byItself");
        QTest::newRow("tried again at the next change") << false;
        QTest::newRow("tried again later by itself") << true;
    }

    void unsavedChangesAreKeptAndSavedOnceTheyCan()
    {
        QFETCH(bool, byItself);
        TempHome home;
        const QString file = QSettings(QStringLiteral("Korvane"), QStringLiteral("Korvane")).fileName();
        const QString folder = QFileInfo(file).absolutePath();
        QVERIFY(file.startsWith(home.path()));
        // A file where the settings' folder should be: no save can get there, whoever runs this.
        home.write(QFileInfo(folder).fileName().prepend(QStringLiteral(".config/")), "in the way");
        QVERIFY(QFileInfo(folder).isFile());
        const QString couldNot = QStringLiteral("could not save the settings to ") + file;

        SettingsStore::setValue(QStringLiteral("accent"), QStringLiteral("ember"));
        if (byItself) {
            // The save thread found it can't, said so, and waits to try again.
            QVERIFY(QTest::qWaitFor([&] { return !settingsLogSaying(couldNot).isEmpty(); },
                                    kTryLimitMs));
        } else {
            SettingsStore::flush(); // one try, failed
            SettingsStore::setValue(QStringLiteral("textScale"), 2);
            SettingsStore::flush(); // another, failed the same way
        }
        QVERIFY(QFileInfo(folder).isFile());
        QCOMPARE(SettingsStore::value(QStringLiteral("accent")).toString(), QStringLiteral("ember"));
        const QStringList said = settingsLogSaying(couldNot);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(folder + QStringLiteral(" is not a folder")) &&
                     said.first().contains(QStringLiteral("(ENOTDIR)")),
                 qPrintable(said.first()));

        // The way is cleared.
        QVERIFY(QFile::remove(folder));
        if (byItself) {
            QVERIFY(QTest::qWaitFor([&] { return savedBytes(file).contains("accent=ember"); },
                                    kTryLimitMs));
        } else {
            SettingsStore::setValue(QStringLiteral("menuBarExtra"), false);
            SettingsStore::flush();
            const QByteArray saved = savedBytes(file);
            QVERIFY2(saved.contains("accent=ember") && saved.contains("textScale=2") &&
                         saved.contains("menuBarExtra=false"),
                     saved.constData());
        }
        QCOMPARE(settingsLogSaying(couldNot).size(), 1);
        SettingsStore::flush();
        QCOMPARE(settingsLogSaying(QStringLiteral("saved the settings to ") + file).size(), 1);
    }

    // Each reason is said once: after a save that worked, a new failure is said again.
    void aNewFailureIsSaidAgain()
    {
        TempHome home;
        const QString file = QSettings(QStringLiteral("Korvane"), QStringLiteral("Korvane")).fileName();
        const QString folder = QFileInfo(file).absolutePath();
        const QString couldNot = QStringLiteral("could not save the settings to ") + file;
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(QDir(folder).removeRecursively());
            home.write(QStringLiteral(".config/") + QFileInfo(folder).fileName(), "in the way");
            SettingsStore::setValue(QStringLiteral("round"), round);
            SettingsStore::flush();
            QCOMPARE(settingsLogSaying(couldNot).size(), round);
            QVERIFY(QFile::remove(folder));
            SettingsStore::flush();
            QVERIFY(savedBytes(file).contains(QByteArray("round=") + QByteArray::number(round)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_SettingsStore.moc"
