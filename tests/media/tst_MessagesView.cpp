#include "AppModel.h"
#include "AppSettings.h"
#include "MessagesFixture.h"
#include "MessagesModel.h"
#include "Module.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using namespace MessagesFixture;
using ScreenQuery::clickItem;
using ScreenQuery::findVisibleItem;
using ScreenQuery::itemsNamed;
using ScreenQuery::shownTexts;

namespace {

// A chat database with two conversations; the first holds a picture, a file, an edited and
// three deleted messages.
void writeChats(const TempHome &home)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    home.mkdir("Library/Messages/Attachments");
    QVERIFY(picture.save(home.file("Library/Messages/Attachments/IMG_0001.JPG"), "JPG"));
    home.write("Library/Messages/Attachments/report.pdf", "%PDF-1.4");
    QVERIFY(execSql(
        home.file("Library/Messages/chat.db"),
        schema() +
            "INSERT INTO handle VALUES (1, 'ann@example.com');"
            "INSERT INTO chat VALUES (1, 'Ann', 'ann@example.com', 'iMessage');"
            "INSERT INTO chat VALUES (2, 'Family', 'fam', 'SMS');"
            "INSERT INTO message VALUES (1, 'Are you coming tonight?', NULL, 0, 100, 1, 0, 0, 0);"
            "INSERT INTO message VALUES (2, 'Yes, on my way. Here is the photo from last week.', "
            "NULL, 1, 200, NULL, 0, 0, 0);"
            "INSERT INTO message VALUES (3, 'Sorry, wrong chat', NULL, 0, 300, 1, 0, 50, 0);"
            "INSERT INTO message VALUES (4, 'See the report', NULL, 1, 400, NULL, 0, 0, 70);"
            "INSERT INTO message VALUES (5, '', NULL, 0, 500, 1, 0, 90, 0);"
            "INSERT INTO message VALUES (6, 'Lost one', NULL, 0, 600, 1, 0, 0, 0);"
            "INSERT INTO message VALUES (7, 'Hi all', NULL, 0, 700, 1, 0, 0, 0);"
            "INSERT INTO chat_message_join VALUES (1, 1);"
            "INSERT INTO chat_message_join VALUES (1, 2);"
            "INSERT INTO chat_message_join VALUES (1, 3);"
            "INSERT INTO chat_message_join VALUES (1, 4);"
            "INSERT INTO chat_message_join VALUES (1, 5);"
            "INSERT INTO chat_recoverable_message_join VALUES (1, 6);"
            "INSERT INTO chat_message_join VALUES (2, 7);"
            "INSERT INTO attachment VALUES (1, '~/Library/Messages/Attachments/IMG_0001.JPG');"
            "INSERT INTO attachment VALUES (2, '~/Library/Messages/Attachments/report.pdf');"
            "INSERT INTO message_attachment_join VALUES (2, 1);"
            "INSERT INTO message_attachment_join VALUES (4, 2);"));
}

QString textOf(QQuickItem *root, const char *name)
{
    QQuickItem *item = findVisibleItem(root, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

bool waitForSignal(QSignalSpy &spy)
{
    return !spy.isEmpty() || spy.wait(30000);
}

// The row of the conversation with that name.
QQuickItem *conversationNamed(QQuickItem *root, const QString &name)
{
    for (QQuickItem *item : itemsNamed(root, "conversationName")) {
        if (item->isVisible() && item->property("text").toString() == name)
            return item;
    }
    return nullptr;
}

} // namespace

class TestMessagesView : public QObject
{
    Q_OBJECT

private slots:
    // When Messages can't be read the card names the real cause, and asks for Full Disk
    // Access only where that is what keeps the database out: not for a missing database,
    // nor for one that holds no conversations.
    void cardNamesTheCause_data()
    {
        QTest::addColumn<QByteArray>("database");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("error");
        QTest::newRow("no database at all")
            << QByteArray() << QStringLiteral("Messages can't be read")
            << QStringLiteral("No Messages database found on this Mac.");
        QTest::newRow("a database without a chat table")
            << QByteArray("CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT);")
            << QStringLiteral("Messages can't be read")
            << QStringLiteral("This Messages database has no chat table, so it holds no "
                              "conversations Korvane can read. It may be damaged, or come from a "
                              "version of Messages Korvane doesn't know.");
    }
    void cardNamesTheCause()
    {
        QFETCH(QByteArray, database);
        QFETCH(QString, title);
        QFETCH(QString, error);
        TempHome home;
        if (!database.isEmpty())
            QVERIFY(execSql(home.file("Library/Messages/chat.db"), database));
        MessagesModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("media/MessagesView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QTRY_VERIFY(!model.isLoading() && model.loadError());
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QCOMPARE(textOf(root, "accessTitle"), title);
        QCOMPARE(textOf(root, "accessError"), error);
        QVERIFY(!model.loadErrorNeedsAccess());
        QVERIFY(!findVisibleItem(root, "openFullDiskAccess"));
        QVERIFY(!shownTexts(root).contains("Full Disk Access needed"));
        QVERIFY(!harness.savePng(QStringLiteral("messages-cause-") +
                                 QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void listSearchAndThread_data()
    {
        QTest::addColumn<int>("textScale");
        QTest::newRow("standard") << 0;
        QTest::newRow("largest text") << 4;
    }
    void listSearchAndThread()
    {
        QFETCH(int, textScale);
        TempHome home;
        writeChats(home);
        AppSettings::instance()->setTextScale(textScale);
        MessagesModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("media/MessagesView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QTRY_VERIFY(!model.isLoading() && model.conversationCount() == 2);
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QCOMPARE(textOf(root, "listCaption"), QStringLiteral("2 conversations"));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QVERIFY(!harness.savePng("messages-list-" + tag).isEmpty());

        model.setSearch("FAM");
        harness.settle();
        QCOMPARE(textOf(root, "listCaption"), QStringLiteral("1 conversations"));
        model.setSearch("nobody");
        harness.settle();
        QCOMPARE(textOf(root, "emptyList"), QStringLiteral("No matches."));
        model.setSearch("");
        harness.settle();

        QSignalSpy loaded(&model, &MessagesModel::threadLoaded);
        QQuickItem *ann = conversationNamed(root, "Ann");
        QVERIFY(ann);
        QVERIFY(clickItem(harness.window(), ann));
        QVERIFY(model.hasSelection());
        QVERIFY(waitForSignal(loaded));
        harness.settle(300);
        QCOMPARE(textOf(root, "threadName"), QStringLiteral("Ann"));
        QCOMPARE(textOf(root, "deletedText"), QStringLiteral("3 deleted"));
        const QStringList texts = shownTexts(root);
        QVERIFY(texts.contains("Are you coming tonight?"));
        QVERIFY(texts.contains("(deleted, content not recoverable)") || texts.contains("Lost one"));
        QVERIFY(texts.contains("Edited"));
        QVERIFY(texts.contains("report.pdf"));
        QVERIFY(!harness.savePng("messages-thread-" + tag).isEmpty());

        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "backToConversations")));
        harness.settle();
        QVERIFY(!model.hasSelection());
        QCOMPARE(textOf(root, "listCaption"), QStringLiteral("2 conversations"));
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void inTheRealWindow()
    {
        TempHome home;
        writeChats(home);
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::Messages);
        QTRY_VERIFY(!app.messages()->isLoading() && app.messages()->conversationCount() == 2);
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "refreshMessages")));
        QTRY_VERIFY(!app.messages()->isLoading());
        QSignalSpy loaded(app.messages(), &MessagesModel::threadLoaded);
        QVERIFY(clickItem(harness.window(), conversationNamed(root, "Family")));
        QVERIFY(waitForSignal(loaded));
        harness.settle(200);
        QCOMPARE(textOf(root, "threadName"), QStringLiteral("Family"));
        QVERIFY(shownTexts(root).contains("Hi all"));
        QVERIFY(!harness.savePng("messages-in-window").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "backToConversations")));
        QTRY_VERIFY(!app.messages()->hasSelection());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestMessagesView)
#include "tst_MessagesView.moc"
