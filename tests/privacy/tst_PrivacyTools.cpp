#include "ClipboardTool.h"
#include "DataLogsTool.h"
#include "RecordingPlayer.h"
#include "RecordingsTool.h"
#include "TempHome.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMimeData>
#include <QtTest>

#include <sys/stat.h>

namespace {

void setAge(const QString &path, int daysAgo)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo),
                             QFileDevice::FileModificationTime));
}

} // namespace

class TestPrivacyTools : public QObject
{
    Q_OBJECT

private slots:
    void describesClipboard_data();
    void describesClipboard();
    void systemClipboardReadAndClear();
    void listsRecordings();
    void listsSameFolderOnce();
    void playsNothingWithoutASoundOutput();
    void reportKinds_data();
    void reportKinds();
    void listsReports();
    void readsAtMostTheLimit();
    void readRepairsCutCharacter();
    void unreadableReport();
};

void TestPrivacyTools::describesClipboard_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("content");
    QTest::newRow("text") << "Text"
                          << "two lines"
                          << "text.alignleft" << 0;
    QTest::newRow("long text") << "Text" << QString(160, u'a') << "text.alignleft" << 1;
    QTest::newRow("blank text then files") << "File"
                                           << "a.txt, b c.pdf, it's.png"
                                           << "doc" << 2;
    QTest::newRow("image") << "Image"
                           << "An image is on the clipboard."
                           << "photo" << 3;
    QTest::newRow("custom types") << "Data"
                                  << "application/x-a, application/x-b, application/x-c"
                                  << "square.on.square" << 4;
    QTest::newRow("nothing") << "Empty"
                             << "Nothing is on the clipboard right now."
                             << "checkmark.circle" << 5;
}

void TestPrivacyTools::describesClipboard()
{
    QFETCH(QString, kind);
    QFETCH(QString, preview);
    QFETCH(QString, symbol);
    QFETCH(int, content);
    QMimeData data;
    switch (content) {
    case 0:
        data.setText(QStringLiteral("two\nlines"));
        break;
    case 1:
        data.setText(QString(100, u'a') + u'\n' + QString(99, u'a'));
        break;
    case 2:
        data.setText(QStringLiteral("  \n\r\t "));
        data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b c.pdf"),
                      QUrl::fromLocalFile("/tmp/it's.png")});
        break;
    case 3:
        data.setImageData(QImage(4, 4, QImage::Format_RGB32));
        break;
    case 4:
        for (const char *type : {"application/x-a", "application/x-b", "application/x-c",
                                 "application/x-d", "application/x-e"})
            data.setData(QString::fromLatin1(type), "x");
        break;
    default:
        break;
    }
    const ClipboardInfo info = ClipboardTool::describe(&data);
    QCOMPARE(info.kind, kind);
    if (content == 1)
        QCOMPARE(info.preview, QString(100, u'a') + u' ' + QString(59, u'a'));
    else if (content != 0)
        QCOMPARE(info.preview, preview);
    else
        QCOMPARE(info.preview, QStringLiteral("two lines"));
    QCOMPARE(info.symbol, symbol);
    QCOMPARE(info.isEmpty, kind == u"Empty");
}

void TestPrivacyTools::systemClipboardReadAndClear()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("hunter2"));
    QTRY_COMPARE(ClipboardTool::read().kind, QStringLiteral("Text"));
    const ClipboardInfo cleared = ClipboardTool::clear();
    QCOMPARE(cleared.kind, QStringLiteral("Empty"));
    QVERIFY(cleared.isEmpty);
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
}

void TestPrivacyTools::listsRecordings()
{
    TempHome home;
    const QStringList folders = RecordingsTool::folders(home.path());
    QCOMPARE(folders.size(), 3);
    const QString dir = folders.at(2).mid(home.path().size() + 1);
    setAge(home.write(dir + "/Old memo.m4a", QByteArray(300, 'a')), 10);
    setAge(home.write(dir + "/New memo.M4A", QByteArray(200, 'a')), 1);
    setAge(home.write(dir + "/Middle.caf", QByteArray(100, 'a')), 5);
    home.write(dir + "/notes.txt", "not audio");
    home.write(dir + "/.hidden.m4a", "hidden");

    const QList<Recording> recordings = RecordingsTool::list(folders);
    QStringList names;
    for (const Recording &r : recordings)
        names << r.name;
    QCOMPARE(names, (QStringList{"New memo", "Middle", "Old memo"}));
    QCOMPARE(recordings.at(2).bytes, 300);
    QCOMPARE(recordings.at(0).path, home.file(dir + "/New memo.M4A"));
    QVERIFY(!recordings.at(0).id.isEmpty());
    QVERIFY(recordings.at(0).id != RecordingsTool::list(folders).at(0).id);
}

void TestPrivacyTools::listsSameFolderOnce()
{
    // Two names of one folder, as on a volume that ignores case.
    TempHome home;
    const QStringList folders = RecordingsTool::folders(home.path());
    QDir().mkpath(folders.at(0));
    home.write(folders.at(0).mid(home.path().size() + 1) + "/Memo.m4a", "a");
    QDir().mkpath(QFileInfo(folders.at(1)).absolutePath());
    QVERIFY(QFile::link(folders.at(0), folders.at(1)));
    QCOMPARE(RecordingsTool::list(folders).size(), 1);
}

// Without a sound output the media backend would write the sound to a device that isn't
// there and take the app down: the press plays nothing and the player says why.
void TestPrivacyTools::playsNothingWithoutASoundOutput()
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        QSKIP("This system has a sound output.");
    TempHome home;
    const QString memo = home.write("memo.m4a", QByteArray(2000, 'a'));
    RecordingPlayer player;
    player.toggle(QUrl::fromLocalFile(memo));
    QCOMPARE(player.playingKey(), QString());
    QCOMPARE(player.notice(), QString("This system has no sound output to play recordings on."));
}

void TestPrivacyTools::reportKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("kind");
    QTest::newRow("ips") << "Safari-2026-01-02-101112.ips"
                         << "Safari"
                         << "Crash report";
    QTest::newRow("crash") << "Mail_2026.crash"
                           << "Mail"
                           << "Crash report";
    QTest::newRow("spin") << "Finder-2026.spin"
                          << "Finder"
                          << "Hang report";
    QTest::newRow("panic") << "Kernel-2026.panic"
                           << "Kernel"
                           << "Kernel panic";
    QTest::newRow("two extensions") << "Xcode_2026.cpu_resource.diag"
                                    << "Xcode"
                                    << "Energy / performance";
    QTest::newRow("wakeups") << "bird.wakeups_resource"
                             << "bird.wakeups"
                             << "Diagnostic";
    QTest::newRow("other") << "Photos-1.log"
                           << "Photos"
                           << "Diagnostic";
    QTest::newRow("no separator") << "report.ips"
                                  << "report.ips"
                                  << "Crash report";
    QTest::newRow("only separators before the extension") << "-_-.hang"
                                                          << ".hang"
                                                          << "Hang report";
}

void TestPrivacyTools::reportKinds()
{
    QFETCH(QString, name);
    QFETCH(QString, app);
    QFETCH(QString, kind);
    QCOMPARE(DataLogsTool::app(name), app);
    QCOMPARE(DataLogsTool::kind(QFileInfo(name).suffix()), kind);
}

void TestPrivacyTools::listsReports()
{
    TempHome home;
    const QStringList folders = DataLogsTool::folders(home.path(), home.file("system"));
    QCOMPARE(folders.at(0), home.file("Library/Logs/DiagnosticReports"));
    QCOMPARE(folders.at(1), home.file("system/Library/Logs/DiagnosticReports"));
    setAge(home.write("Library/Logs/DiagnosticReports/Safari-2026.ips", "crash"), 3);
    home.write("Library/Logs/DiagnosticReports/README", "no extension");
    setAge(home.write("system/Library/Logs/DiagnosticReports/Kernel-2026.panic", "panic"), 1);

    const QList<DataLog> logs = DataLogsTool::list(folders);
    QCOMPARE(logs.size(), 2);
    QCOMPARE(logs.at(0).name, QStringLiteral("Kernel-2026.panic"));
    QCOMPARE(logs.at(0).kind, QStringLiteral("Kernel panic"));
    QCOMPARE(logs.at(1).app, QStringLiteral("Safari"));
    QCOMPARE(logs.at(1).bytes, 5);
}

void TestPrivacyTools::readsAtMostTheLimit()
{
    TempHome home;
    QByteArray megabyte(1024 * 1024, 'x');
    megabyte[199999] = 'E';
    megabyte[200000] = 'Z';
    const QString path = home.write("big.ips", megabyte);
    const QString text = DataLogsTool::read(path, 200000);
    QCOMPARE(text.size(), 200000);
    QVERIFY(text.endsWith(u'E'));
}

void TestPrivacyTools::readRepairsCutCharacter()
{
    TempHome home;
    // "é" is two bytes; the limit falls between them. Invalid bytes are repaired too.
    const QString path = home.write("cut.ips", QByteArray("abc\xc3\xa9") + "\xff" + "def");
    QCOMPARE(DataLogsTool::read(path, 4), QStringLiteral("abc\uFFFD"));
    QCOMPARE(DataLogsTool::read(path, 100), QStringLiteral("abcé\uFFFDdef"));
    QCOMPARE(DataLogsTool::read(home.write("empty.ips", ""), 100), QString());
}

void TestPrivacyTools::unreadableReport()
{
    TempHome home;
    QCOMPARE(DataLogsTool::read(home.file("gone.ips"), 100),
             QStringLiteral("Couldn't read this report."));
    // A named pipe among the reports is never opened: it would wait for a writer for ever.
    const QString pipe = home.file("pipe.ips");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QCOMPARE(DataLogsTool::read(pipe, 100), QStringLiteral("Couldn't read this report."));
}

QTEST_MAIN(TestPrivacyTools)
#include "tst_PrivacyTools.moc"
