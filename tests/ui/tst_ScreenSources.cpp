#include "SourceScan.h"

#include <QRegularExpression>
#include <QtTest>

// Rules every screen and model keeps in its words, checked over all the sources at once, so a
// new screen is held to them too.
class TestScreenSources : public QObject
{
    Q_OBJECT

private slots:
    // A count glued to a plural noun reads "1 hashes" when the count is one: counts say their
    // noun through counted() (or a form that agrees), in every screen and every model. A line
    // that tells one apart itself ("=== 1") is left to its own words.
    void countsAgreeWithTheirNouns()
    {
        // A count (a list's length, a ...Count, a number made text), then a literal that opens
        // with up to three words, the last a plural ("files", "known-malware hashes").
        static const QRegularExpression glued(QStringLiteral(
            "(\\.length|[A-Za-z_]*[cC]ount\\b|QString::number\\([^()]*\\))\\s*\\+\\s*"
            "(qsTr\\(|QStringLiteral\\()?\"\\s(?:[a-z-]+\\s){0,2}"
            "(?!(?:is|was|has|its|this|does|as)\\b)[a-z-]*[a-rt-z-]s\\b"));
        static const QRegularExpression toldApart(QStringLiteral("[=!]==? ?1\\b"));
        QStringList faults;
        const auto files = appSources({QStringLiteral("*.qml"), QStringLiteral("*.cpp")});
        QVERIFY(!files.isEmpty());
        for (const auto &[name, text] : files) {
            int number = 0;
            for (const QString &line : text.split(u'\n')) {
                ++number;
                if (glued.match(line).hasMatch() && !toldApart.match(line).hasMatch())
                    faults << QStringLiteral("%1:%2: %3")
                                  .arg(name)
                                  .arg(number)
                                  .arg(line.trimmed().left(120));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A file saved under a name typed without an ending still gets the kind the chooser
    // offers ("report" is saved as "report.md"): every chooser that saves says its ending,
    // in its declaration or where the screen opens it.
    void saveChoosersGiveTheirEnding()
    {
        static const QRegularExpression chooser(
            QStringLiteral("FileChooser\\s*\\{((?:[^{}]|\\{[^{}]*\\})*)\\}"));
        static const QRegularExpression id(QStringLiteral("\\bid:\\s*(\\w+)"));
        QStringList faults;
        const auto files = appSources({QStringLiteral("*.qml")});
        QVERIFY(!files.isEmpty());
        for (const auto &[name, text] : files) {
            for (const auto &match : chooser.globalMatch(text)) {
                const QString block = match.captured(1);
                if (!block.contains(QStringLiteral("FileChooser.Save")))
                    continue;
                const QString chooserId = id.match(block).captured(1);
                const bool said = block.contains(QStringLiteral("defaultSuffix:")) ||
                                  (!chooserId.isEmpty() &&
                                   text.contains(chooserId + QStringLiteral(".defaultSuffix =")));
                if (!said)
                    faults << name + u' ' + (chooserId.isEmpty() ? QStringLiteral("?") : chooserId);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(TestScreenSources)
#include "tst_ScreenSources.moc"
