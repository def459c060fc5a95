#include "AppSettings.h"
#include "ScreenHarness.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include "SettingsStore.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void defaultsWhenNothingIsStored()
    {
        TempHome home;
        AppSettings *s = AppSettings::instance();
        QCOMPARE(s->accent(), QStringLiteral("signal"));
        QCOMPARE(s->menuBarExtra(), true);
        QCOMPARE(s->textScale(), 0);
        QCOMPARE(s->appearance(), 0);
        QCOMPARE(s->onboardedVersion(), QString());
        QCOMPARE(s->resumeAtPermissions(), false);
        QCOMPARE(s->allowAutomation(), false);
        QCOMPARE(s->sentinelAtLaunch(), false);
    }

    void writesReachTheStoreAndNotifyOnce()
    {
        TempHome home;
        AppSettings *s = AppSettings::instance();
        QSignalSpy accent(s, &AppSettings::accentChanged);
        QSignalSpy scale(s, &AppSettings::textScaleChanged);
        QSignalSpy extra(s, &AppSettings::menuBarExtraChanged);

        s->setAccent(QStringLiteral("ember"));
        s->setAccent(QStringLiteral("ember"));
        s->setTextScale(3);
        s->setTextScale(3);
        s->setMenuBarExtra(true); // already the default: nothing to announce
        s->setMenuBarExtra(false);

        QCOMPARE(accent.count(), 1);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(extra.count(), 1);

        SettingsStore::flush();
        QSettings raw(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
        QCOMPARE(raw.value(QStringLiteral("accent")).toString(), QStringLiteral("ember"));
        QCOMPARE(raw.value(QStringLiteral("textScale")).toInt(), 3);
        QCOMPARE(raw.value(QStringLiteral("menuBarExtra")).toBool(), false);
    }

    void storedValuesAreReadBack()
    {
        TempHome home;
        {
            QSettings raw(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
            raw.setValue(QStringLiteral("onboardedVersion"), QStringLiteral("1"));
            raw.setValue(QStringLiteral("resumeAtPermissions"), true);
            raw.setValue(QStringLiteral("appearance"), 2);
        }
        SettingsStore::reload();
        AppSettings *s = AppSettings::instance();
        QCOMPARE(s->onboardedVersion(), QStringLiteral("1"));
        QCOMPARE(s->resumeAtPermissions(), true);
        QCOMPARE(s->appearance(), 2);
    }

    void malformedValuesReadAsDefaults()
    {
        TempHome home;
        {
            QSettings raw(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
            raw.setValue(QStringLiteral("textScale"), QStringLiteral("big"));
            raw.setValue(QStringLiteral("menuBarExtra"), QStringLiteral("maybe"));
            raw.setValue(QStringLiteral("allowAutomation"), QStringLiteral("yes please"));
        }
        SettingsStore::reload();
        AppSettings *s = AppSettings::instance();
        QCOMPARE(s->textScale(), 0);
        QCOMPARE(s->menuBarExtra(), true);
        QCOMPARE(s->allowAutomation(), false);
    }

    // A list read at a later start comes from the file's text, where a list of one is bare
    // text; the same text in another home is a file this process hasn't read yet.
    void listValuesReadFromTheFile_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("one") << QStringList{QStringLiteral("firewall")};
        QTest::newRow("two") << QStringList{QStringLiteral("firewall"),
                                            QStringLiteral("gatekeeper")};
        QTest::newRow("one with a comma") << QStringList{QStringLiteral("a, b")};
        QTest::newRow("none") << QStringList{};
    }
    void listValuesReadFromTheFile()
    {
        QFETCH(QStringList, stored);
        const QString key = QStringLiteral("someList");
        QByteArray written;
        {
            TempHome home;
            AppSettings::store(key, stored);
            SettingsStore::flush();
            QFile file(QSettings(QStringLiteral("Korvane"), QStringLiteral("Korvane")).fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            written = file.readAll();
        }
        TempHome nextStart;
        QSettings raw(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
        QVERIFY(QDir().mkpath(QFileInfo(raw.fileName()).absolutePath()));
        QFile file(raw.fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(written);
        file.close();
        SettingsStore::reload();
        QCOMPARE(AppSettings::stringListValue(key), stored);
    }

    void eachTestHomeHasItsOwnStore()
    {
        {
            TempHome first;
            AppSettings::instance()->setAccent(QStringLiteral("ember"));
        }
        TempHome second;
        QCOMPARE(AppSettings::instance()->accent(), QStringLiteral("signal"));
    }

    void qmlSeesTheSameObjectLive()
    {
        TempHome home;
        ScreenHarness harness;
        QQmlComponent component(harness.engine());
        ScreenHarness::compile(component,
                               "import QtQml\nimport Korvane\n"
                               "QtObject { property QtObject settings: AppSettings;"
                               " property int scale: AppSettings.textScale }",
                               QUrl(QStringLiteral("qrc:/settings-probe.qml")));
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        QCOMPARE(probe->property("settings").value<QObject *>(), AppSettings::instance());
        AppSettings::instance()->setTextScale(4);
        QCOMPARE(probe->property("scale").toInt(), 4);
    }
};

QTEST_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
