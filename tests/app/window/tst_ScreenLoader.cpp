#include "HeldComponents.h"
#include "ScreenLoader.h"
#include "TryLimit.h"

#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QTimer>
#include <QtTest>

#include <atomic>

// The screen files of these tests, served to the engine's loader thread by the test itself, so
// that a file's compile can be held back (a gate the test opens) and every fetch is counted.
struct ScreenFiles
{
    QHash<QString, QByteArray> texts; // file name -> text; set before the engine reads any
    QHash<QString, std::shared_ptr<std::atomic<bool>>> gates; // closed until the test opens it
    QMutex mutex;
    QHash<QString, int> fetches;

    int fetchesOf(const QString &name)
    {
        const QMutexLocker lock(&mutex);
        return fetches.value(name);
    }
};

// One file's text, once its gate is open; a file the test did not write is not found (an empty
// qmldir for the folder's own import).
class ScreenFileReply : public QNetworkReply
{
public:
    ScreenFileReply(const QUrl &url, ScreenFiles *files, QObject *parent) : QNetworkReply(parent)
    {
        setUrl(url);
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        const QString name = url.fileName();
        {
            const QMutexLocker lock(&files->mutex);
            ++files->fetches[name];
        }
        m_found = files->texts.contains(name) || name == u"qmldir";
        m_text = files->texts.value(name);
        m_gate = files->gates.value(name);
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, &ScreenFileReply::answer);
        QMetaObject::invokeMethod(this, &ScreenFileReply::answer, Qt::QueuedConnection);
    }

    void abort() override { m_poll.stop(); }
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override
    {
        return m_text.size() - m_read + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        const qint64 count = std::min<qint64>(most, m_text.size() - m_read);
        if (count <= 0)
            return m_answered ? -1 : 0;
        std::memcpy(data, m_text.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }

private:
    void answer()
    {
        if (m_answered)
            return;
        if (m_gate && !m_gate->load()) {
            m_poll.start();
            return;
        }
        m_poll.stop();
        m_answered = true;
        if (m_found) {
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
            emit metaDataChanged();
            emit readyRead();
        } else {
            setError(ContentNotFoundError, QStringLiteral("not written by the test"));
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 404);
            emit errorOccurred(ContentNotFoundError);
        }
        setFinished(true);
        emit finished();
    }

    QByteArray m_text;
    qint64 m_read = 0;
    bool m_found = false;
    bool m_answered = false;
    std::shared_ptr<std::atomic<bool>> m_gate;
    QTimer m_poll;
};

class ScreenFileAccess : public QNetworkAccessManager
{
public:
    ScreenFileAccess(ScreenFiles *files, QObject *parent)
        : QNetworkAccessManager(parent), m_files(files)
    {
    }

protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        return new ScreenFileReply(request.url(), m_files, this);
    }

private:
    ScreenFiles *m_files;
};

class ScreenFileAccessFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit ScreenFileAccessFactory(ScreenFiles *files) : m_files(files) {}
    QNetworkAccessManager *create(QObject *parent) override
    {
        return new ScreenFileAccess(m_files, parent);
    }

private:
    ScreenFiles *m_files;
};

// Every screen made, in order, by the name it declares.
class MadeScreens : public QObject
{
    Q_OBJECT

public:
    QStringList names;
    Q_INVOKABLE void note(const QString &name) { names << name; }
};

// An engine with one ScreenLoader in a window-less root, whose screens are the test's files.
class LoaderFixture
{
public:
    explicit LoaderFixture(const QStringList &pages, const QStringList &gated = {})
    {
        for (const QString &page : pages)
            files.texts.insert(page + QStringLiteral(".qml"),
                               QStringLiteral("import QtQuick\n"
                                              "Item {\n"
                                              "    property string page: \"%1\"\n"
                                              "    Component.onCompleted: made.note(page)\n"
                                              "}\n")
                                   .arg(page)
                                   .toUtf8());
        for (const QString &page : gated)
            files.gates.insert(page + QStringLiteral(".qml"),
                               std::make_shared<std::atomic<bool>>(false));
        engine.setNetworkAccessManagerFactory(&access);
        engine.rootContext()->setContextProperty(QStringLiteral("made"), &made);
        QQmlComponent root(&engine);
        root.setData("import QtQuick\nimport ScreenLoaderTest\n"
                     "Item { width: 300; height: 200\n"
                     "    ScreenLoader { objectName: \"loader\"; anchors.fill: parent } }\n",
                     QUrl());
        m_root.reset(qobject_cast<QQuickItem *>(root.create()));
        if (!m_root)
            qWarning().noquote() << root.errorString();
        loader = m_root ? m_root->findChild<ScreenLoader *>(QStringLiteral("loader")) : nullptr;
    }

    ~LoaderFixture()
    {
        m_root.reset();
        // Nothing may still be fetching from the files when they go.
        for (const auto &gate : std::as_const(files.gates))
            gate->store(true);
    }

    static QUrl url(const QString &page)
    {
        return QUrl(QStringLiteral("screens://test/%1.qml").arg(page));
    }

    [[nodiscard]] QQmlComponent *held(const QString &page)
    {
        return HeldComponents::of(&engine)->held(url(page));
    }

    // The page the loader shows ("" for none).
    [[nodiscard]] QString shown() const
    {
        return loader && loader->item() ? loader->item()->property("page").toString() : QString();
    }

    // Goes to page and waits until its screen is shown.
    [[nodiscard]] bool show(const QString &page)
    {
        loader->setSource(url(page));
        return QTest::qWaitFor([&] { return !loader->isLoading() && shown() == page; },
                               kTryLimitMs);
    }

    void open(const QString &page)
    {
        files.gates.value(page + QStringLiteral(".qml"))->store(true);
    }

    ScreenFiles files;
    ScreenFileAccessFactory access{&files};
    MadeScreens made;
    QQmlEngine engine;
    ScreenLoader *loader = nullptr;

private:
    std::unique_ptr<QQuickItem> m_root;
};

// A page's component is compiled once and kept by the engine for its life: going back to a page
// takes the same component, and a page that was left keeps its compiled file (on Qt 6.4 one left
// to the type cache alone is freed by the loader thread under the garbage collector). A page
// asked for while another still compiles is the only one made.
class TestScreenLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qmlRegisterType<ScreenLoader>("ScreenLoaderTest", 1, 0, "ScreenLoader"); }

    void aPageLeftAndVisitedAgainKeepsItsComponent()
    {
        LoaderFixture f({QStringLiteral("A"), QStringLiteral("B")});
        QVERIFY(f.loader);
        QVERIFY(f.show(QStringLiteral("A")));
        const QPointer<QQmlComponent> first = f.held(QStringLiteral("A"));
        QVERIFY(first);
        bool destroyed = false;
        connect(first, &QObject::destroyed, this, [&] { destroyed = true; });

        QVERIFY(f.show(QStringLiteral("B")));
        // What the loader thread does before a compile, done here: every compiled file held by
        // nothing but the engine's cache is freed. A's is held.
        f.engine.collectGarbage();
        f.engine.trimComponentCache();
        QVERIFY(first);
        QVERIFY(first->isReady());

        QVERIFY(f.show(QStringLiteral("A")));
        QCOMPARE(f.held(QStringLiteral("A")), first.data());
        QVERIFY(!destroyed);
        QCOMPARE(f.made.names, (QStringList{"A", "B", "A"}));
        // Fetched and compiled once.
        QCOMPARE(f.files.fetchesOf(QStringLiteral("A.qml")), 1);
        QCOMPARE(f.files.fetchesOf(QStringLiteral("B.qml")), 1);
        // Only the engine ends it.
        QVERIFY(f.show(QStringLiteral("B")));
        QVERIFY(!destroyed);
    }

    void aPageAskedForWhileAnotherCompilesIsTheOnlyOneMade()
    {
        LoaderFixture f({QStringLiteral("Slow"), QStringLiteral("B")}, {QStringLiteral("Slow")});
        QVERIFY(f.loader);
        f.loader->setSource(LoaderFixture::url(QStringLiteral("Slow")));
        QVERIFY(QTest::qWaitFor([&] { return f.held(QStringLiteral("Slow")) != nullptr; },
                                kTryLimitMs));
        const QPointer<QQmlComponent> slow = f.held(QStringLiteral("Slow"));
        QVERIFY(slow->isLoading());
        QVERIFY(f.loader->isLoading());

        QVERIFY(f.show(QStringLiteral("B")));
        f.open(QStringLiteral("Slow"));
        QVERIFY(QTest::qWaitFor([&] { return slow && !slow->isLoading(); }, kTryLimitMs));
        // Ready now, and the loader heard nothing of it.
        QVERIFY(slow->isReady());
        QCOMPARE(f.shown(), QStringLiteral("B"));
        QVERIFY(!f.loader->isLoading());
        QCOMPARE(f.made.names, QStringList{"B"});

        // Asked for again, it is made from what was compiled meanwhile.
        QVERIFY(f.show(QStringLiteral("Slow")));
        QCOMPARE(f.held(QStringLiteral("Slow")), slow.data());
        QCOMPARE(f.made.names, (QStringList{"B", "Slow"}));
        QCOMPARE(f.files.fetchesOf(QStringLiteral("Slow.qml")), 1);
    }

    // The same file asked for again by a caller that makes its object at once, while the loader
    // still waits for its compile: one component still, and the loader makes its screen.
    void aFileAskedForAgainWhileItCompilesIsOneComponent()
    {
        LoaderFixture f({QStringLiteral("A")});
        QVERIFY(f.loader);
        f.loader->setSource(LoaderFixture::url(QStringLiteral("A")));
        QVERIFY(
            QTest::qWaitFor([&] { return f.held(QStringLiteral("A")) != nullptr; }, kTryLimitMs));
        QQmlComponent *waited = f.held(QStringLiteral("A"));
        QQmlComponent *now = HeldComponents::of(&f.engine)->component(
            LoaderFixture::url(QStringLiteral("A")), QQmlComponent::PreferSynchronous);
        QCOMPARE(now, waited);
        QVERIFY(QTest::qWaitFor([&] { return f.shown() == u"A"; }, kTryLimitMs));
        QCOMPARE(f.made.names, QStringList{"A"});
    }

    // A page the window dropped (a stack cleared for a new destination) gives its loader up
    // to a deferred delete: out of the scene, still alive, perhaps still waiting for its
    // screen's compile. A compile that finishes in that gap makes nothing there (before, the
    // whole screen was made under a page no one sees), and the loader put back into a scene
    // shows its screen again.
    void aLoaderTakenOutOfItsPageMakesNothing()
    {
        LoaderFixture f({QStringLiteral("Slow")}, {QStringLiteral("Slow")});
        QVERIFY(f.loader);
        QQuickItem *page = f.loader->parentItem();
        f.loader->setSource(LoaderFixture::url(QStringLiteral("Slow")));
        QVERIFY(QTest::qWaitFor([&] { return f.held(QStringLiteral("Slow")) != nullptr; },
                                kTryLimitMs));
        const QPointer<QQmlComponent> slow = f.held(QStringLiteral("Slow"));
        QVERIFY(slow->isLoading());

        f.loader->setParentItem(nullptr);
        f.open(QStringLiteral("Slow"));
        QVERIFY(QTest::qWaitFor([&] { return slow && !slow->isLoading(); }, kTryLimitMs));
        QVERIFY(slow->isReady());
        QCoreApplication::processEvents();
        QVERIFY(!f.loader->item());
        QVERIFY(!f.loader->isLoading());
        QVERIFY(f.made.names.isEmpty());

        f.loader->setParentItem(page);
        QVERIFY(QTest::qWaitFor([&] { return f.shown() == u"Slow"; }, kTryLimitMs));
        QCOMPARE(f.made.names, QStringList{"Slow"});
    }
};

QTEST_MAIN(TestScreenLoader)
#include "tst_ScreenLoader.moc"
