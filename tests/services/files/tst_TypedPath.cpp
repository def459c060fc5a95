#include "TypedPath.h"

#include <QtTest>

// A path typed into a chooser's folder field names one absolute path, read as a shell's cd
// reads it, whatever folder the app itself was started in.
class TestTypedPath : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("expected"); // the folder shown is /home/u/Projects

        QTest::newRow("absolute, as it is") << QByteArray("/home/u/Projects/alpha-jnuk")
                                            << QByteArray("/home/u/Projects/alpha-jnuk");
        QTest::newRow("a relative name: inside the folder shown")
            << QByteArray(".hidden-dir") << QByteArray("/home/u/Projects/.hidden-dir");
        QTest::newRow("a relative path with steps up")
            << QByteArray("../Names/./plain") << QByteArray("/home/u/Names/plain");
        QTest::newRow("the home folder alone") << QByteArray("~") << QByteArray("/home/u");
        QTest::newRow("below the home folder")
            << QByteArray("~/Projects") << QByteArray("/home/u/Projects");
        QTest::newRow("a name that starts with a tilde is a name")
            << QByteArray("~alice") << QByteArray("/home/u/Projects/~alice");
        QTest::newRow("a tilde inside a path is a name")
            << QByteArray("/tmp/~/x") << QByteArray("/tmp/~/x");
        QTest::newRow("repeated and trailing slashes")
            << QByteArray("//tmp///a//") << QByteArray("/tmp/a");
        QTest::newRow("never above the root") << QByteArray("../../../../..") << QByteArray("/");
        QTest::newRow("nothing typed: the folder shown")
            << QByteArray() << QByteArray("/home/u/Projects");
        QTest::newRow("a name that is not text keeps its bytes")
            << QByteArray("caf\xE9/sub") << QByteArray("/home/u/Projects/caf\xE9/sub");
        QTest::newRow("spaces are part of a name")
            << QByteArray(" a b ") << QByteArray("/home/u/Projects/ a b ");
    }

    void resolve()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, expected);
        QCOMPARE(TypedPath::resolve(typed, "/home/u/Projects", "/home/u"), expected);
    }
};

QTEST_GUILESS_MAIN(TestTypedPath)
#include "tst_TypedPath.moc"
