#include "MountNamespace.h"
#include "TempHome.h"
#include "WriteProbe.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/mount.h>

// Why a save can't be made, as the system says it, for each way a save's place can refuse it.
class TestWriteProbe : public QObject
{
    Q_OBJECT

private slots:
    void namesTheSystemsReason_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a file where the folder is") << "file in the way" << "(ENOTDIR)";
        QTest::newRow("a full disk") << "full disk" << "(ENOSPC)";
        QTest::newRow("a folder where the file is") << "folder in the way" << "(EISDIR)";
        QTest::newRow("room enough") << "" << "";
    }

    void namesTheSystemsReason()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        TempHome home;
        const QString file = home.file(QStringLiteral("config/app/app.conf"));
        const QString decoy = home.write(QStringLiteral("config/decoy"), "kept");
        const auto probe = [&file]() -> std::string {
            const auto refusal = WriteProbe::whyNotSaved(file, 8192);
            return refusal ? refusal->text().toStdString() : std::string();
        };
        QByteArray said;
        if (setup == u"full disk") {
            const QString drive = home.mkdir(QStringLiteral("config/app"));
            said = inMountNamespace([&]() -> std::string {
                if (::mount("none", QFile::encodeName(drive).constData(), "tmpfs", 0,
                            "size=64k") != 0)
                    return "skip: no tmpfs can be mounted here";
                QFile filler(drive + QStringLiteral("/filler"));
                if (!filler.open(QIODevice::WriteOnly))
                    return "the filler can't be made";
                while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
                }
                filler.close();
                return probe();
            });
            if (said.startsWith("skip: "))
                QSKIP(said.constData());
        } else {
            if (setup == u"file in the way")
                home.write(QStringLiteral("config/app"), "in the way");
            else if (setup == u"folder in the way")
                home.mkdir(QStringLiteral("config/app/app.conf"));
            said = QByteArray::fromStdString(probe());
        }
        if (expected.isEmpty())
            QVERIFY2(said.isEmpty(), said.constData());
        else
            QVERIFY2(said.contains(expected.toUtf8()), said.constData());
        // Nothing left behind: no probe file, the decoy beside it unchanged.
        QCOMPARE(QDir(home.file(QStringLiteral("config/app")))
                     .entryList({QStringLiteral(".korvane-save-probe-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        QFile kept(decoy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestWriteProbe)
#include "tst_WriteProbe.moc"
