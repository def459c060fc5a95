#include "DriveTrashes.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// A mount table line for a file system mounted at point (written with the kernel's escapes).
QByteArray mountLine(int id, const QByteArray &point)
{
    return QByteArray::number(id) + " 1 0:" + QByteArray::number(id) + " / " + point +
           " rw,relatime shared:1 - tmpfs none rw\n";
}

} // namespace

class TestDriveTrashes : public QObject
{
    Q_OBJECT

private slots:
    // The drives below the home are the mounts strictly inside it, each once, named below the
    // home as it is given: not the home itself, not a folder whose name only starts like the
    // home's, and found where the home is reached through a link.
    void drivesBelowTheHome_data()
    {
        QTest::addColumn<QByteArray>("points"); // mount points, "|" between, "H" for the home
        QTest::addColumn<bool>("linkedHome");   // the home given as a link to where it is
        QTest::addColumn<QByteArray>("drives"); // below the home, "|" between
        QTest::newRow("a drive at ~/usb") << QByteArray("/|H/usb") << false << QByteArray("usb");
        QTest::newRow("the home itself is no drive below it")
            << QByteArray("/|H|H/usb") << false << QByteArray("usb");
        QTest::newRow("a sibling whose name starts like the home's")
            << QByteArray("/|Hx/usb|H-other") << false << QByteArray();
        QTest::newRow("mounted twice at one place, and deeper inside")
            << QByteArray("/|H/usb|H/usb|H/usb/inner") << false << QByteArray("usb|usb/inner");
        QTest::newRow("a blank in the name, as the table escapes it")
            << QByteArray("/|H/my\\040drive") << false << QByteArray("my drive");
        QTest::newRow("a home reached through a link")
            << QByteArray("/|H/usb") << true << QByteArray("usb");
    }
    void drivesBelowTheHome()
    {
        QFETCH(QByteArray, points);
        QFETCH(bool, linkedHome);
        QFETCH(QByteArray, drives);
        TempHome temp;
        const QByteArray real = QFile::encodeName(temp.mkdir("real home"));
        const QByteArray link = QFile::encodeName(temp.file("linked home"));
        QVERIFY(QFile::link(QFile::decodeName(real), QFile::decodeName(link)));
        QByteArray table;
        int id = 20;
        // The table names the home by where it really is, its blank escaped.
        QByteArray escaped = real;
        escaped.replace(" ", "\\040");
        for (QByteArray point : points.split('|'))
            table += mountLine(id++, point.replace("H", escaped));
        const QString mountinfo = temp.write("mountinfo", table);
        const QByteArray home = linkedHome ? link : real;
        QByteArrayList expected;
        for (const QByteArray &drive : drives.split('|')) {
            if (!drive.isEmpty())
                expected << home + '/' + drive;
        }
        QCOMPARE(DriveTrashes::drivesBelow(home, QFile::encodeName(mountinfo).constData()),
                 QList<QByteArray>(expected));
    }
};

QTEST_GUILESS_MAIN(TestDriveTrashes)
#include "tst_DriveTrashes.moc"
