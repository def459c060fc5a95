#include "Numbers.h"

#include <QtTest>

#include <clocale>
#include <limits>

class TestNumbers : public QObject
{
    Q_OBJECT

private slots:
    // Coordinates for links: at most six decimals, no conversion noise, a point in every
    // locale, nothing for a value that is not a number.
    void coordinateText_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("text");
        // 2° 21' 7.92" as a camera writes it: the sum is 2.3522000000000003.
        QTest::newRow("degrees, minutes and seconds") << (2.0 + 21.0 / 60 + 7.92 / 3600)
                                                      << QStringLiteral("2.3522");
        QTest::newRow("whole") << 48.0 << QStringLiteral("48");
        QTest::newRow("south") << -33.86882 << QStringLiteral("-33.86882");
        QTest::newRow("beyond six decimals rounds") << 151.2092956 << QStringLiteral("151.209296");
        QTest::newRow("tiny negative reads zero") << -0.0000001 << QStringLiteral("0");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QString();
    }
    void coordinateText()
    {
        QFETCH(double, degrees);
        QFETCH(QString, text);
        QCOMPARE(Numbers::coordinateText(degrees), text);
        // The C library's locale (Qt sets it from the user's) has no say.
        const char *previous = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray saved = previous ? QByteArray(previous) : QByteArray("C");
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QCOMPARE(Numbers::coordinateText(degrees), text);
        std::setlocale(LC_NUMERIC, saved.constData());
    }
};

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_Numbers.moc"
