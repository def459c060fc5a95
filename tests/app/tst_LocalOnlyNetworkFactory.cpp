#include "LocalOnlyNetworkFactory.h"
#include "MarkupBeacon.h"
#include "PrivateTemp.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// The refusals logged while it lives.
class RefusalLog
{
public:
    RefusalLog() : m_previous(qInstallMessageHandler(&RefusalLog::handler)) { s_log = this; }
    ~RefusalLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

    [[nodiscard]] QStringList refusals() const { return m_refusals; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_log && QLatin1String(context.category) == QLatin1String("korvane.qml.network") &&
            type == QtWarningMsg)
            s_log->m_refusals << message;
        else if (s_log && s_log->m_previous)
            s_log->m_previous(type, context, message);
    }

    static inline RefusalLog *s_log = nullptr;
    QtMessageHandler m_previous;
    QStringList m_refusals;
};

// A window of three texts laid out as markup, each with a picture of the beacon.
std::unique_ptr<QObject> markupWindow(QQmlEngine &engine, const MarkupBeacon &beacon)
{
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nWindow {\n    visible: true\n"
                                     "    Column {\n        Repeater {\n            model: 3\n"
                                     "            Text { text: '<img src=\"%1\">Example Domain' }\n"
                                     "        }\n    }\n}\n")
                          .arg(beacon.url(QStringLiteral("beacon.png")).toString())
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> window(component.create());
    if (!window)
        qWarning().noquote() << component.errorString();
    return window;
}

} // namespace

// The QML engine's network access: the app's own files, nothing else.
class TestLocalOnlyNetworkFactory : public QObject
{
    Q_OBJECT

private slots:
    void allows_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");
        const QString folder = privateTempFolder();
        QVERIFY(!folder.isEmpty());
        QTest::newRow("the app's own file") << QUrl("qrc:/Korvane/ui/Card.qml") << true;
        QTest::newRow("a resource that names a host") << QUrl("qrc://elsewhere/x.png") << false;
        QTest::newRow("a picture in the private folder")
            << QUrl::fromLocalFile(folder + "/thumb.png") << true;
        QTest::newRow("out of the private folder")
            << QUrl::fromLocalFile(folder + "/../../etc/passwd") << false;
        QTest::newRow("a file elsewhere") << QUrl("file:///etc/passwd") << false;
        QTest::newRow("a file of another host") << QUrl("file://server/share/x.png") << false;
        QTest::newRow("the web") << QUrl("http://127.0.0.1:9/beacon.png") << false;
        QTest::newRow("the secure web") << QUrl("https://example.com/x.png") << false;
        QTest::newRow("ftp") << QUrl("ftp://example.com/x.png") << false;
        QTest::newRow("data") << QUrl("data:image/png;base64,iVBORw0KGgo=") << false;
        QTest::newRow("no scheme") << QUrl("beacon.png") << false;
    }
    void allows()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        QCOMPARE(LocalOnlyNetworkFactory::allows(url), allowed);
    }

    // Texts laid out as markup ask for the picture of their <img src>: the engine refuses it,
    // says so once, and nothing reaches the listener.
    void refusesAndSaysSoOnce()
    {
        MarkupBeacon beacon;
        QVERIFY(beacon.isListening());
        RefusalLog log;
        LocalOnlyNetworkFactory network;
        QQmlEngine engine;
        network.install(&engine);
        const std::unique_ptr<QObject> window = markupWindow(engine, beacon);
        QVERIFY(window);
        QTRY_COMPARE(log.refusals().size(), 1);
        // The other two texts' asks have come and gone by the time the window has drawn.
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow *>(window.get())));
        QTest::qWait(100);
        QCOMPARE(log.refusals().size(), 1);
        QVERIFY2(log.refusals().constFirst().contains(beacon.url("beacon.png").toString()),
                 qPrintable(log.refusals().constFirst()));
        QCOMPARE(beacon.requests(), QStringList());
    }

    // What the factory stands between: an engine of its own reaches the listener.
    void withoutItTheEngineFetches()
    {
        MarkupBeacon beacon;
        QQmlEngine engine;
        const std::unique_ptr<QObject> window = markupWindow(engine, beacon);
        QVERIFY(window);
        // The request is read once its line has come whole, not at the connection.
        QTRY_VERIFY_WITH_TIMEOUT(!beacon.wholeRequests().isEmpty(), kTryLimitMs);
        QVERIFY2(beacon.wholeRequests().constFirst().startsWith("GET /beacon.png"),
                 qPrintable(beacon.wholeRequests().constFirst()));
    }
};

QTEST_MAIN(TestLocalOnlyNetworkFactory)
#include "tst_LocalOnlyNetworkFactory.moc"
