#include "Appearance.h"
#include "SymbolMap.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QRawFont>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

namespace {

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

bool sameColor(const QColor &a, const QColor &b)
{
    return std::abs(a.redF() - b.redF()) < 1e-3 && std::abs(a.greenF() - b.greenF()) < 1e-3 &&
           std::abs(a.blueF() - b.blueF()) < 1e-3 && std::abs(a.alphaF() - b.alphaF()) < 1e-3;
}

} // namespace

class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    void scaledFontSizes_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QList<int>>("sizes"); // at 1.0, 1.15, 1.3, 1.5, 1.75

        using S = Appearance::TextStyle;
        const auto row = [](const char *name, S style, QList<int> sizes) {
            QTest::newRow(name) << int(style) << sizes;
        };
        row("footnote (10)", S::Footnote, {10, 12, 13, 15, 18});
        row("caption (10)", S::Caption, {10, 12, 13, 15, 18});
        row("caption 2 (10)", S::Caption2, {10, 12, 13, 15, 18});
        row("subheadline (11)", S::Subheadline, {11, 13, 14, 17, 19});
        row("callout (12)", S::Callout, {12, 14, 16, 18, 21});
        row("body (13)", S::Body, {13, 15, 17, 20, 23});
        row("headline (13)", S::Headline, {13, 15, 17, 20, 23});
        row("title 3 (15)", S::Title3, {15, 17, 20, 23, 26});
        row("title 2 (17)", S::Title2, {17, 20, 22, 26, 30});
        row("title (22)", S::Title, {22, 25, 29, 33, 39});
        row("large title (26)", S::LargeTitle, {26, 30, 34, 39, 46});
    }

    void scaledFontSizes()
    {
        QFETCH(int, style);
        QFETCH(QList<int>, sizes);
        const QList<double> factors{1.0, 1.15, 1.3, 1.5, 1.75};
        for (int i = 0; i < factors.size(); ++i) {
            const auto s = static_cast<Appearance::TextStyle>(style);
            QCOMPARE(Appearance::scaledSize(s, factors.at(i)), sizes.at(i));
            QCOMPARE(Appearance::scaledFont(s, factors.at(i)).pixelSize(), sizes.at(i));
        }
    }

    void scaledFontWeights()
    {
        using S = Appearance::TextStyle;
        QCOMPARE(Appearance::scaledFont(S::Headline, 1.15).weight(), QFont::DemiBold);
        QCOMPARE(Appearance::scaledFont(S::Headline, 1.15).pixelSize(), 15);
        QCOMPARE(Appearance::scaledFont(S::Body, 1.0).weight(), QFont::Normal);
        QCOMPARE(Appearance::scaledFont(S::Headline, 1.0, QFont::Bold).weight(), QFont::Bold);
        Appearance appearance;
        QCOMPARE(appearance.font(S::Caption, 1.0, QFont::DemiBold).weight(), QFont::DemiBold);
        QCOMPARE(appearance.font(S::Headline, 1.0).weight(), QFont::DemiBold);
    }

    void textScaleFactorOfTheStoredSetting_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("factor");
        QTest::newRow("0 standard") << 0 << 1.0;
        QTest::newRow("1 large") << 1 << 1.15;
        QTest::newRow("2 larger") << 2 << 1.3;
        QTest::newRow("3 largest") << 3 << 1.5;
        QTest::newRow("4 extra large") << 4 << 1.75;
        QTest::newRow("5 names no scale") << 5 << 1.0;
        QTest::newRow("7 names no scale") << 7 << 1.0;
        QTest::newRow("-1 names no scale") << -1 << 1.0;
    }

    void textScaleFactorOfTheStoredSetting()
    {
        QFETCH(int, raw);
        QFETCH(double, factor);
        QCOMPARE(Appearance().textScaleFactor(raw), factor);
    }

    void labels()
    {
        Appearance appearance;
        QCOMPARE(appearance.textScaleLabels(),
                 (QStringList{"Standard", "Large", "Larger", "Largest", "Extra large"}));
        QCOMPARE(appearance.appearanceLabels(), (QStringList{"System", "Light", "Dark"}));
        QVERIFY(!Appearance::appearanceFromRaw(3));
        QCOMPARE(Appearance::appearanceFromRaw(2), Appearance::AppAppearance::Dark);
        QCOMPARE(appearance.accentNames(),
                 (QStringList{"signal", "violet", "mint", "amber", "rose"}));
    }

    void accentColor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("color");
        const QColor signal = rgb(0.24, 0.86, 1.0);
        QTest::newRow("signal") << "signal" << signal;
        QTest::newRow("violet") << "violet" << rgb(0.62, 0.48, 1.0);
        QTest::newRow("mint") << "mint" << rgb(0.35, 0.93, 0.72);
        QTest::newRow("amber") << "amber" << rgb(1.0, 0.72, 0.3);
        QTest::newRow("rose") << "rose" << rgb(1.0, 0.45, 0.62);
        QTest::newRow("capital first letter") << "Violet" << signal;
        QTest::newRow("trailing blank") << "violet " << signal;
        QTest::newRow("empty") << "" << signal;
        QTest::newRow("unknown") << "teal" << signal;
    }

    void accentColor()
    {
        QFETCH(QString, name);
        QFETCH(QColor, color);
        QVERIFY(sameColor(Appearance::accentColorNamed(name), color));
        QCOMPARE(Appearance::accentColorNamed(name).alphaF(), 1.0f);
    }

    void scoreColor_data()
    {
        QTest::addColumn<qint64>("score");
        QTest::addColumn<QString>("band");
        QTest::newRow("100") << qint64(100) << "green";
        QTest::newRow("above 100") << qint64(140) << "green";
        QTest::newRow("85") << qint64(85) << "green";
        QTest::newRow("84") << qint64(84) << "mint";
        QTest::newRow("70") << qint64(70) << "mint";
        QTest::newRow("69") << qint64(69) << "orange";
        QTest::newRow("50") << qint64(50) << "orange";
        QTest::newRow("49") << qint64(49) << "red";
        QTest::newRow("0") << qint64(0) << "red";
        QTest::newRow("negative") << qint64(-20) << "red";
    }

    void scoreColor()
    {
        QFETCH(qint64, score);
        QFETCH(QString, band);
        const QMap<QString, QColor> bands{{"green", rgb(0.3, 0.82, 0.55)},
                                          {"mint", QColor(99, 230, 226)},
                                          {"orange", QColor(255, 159, 10)},
                                          {"red", QColor(255, 69, 58)}};
        QVERIFY(sameColor(Appearance::scoreColorOf(score), bands.value(band)));
    }

    void windowAlpha_data()
    {
        QTest::addColumn<double>("translucency");
        QTest::addColumn<double>("alpha");
        QTest::newRow("backdrop's 0.02") << 0.02 << 0.98;
        QTest::newRow("negative") << -1.0 << 1.0;
        QTest::newRow("above one") << 1.5 << 0.0;
        QTest::newRow("not a number") << std::nan("") << 1.0;
    }

    void windowAlpha()
    {
        QFETCH(double, translucency);
        QFETCH(double, alpha);
        QCOMPARE(Appearance::windowAlphaFor(translucency), alpha);
    }

    void perceptualMixKeepsItsEnds()
    {
        const QColor tint = rgb(0.45, 0.5, 0.95);
        QVERIFY(sameColor(Appearance::perceptualMix(tint, Qt::black, 0), tint));
        QVERIFY(sameColor(Appearance::perceptualMix(tint, Qt::black, 1), Qt::black));
        const QColor shade = Appearance().shade(tint, 0.42);
        QVERIFY(shade.lightnessF() < tint.lightnessF());
        // Mixing with black darkens without turning the hue.
        QVERIFY(std::abs(shade.hueF() - tint.hueF()) < 0.03);
    }

    void iconFontIsEmbeddedAndHasEveryMappedGlyph()
    {
        const QString family = Appearance().iconFontFamily();
        QVERIFY(QFontDatabase::families().contains(family));
        QFile file(QStringLiteral(":/Korvane/fonts/materialdesignicons-webfont.ttf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QRawFont font(file.readAll(), 24);
        QVERIFY(font.isValid());
        QVERIFY(font.supportsCharacter(SymbolMap::fallback()));
        for (const QString &name : SymbolMap::names())
            QVERIFY2(font.supportsCharacter(SymbolMap::codepoint(name)), qPrintable(name));
    }

    void unknownSymbolsGetTheFallback()
    {
        QCOMPARE(SymbolMap::codepoint(QStringLiteral("no.such.symbol")), SymbolMap::fallback());
        QCOMPARE(SymbolMap::codepoint(QString()), SymbolMap::fallback());
        QVERIFY(SymbolMap::codepoint(QStringLiteral("trash")) != SymbolMap::fallback());
        QCOMPARE(SymbolMap::glyph(QStringLiteral("trash")).toUcs4().value(0),
                 SymbolMap::codepoint(QStringLiteral("trash")));
    }

    // A misspelt symbol name only shows as the fallback glyph, so the names the screens
    // spell out are checked against the table.
    void everySymbolNameInTheScreensIsMapped()
    {
        // A symbol property line and the ternary lines that continue it; the literals that
        // follow a ':' or '?' there are symbol names.
        static const QRegularExpression property(QStringLiteral("^\\s*(symbol|name|icon)\\s*:"));
        static const QRegularExpression continuation(QStringLiteral("^\\s*[?:]"));
        static const QRegularExpression literal(QStringLiteral("[?:]\\s*\"([a-z0-9.]+)\""));
        QStringList unknown;
        int checked = 0;
        QDirIterator it(QStringLiteral(KORVANE_TESTS_DIR "/../src/ui"), {"*.qml"}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            bool inSymbol = false;
            for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
                inSymbol = property.match(line).hasMatch() ||
                           (inSymbol && continuation.match(line).hasMatch());
                if (!inSymbol)
                    continue;
                for (const auto &match : literal.globalMatch(line)) {
                    ++checked;
                    if (!SymbolMap::contains(match.captured(1)))
                        unknown.append(QFileInfo(file).fileName() + u':' + match.captured(1));
                }
            }
        }
        QVERIFY(checked > 0);
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u' ')));
    }

    // The one rich text of the app: its own markup, the parts escaped as they are put in.
    void richTextEscapesItsParts_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("composed");
        QTest::newRow("the coverage sentence")
            << "Over the past year, this device recorded health data on about <b>%1%</b> of "
               "days, averaging <b>%2</b> samples a day."
            << QStringList{"87", "0.0"}
            << "Over the past year, this device recorded health data on about <b>87%</b> of "
               "days, averaging <b>0.0</b> samples a day.";
        QTest::newRow("markup in a part")
            << "<b>%1</b> found" << QStringList{"<img src=\"http://127.0.0.1:9/x.png\">A & B"}
            << "<b>&lt;img src=&quot;http://127.0.0.1:9/x.png&quot;&gt;A &amp; B</b> found";
        QTest::newRow("a part that holds a place of another")
            << "%1 and %2" << QStringList{"%2", "two"} << "%2 and two";
        QTest::newRow("a place with no part") << "%1 of %3" << QStringList{"one"} << "one of %3";
    }
    void richTextEscapesItsParts()
    {
        QFETCH(QString, markup);
        QFETCH(QStringList, parts);
        QFETCH(QString, composed);
        QCOMPARE(Appearance::composedRichText(markup, parts), composed);
    }

    // A chart lays its labels out as HTML: outside names are cut and escaped for it.
    void chartLabelsAreEscaped()
    {
        Appearance appearance;
        const QStringList labels =
            appearance.chartLabels({QStringLiteral("<b>Holiday video.mov"),
                                    QStringLiteral("a\nb &lt;"), QString(5000, u'x')});
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels.at(0), QStringLiteral("&lt;b&gt;Holiday video.mov"));
        QCOMPARE(labels.at(1), appearance.shownText(QStringLiteral("a\nb &lt;")).toHtmlEscaped());
        QCOMPARE(labels.at(2), appearance.shownText(QString(5000, u'x')));
    }
};

QTEST_MAIN(TestAppearance)
#include "tst_Appearance.moc"
