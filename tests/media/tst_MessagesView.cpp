#include "AppModel.h"
#include "AppSettings.h"
#include "MessagesFixture.h"
#include "MessagesModel.h"
#include "PrivateTemp.h"
#include "Module.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace MessagesFixture;
using ScreenQuery::clickItem;
using ScreenQuery::findItem;
using ScreenQuery::findVisibleItem;
using ScreenQuery::itemsNamed;
using ScreenQuery::shownTexts;

namespace {

// Opened addresses land here instead of in another application.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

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
    auto item = findVisibleItem(root, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

bool waitForSignal(QSignalSpy &spy)
{
    return !spy.isEmpty() || spy.wait(kTryLimitMs);
}

// The row of the conversation with that name.
Found<QQuickItem> conversationNamed(QQuickItem *root, const QString &name)
{
    for (QQuickItem *item : itemsNamed(root, "conversationName")) {
        if (item->isVisible() && item->property("text").toString() == name)
            return item;
    }
    return nullptr;
}

// A chat database of one conversation with Ann whose one message holds the picture attachment
// stored under its name in the attachments folder.
bool writeChatWithPicture(const TempHome &home, const QString &name)
{
    QString stored = "~/Library/Messages/Attachments/" + name;
    stored.replace('\'', "''");
    return execSql(home.file("Library/Messages/chat.db"),
                   schema() +
                       "INSERT INTO chat VALUES (1, 'Ann', 'a', 'iMessage');"
                       "INSERT INTO message VALUES (1, '', NULL, 0, 100, NULL, 0, 0, 0);"
                       "INSERT INTO chat_message_join VALUES (1, 1);"
                       "INSERT INTO attachment VALUES (1, '" +
                       stored.toUtf8() +
                       "');"
                       "INSERT INTO message_attachment_join VALUES (1, 1);");
}

// The picture of the thread opened in the screen, once it has an answer (shown or not).
Found<QQuickItem> openedPicture(ScreenHarness &harness, MessagesModel &model)
{
    if (!harness.load("media/MessagesView.qml", {{"vm", QVariant::fromValue(&model)}},
                      QSize(980, 640)))
        return nullptr;
    if (!QTest::qWaitFor([&model] { return !model.isLoading() && model.conversationCount() == 1; },
                         kTryLimitMs))
        return nullptr;
    QSignalSpy loaded(&model, &MessagesModel::threadLoaded);
    model.open(qint64(1));
    if (!waitForSignal(loaded))
        return nullptr;
    QQuickItem *picture = nullptr;
    const bool settled = QTest::qWaitFor(
        [&] {
            picture = findVisibleItem(harness.rootItem(), "messageImage");
            return picture && (picture->property("ready").toBool() ||
                               picture->property("unreadable").toBool());
        },
        kTryLimitMs);
    return settled ? picture : nullptr;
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
            << onThisSystem("No Messages database found on this Mac.",
                            "No Messages database found on this computer.");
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
        QVERIFY(!harness
                     .savePng(QStringLiteral("messages-cause-") +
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
        QCOMPARE(textOf(root, "listCaption"), QStringLiteral("1 conversation"));
        QVERIFY(shownTexts(root).contains(QStringLiteral("1 message \u00b7 SMS")));
        model.setSearch("nobody");
        harness.settle();
        QCOMPARE(textOf(root, "emptyList"), QStringLiteral("No matches."));
        model.setSearch("");
        harness.settle();

        QSignalSpy loaded(&model, &MessagesModel::threadLoaded);
        auto ann = conversationNamed(root, "Ann");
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

    // A picture opens by its own path: a "#" or "?" in its name is part of the name, not the
    // start of a fragment or a query of the address.
    void picturesOpenTheirOwnFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("hash") << "IMG #1.JPG";
        QTest::newRow("question mark") << "what?.png";
        QTest::newRow("both, and a percent sign") << "50% #2?x=1.jpg";
    }
    void picturesOpenTheirOwnFile()
    {
        QFETCH(QString, name);
        TempHome home;
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = home.file("Library/Messages/Attachments/" + name);
        home.mkdir("Library/Messages/Attachments");
        QVERIFY(image.save(path, name.endsWith(".png") ? "PNG" : "JPG"));
        QVERIFY(writeChatWithPicture(home, name));
        MessagesModel model;
        ScreenHarness harness;
        auto picture = openedPicture(harness, model);
        QVERIFY(picture && picture->property("ready").toBool());
        harness.settle();
        OpenedUrls opened;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        const bool clicked = clickItem(harness.window(), picture);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(clicked);
        QCOMPARE(opened.urls.size(), 1);
        QVERIFY(opened.urls.first().isLocalFile());
        QCOMPARE(opened.urls.first().toLocalFile(), path);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A picture attachment the decoder gives up on shows the placeholder marked unreadable,
    // with no spinner turning for ever (it drew frames, a core's worth, while on screen).
    void unreadablePicturesAreMarked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a JPEG cut to 300 bytes") << "cut";
        QTest::newRow("a file of 2 GiB") << "huge";
        QTest::newRow("a named pipe") << "pipe";
    }
    void unreadablePicturesAreMarked()
    {
        QFETCH(QString, kind);
        // The decoder's complaint about the cut file is expected.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg=false"));
        TempHome home;
        home.mkdir("Library/Messages/Attachments");
        const QString path = home.file("Library/Messages/Attachments/IMG_0001.jpg");
        if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QImage image(400, 300, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(path, "JPG"));
            QVERIFY(QFile::resize(path, kind == "cut" ? 300 : qint64(2) << 30));
        }
        QVERIFY(writeChatWithPicture(home, "IMG_0001.jpg"));
        MessagesModel model;
        ScreenHarness harness;
        auto picture = openedPicture(harness, model);
        QVERIFY(picture && picture->property("unreadable").toBool());
        QVERIFY(!picture->property("ready").toBool());
        auto mark = findVisibleItem(picture, "messageImageUnreadable");
        QVERIFY(mark);
        auto spinner = findItem(picture, "messageImageSpinner");
        QVERIFY(spinner);
        QVERIFY(!spinner->property("visible").toBool());
        QVERIFY(!spinner->property("running").toBool());
        QVERIFY(!harness.savePng(QStringLiteral("messages-unreadable-picture-") + kind).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Typed key by key into the real window: each keystroke narrows the list (a new model
    // for the rows), and the field must keep the focus and every letter.
    // A message of a million characters, or of 20,000 lines, shows only its start: the
    // bubble lays out a few thousand characters at most (the whole held the window for
    // seconds, and minutes for more), says so, and copies the whole message on request.
    void longMessagesShowTheirStart()
    {
        TempHome home;
        QVERIFY(execSql(home.file("Library/Messages/chat.db"),
                        schema() +
                            "INSERT INTO chat VALUES (1, 'Long', 'long', 'SMS');"
                            "INSERT INTO message VALUES (1, 'Short and sweet', NULL, 0, 100, "
                            "NULL, 0, 0, 0);"
                            "INSERT INTO message VALUES (2, replace(hex(zeroblob(20000)), '00', "
                            "'line' || char(10)), NULL, 0, 200, NULL, 0, 0, 0);"
                            "INSERT INTO message VALUES (3, replace(hex(zeroblob(500000)), '0', "
                            "'x'), NULL, 1, 300, NULL, 0, 0, 0);"
                            "INSERT INTO chat_message_join VALUES (1, 1);"
                            "INSERT INTO chat_message_join VALUES (1, 2);"
                            "INSERT INTO chat_message_join VALUES (1, 3);"));
        const QString lines = QStringLiteral("line\n").repeated(20000);
        const QString million(1000000, u'x');
        MessagesModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("media/MessagesView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QTRY_VERIFY(!model.isLoading() && model.conversationCount() == 1);
        QSignalSpy loaded(&model, &MessagesModel::threadLoaded);
        model.open(qint64(1));
        QVERIFY(waitForSignal(loaded));
        QCOMPARE(model.messages()->rowCount(), 3);
        QCOMPARE(model.messages()->wholeText(1), lines);
        QCOMPARE(model.messages()->wholeText(2), million);
        harness.settle(200);
        QQuickItem *root = harness.rootItem();
        auto thread = findVisibleItem(root, "thread");
        QVERIFY(thread);

        // Each row in turn, its end in view: only the long ones offer the whole.
        const QList<QString> wholes{QString(), lines, million};
        for (int i = 0; i < wholes.size(); ++i) {
            QMetaObject::invokeMethod(thread, "positionViewAtIndex", Q_ARG(int, i),
                                      Q_ARG(int, 2 /* ListView.End */));
            harness.settle(100);
            QQuickItem *row = nullptr;
            for (QQuickItem *item : itemsNamed(root, "messageRow")) {
                if (item->isVisible() && item->property("index").toInt() == i)
                    row = item;
            }
            QVERIFY2(row, qPrintable(QString::number(i)));
            const QList<QQuickItem *> bubbles = itemsNamed(row, "bubbleText");
            QCOMPARE(bubbles.size(), 1);
            const QString shown = bubbles.first()->property("text").toString();
            QVERIFY2(shown.size() <= MessageListModel::bubbleCodePoints + 1,
                     qPrintable(QString::number(shown.size())));
            QVERIFY(shown.count(u'\n') < MessageListModel::bubbleLines);
            auto copy = findVisibleItem(row, "copyWholeMessage");
            QCOMPARE(copy != nullptr, !wholes.at(i).isEmpty());
            if (!copy)
                continue;
            QVERIFY(shownTexts(row).contains(
                "This message is too long to show whole: only its start is shown."));
            QGuiApplication::clipboard()->clear();
            QVERIFY(clickItem(harness.window(), copy));
            QTRY_COMPARE(QGuiApplication::clipboard()->text().size(), wholes.at(i).size());
            QCOMPARE(QGuiApplication::clipboard()->text(), wholes.at(i));
            QVERIFY(!harness.savePng(QStringLiteral("messages-long-%1").arg(i)).isEmpty());
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // When the messages only the live log holds can't be read (no room anywhere for the copy
    // reading them needs), the list and the thread say so.
    void newestMessagesThatCantBeReadAreSaid()
    {
        TempHome home;
        const QString db = home.file("Library/Messages/chat.db");
        QVERIFY(execSql(db, schema() +
                                "INSERT INTO chat VALUES (1, 'Ann', 'ann', 'SMS');"
                                "INSERT INTO message VALUES (1, 'older', NULL, 0, 100, NULL, 0, "
                                "0, 0);"
                                "INSERT INTO chat_message_join VALUES (1, 1);"));
        // Messages still running: the newest message is in its write-ahead log only.
        sqlite3 *live = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &live), SQLITE_OK);
        sqlite3_db_config(live, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        QCOMPARE(sqlite3_exec(live,
                              "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                              "INSERT INTO message VALUES (2, 'newest', NULL, 0, 200, NULL, 0, 0, "
                              "0); INSERT INTO chat_message_join VALUES (1, 2);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        setRoomProbe([](const QString &) -> std::optional<qint64> { return 4096; });
        const QString sentence =
            "The newest messages could not be read: there is no room for the private copy of the "
            "Messages database that reading them needs, neither in the temporary folder nor on "
            "disk. Free some space and press Refresh.";
        {
            MessagesModel model;
            ScreenHarness harness;
            QVERIFY(harness.load("media/MessagesView.qml", {{"vm", QVariant::fromValue(&model)}},
                                 QSize(980, 640)));
            QTRY_VERIFY(!model.isLoading() && model.conversationCount() == 1);
            harness.settle();
            QQuickItem *root = harness.rootItem();
            QCOMPARE(textOf(root, "newestMissing"), sentence);
            QSignalSpy loaded(&model, &MessagesModel::threadLoaded);
            model.open(qint64(1));
            QVERIFY(waitForSignal(loaded));
            harness.settle();
            QCOMPARE(textOf(root, "newestMissing"), sentence);
            QVERIFY(shownTexts(root).contains("older"));
            QVERIFY(!shownTexts(root).contains("newest"));
            QVERIFY(!harness.savePng("messages-newest-missing").isEmpty());
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
        setRoomProbe({});
        sqlite3_close(live);
    }

    void typingIntoTheSearchInTheRealWindow()
    {
        TempHome home;
        QByteArray sql = schema();
        const QStringList names{"Omar Haddad", "Olga", "Mona", "Family", "Tom"};
        for (int i = 0; i < names.size(); ++i) {
            sql += QStringLiteral("INSERT INTO chat VALUES (%1, '%2', 'c%1', 'iMessage');"
                                  "INSERT INTO message VALUES (%1, 'hi', NULL, 0, %3, NULL, 0,"
                                  " 0, 0);"
                                  "INSERT INTO chat_message_join VALUES (%1, %1);")
                       .arg(i + 1)
                       .arg(names.at(i))
                       .arg(1000 - i)
                       .toUtf8();
        }
        QVERIFY(execSql(home.file("Library/Messages/chat.db"), sql));
        AppModel app;
        // The list was read on an earlier visit (the model outlives the screen), so the
        // screen starts with rows.
        QSignalSpy loaded(app.messages(), &MessagesModel::loadFinished);
        app.messages()->load();
        QVERIFY(waitForSignal(loaded));
        QCOMPARE(app.messages()->conversationCount(), 5);
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::Messages);
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        auto field = findVisibleItem(root, "messagesSearch");
        QVERIFY(field);
        QVERIFY(clickItem(harness.window(), field));
        QTRY_VERIFY(field->hasActiveFocus());

        // QTest has no keyClicks for a QWindow: one key after another, the window redrawn in
        // between as it is while a person types.
        for (const char key : QByteArray("omar")) {
            QTest::keyClick(harness.window(), key);
            harness.settle();
        }
        harness.settle(100);
        QCOMPARE(field->property("text").toString(), QStringLiteral("omar"));
        QCOMPARE(app.messages()->search(), QStringLiteral("omar"));
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(textOf(root, "listCaption"), QStringLiteral("1 conversation"));
        QVERIFY(conversationNamed(root, "Omar Haddad"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestMessagesView)
#include "tst_MessagesView.moc"
