#include "DesktopActions.h"
#include "FileReveal.h"
#include "TempHome.h"

#include <QFile>
#include <QtTest>

class TestFileReveal : public QObject
{
    Q_OBJECT

private slots:
    // Only macOS has a Finder; menus and buttons elsewhere name the file manager.
    void labelsNameThisSystemsFileManager()
    {
#ifdef Q_OS_MACOS
        QCOMPARE(DesktopActions::showInFileManagerLabel(), QStringLiteral("Show in Finder"));
        QCOMPARE(DesktopActions::revealInFileManagerLabel(), QStringLiteral("Reveal in Finder"));
#else
        QCOMPARE(DesktopActions::showInFileManagerLabel(), QStringLiteral("Show in file manager"));
        QCOMPARE(DesktopActions::revealInFileManagerLabel(),
                 QStringLiteral("Reveal in file manager"));
#endif
    }

    // The path reaches the file manager as one quoted URI, commas encoded so dbus-send
    // doesn't split it into several items, quotes unable to end the shell word.
    void asksTheFileManagerToShowTheItem()
    {
        TempHome home;
        const QString log = home.file(QStringLiteral("dbus-args.txt"));
        home.installScript(QStringLiteral("dbus-send"),
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                               log.toUtf8() + "\n");
        const QString path = home.write(QStringLiteral("it's, a $(file).txt"), "x");
        revealInFileManager(path);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
        QTest::qWait(100);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList args = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(args.contains(QStringLiteral("--dest=org.freedesktop.FileManager1")));
        QVERIFY(args.contains(QStringLiteral("org.freedesktop.FileManager1.ShowItems")));
        const QString uri = QStringLiteral("array:string:") +
                            QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())
                                .replace(u',', QLatin1String("%2C"));
        QVERIFY2(args.contains(uri), qPrintable(args.join(u'|')));
        QVERIFY(!uri.mid(13).contains(u','));
        QCOMPARE(QUrl(uri.mid(13)).toLocalFile(), path);
    }
};

QTEST_MAIN(TestFileReveal)
#include "tst_FileReveal.moc"
