#include "SourceScan.h"

#include <QtTest>

// The view kit's files (src/ui/) are parts of every screen: while the engine's loader thread
// compiles one screen in the background, the GUI thread is making another screen's cards,
// shadows and rows from the same kit files. On Qt 6.4 an inline component declared in such a
// file ("component Name: Type { ... }") made that now and then crash: a page opening died
// while a repeater made its delegates (a binding run with a freed context, or the delegate's
// incubation itself freed), about one start in a hundred on a busy machine. Written out in the
// file, or as a file of its own, the same items make no such trouble. Held over every kit file,
// so a new one can't slip back.
class TestKitDeclaresNoInlineComponents : public QObject
{
    Q_OBJECT

    // A declaration of an inline component: "component", its name, a colon, at a statement's
    // start.
    static const QRegularExpression &declaration()
    {
        static const QRegularExpression pattern(
            QStringLiteral("(^|[{;])\\s*component\\s+[A-Z]\\w*\\s*:"));
        return pattern;
    }

private slots:
    void theRuleSeesADeclaration_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("declares");
        QTest::newRow("a declaration on its own line")
            << QStringLiteral("    component Layer: Rectangle {") << true;
        QTest::newRow("spaced around the colon")
            << QStringLiteral("component Header :RowLayout {") << true;
        QTest::newRow("after a brace on the same line")
            << QStringLiteral("Item { component Row: Text {} }") << true;
        QTest::newRow("a property named component")
            << QStringLiteral("    property Component component: row") << false;
        QTest::newRow("a word in a string")
            << QStringLiteral("    text: \"the component Foo\"") << false;
        QTest::newRow("a Component object") << QStringLiteral("    Component {") << false;
    }

    void theRuleSeesADeclaration()
    {
        QFETCH(QString, line);
        QFETCH(bool, declares);
        QCOMPARE(declaration().match(line).hasMatch(), declares);
    }

    void kitFilesDeclareNoInlineComponent()
    {
        const QStringList kit =
            sourceLinesMatching({QStringLiteral("*.qml")}, QRegularExpression(QStringLiteral(".")));
        QVERIFY2(std::any_of(kit.cbegin(), kit.cend(),
                             [](const QString &line) { return line.startsWith(u"ui/"); }),
                 "no kit file was read");
        QStringList found;
        for (const QString &line : sourceLinesMatching({QStringLiteral("*.qml")}, declaration())) {
            if (line.startsWith(u"ui/"))
                found << line;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestKitDeclaresNoInlineComponents)
#include "tst_KitDeclaresNoInlineComponents.moc"
