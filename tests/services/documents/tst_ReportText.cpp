#include "ReportText.h"

#include <QtTest>

class TestReportText : public QObject
{
    Q_OBJECT

private slots:
    // A name from outside text is one name in the dialog's folder: never a path, never hidden,
    // never longer than a file name may be.
    void proposedFileName_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("name");
        QTest::newRow("a plain name") << "Calculator" << "Calculator-files.md";
        QTest::newRow("a path up and out") << "../../up" << "-..-up-files.md";
        QTest::newRow("an absolute path") << "/etc/cron.d/x" << "-etc-cron.d-x-files.md";
        QTest::newRow("only dots") << ".." << "report-files.md";
        QTest::newRow("a hidden name") << ".profile" << "profile-files.md";
        QTest::newRow("a backslash and control characters")
            << "a\\b\nc\td\x7f" << "a-b-c-d--files.md";
        QTest::newRow("a right-to-left override")
            << QStringLiteral("Invoice\u202Efdp.exe") << "Invoice-fdp.exe-files.md";
        QTest::newRow("direction isolates and marks")
            << QStringLiteral("a\u2066b\u2069c\u200Fd") << "a-b-c-d-files.md";
        QTest::newRow("U+FFFD, which the chooser reads as a name shown escaped")
            << QString::fromUtf8("caf\xEF\xBF\xBD") << "caf--files.md";
        QTest::newRow("surrogates without their pair")
            << QStringLiteral("a") + QChar(0xD83D) + QLatin1String("b") + QChar(0xDE00) << "a-b--files.md";
        QTest::newRow("a surrogate pair kept") << QString::fromUtf8("\xF0\x9F\x98\x80")
                                               << QString::fromUtf8("\xF0\x9F\x98\x80-files.md");
        QTest::newRow("empty") << "" << "report-files.md";
        QTest::newRow("spaces only") << "   " << "report-files.md";
        QTest::newRow("far too long") << QString(300, u'é')
                                      << QString(123, u'é') + "-files.md";
        QTest::newRow("too long, cut after a whole character")
            << QString(200, QChar(0xD83D)).replace(QString(QChar(0xD83D)),
                                                   QString::fromUtf8("\xF0\x9F\x98\x80"))
            << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(61) + "-files.md";
    }
    void proposedFileName()
    {
        QFETCH(QString, stem);
        QFETCH(QString, name);
        const QString made = ReportText::proposedFileName(stem, QStringLiteral("-files.md"));
        QCOMPARE(made, name);
        QVERIFY(!made.contains(u'/'));
        QVERIFY(made.toUtf8().size() <= 255);
    }

    // A whole name (a file's own, one a tool proposes) made one the chooser takes as it is:
    // its ending kept when it is cut; a name that already is one unchanged.
    void proposedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("a plain name") << "report.md" << "report.md";
        QTest::newRow("markup-like, but a name") << "<b>a<br>.md" << "<b>a<br>.md";
        QTest::newRow("blanks at either end") << "  clip.mov " << "clip.mov";
        QTest::newRow("hidden") << ".secret.m4a" << "secret.m4a";
        QTest::newRow("only dots") << ".." << "file";
        QTest::newRow("the home folder to the chooser") << "~" << "file";
        QTest::newRow("a name starting with ~ is a name") << "~notes.txt" << "~notes.txt";
        QTest::newRow("a path") << "../../etc/passwd" << "-..-etc-passwd";
        QTest::newRow("a slash in the ending") << "a.b/c" << "a.b-c";
        QTest::newRow("U+FFFD and a control character")
            << QString::fromUtf8("caf\xEF\xBF\xBD\x01.txt") << "caf--.txt";
        QTest::newRow("a lone surrogate") << QStringLiteral("x") + QChar(0xDC00) + QLatin1String(".jpg") << "x-.jpg";
        QTest::newRow("too long, its ending kept")
            << QString(300, u'x') + ".m4a" << QString(251, u'x') + ".m4a";
        QTest::newRow("too long, an ending too long to be one")
            << QString(300, u'x') + "." + QString(20, u'y') << QString(255, u'x');
    }
    void proposedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, proposed);
        QCOMPARE(ReportText::proposedName(name), proposed);
        QCOMPARE(ReportText::proposedName(proposed), proposed);
        QVERIFY(ReportText::proposedName(name, QStringLiteral("file"), 200).toUtf8().size() <=
                200);
    }

    void markdownEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain text and paths")
            << "com.example.calc /Applications/Calc.app" << "com.example.calc /Applications/Calc.app";
        QTest::newRow("a link") << "[up](http://x)" << "\\[up\\](http://x)";
        QTest::newRow("an image") << "![x](y)" << "\\!\\[x\\](y)";
        QTest::newRow("emphasis and code") << "*a* _b_ `c`" << "\\*a\\* \\_b\\_ \\`c\\`";
        QTest::newRow("inline HTML") << "<img src=x>&amp;" << "\\<img src=x\\>\\&amp;";
        QTest::newRow("a line break starts no heading")
            << "up\n# Injected\r\n- item" << "up # Injected  - item";
        QTest::newRow("a backslash") << "a\\b" << "a\\\\b";
        // What the text starts with starts its line wherever it lands.
        QTest::newRow("a heading's mark") << "# Big" << "\\# Big";
        QTest::newRow("a list item's mark") << "- item" << "\\- item";
        QTest::newRow("a plus list item's mark") << "+ item" << "\\+ item";
        QTest::newRow("an ordered list item's mark") << "1. item" << "1\\. item";
        QTest::newRow("an ordered list item's mark, closed by a bracket")
            << "12) item" << "12\\) item";
        QTest::newRow("an underline's mark") << "===" << "\\===";
        QTest::newRow("a mark after blanks") << "   # Big" << "   \\# Big";
        QTest::newRow("marks inside a line stay") << "a # b - c 1. d" << "a # b - c 1. d";
        QTest::newRow("a number that starts no list") << "2024 report" << "2024 report";
    }
    void markdownEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(ReportText::markdownEscaped(text), escaped);
    }
};

QTEST_GUILESS_MAIN(TestReportText)
#include "tst_ReportText.moc"
