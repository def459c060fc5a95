#include "ScreenHarness.h"

#include <QQuickWindow>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTitleAndRenders()
    {
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/Main.qml")));
        QCOMPARE(harness.window()->title(), QStringLiteral("Korvane"));
        QVERIFY(!harness.savePng(QStringLiteral("main-window")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
