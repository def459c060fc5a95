#include "DatabasePages.h"

#include <QRandomGenerator>
#include <QtTest>

using DatabasePages::TextEncoding;

// The page tables the deleted-record reader asks how far text reads: for every start and
// length on a page, and for bytes around it, they answer what textPrefix and decodeText
// answer by reading the bytes again.
class TestTextReach : public QObject
{
    Q_OBJECT

private:
    static QByteArray utf16(const QString &text, TextEncoding encoding)
    {
        QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        if (encoding == TextEncoding::Utf16be) {
            for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
                std::swap(bytes[i], bytes[i + 1]);
        }
        return bytes;
    }

    // Every start and length within bytes, the page being all of them but their first and
    // last few (so that some are asked about past its ends).
    static void compareEverywhere(const QByteArray &bytes, TextEncoding encoding,
                                  DatabasePages::TextReach &reach)
    {
        const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
        const qsizetype size = bytes.size();
        const qsizetype margin = std::min<qsizetype>(5, size / 4);
        reach.setPage(data + margin, data + size - margin);
        for (qsizetype at = 0; at < size; ++at) {
            for (qsizetype n = 0; at + n <= size; ++n) {
                const qsizetype expected = DatabasePages::textPrefix(data + at, n, encoding);
                const qsizetype got = reach.prefix(data + at, n);
                if (got != expected) {
                    QFAIL(qPrintable(QStringLiteral("prefix at %1, %2 bytes: %3, not %4")
                                         .arg(at)
                                         .arg(n)
                                         .arg(got)
                                         .arg(expected)));
                }
                const bool valid = DatabasePages::decodeText(data + at, n, encoding).has_value();
                if (reach.valid(data + at, n) != valid) {
                    QFAIL(qPrintable(QStringLiteral("valid at %1, %2 bytes: %3")
                                         .arg(at)
                                         .arg(n)
                                         .arg(valid ? "not read" : "read")));
                }
            }
        }
    }

private slots:
    void answersAsReadingAgain_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        const int utf8 = int(TextEncoding::Utf8);
        QTest::newRow("UTF-8: characters of one to four bytes, controls, a stray byte")
            << utf8
            << (QStringLiteral("Grüße café 会议 𝒜lpha").toUtf8() +
                QByteArray("\x01 tail\x80 more\t\xed\xa0\x80 x\xc0\xaf y \xf4\x90\x80\x80 z ") +
                QStringLiteral("€ end 会").toUtf8().chopped(1));
        QByteArray random(160, Qt::Uninitialized);
        QRandomGenerator rng(3);
        for (char &byte : random)
            byte = char(rng.bounded(256));
        QTest::newRow("UTF-8: bytes that are no text") << utf8 << random;

        for (const TextEncoding encoding : {TextEncoding::Utf16le, TextEncoding::Utf16be}) {
            const int code = int(encoding);
            const char *order = encoding == TextEncoding::Utf16le ? "LE" : "BE";
            const auto row = [order](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("UTF-16%1: %2").arg(order, what)));
            };
            // Words of scripts that change within a word, marks after a letter and after
            // none, characters never assigned, a control: every offset starts a reading in
            // the middle of some word, or a byte off.
            row("words, scripts, marks")
                << code
                << utf16(QStringLiteral("doctor meet \u0A38\u0AD6\u00B2 invoice \u0378A late"
                                        " birthd\u0C00\u00C7 \u0915\u093F \u0301x 会议かな한"
                                        "글 mix\u0915ed\u0001 end"),
                         encoding);
            row("surrogate pairs whole, lone and cut")
                << code
                << utf16(QStringLiteral("𝒜lpha 😀 ok "), encoding) +
                       utf16(QString(QChar(0xD800)) + QStringLiteral("A") +
                                 QString(QChar(0xDC00)) + QStringLiteral(" b 𝒜"),
                             encoding)
                           .chopped(2);
            // Two swapped characters may stand anywhere; more than half of a start may not,
            // nor three in a row: the longest start with few of them lies well before the
            // end, and starts further on have other counts.
            row("ASCII read a byte off")
                << code
                << utf16(QStringLiteral("1 "), encoding) +
                       QByteArray("\x00\x62\x00\x69\x00\x72\x00\x74\x00\x68", 10) +
                       utf16(QStringLiteral("ab \u6200c\u6900\u6100d\u6200\u6300e\u6400"
                                            "\u6500\u6600 harbour"),
                             encoding);
            row("ideographic spaces")
                << code
                << utf16(QStringLiteral("a b") + QString(40, QChar(0x3000)) +
                             QStringLiteral("word") + QString(7, QChar(0x3000)) +
                             QStringLiteral("x y z w v u"),
                         encoding);
            row("bytes that are no text") << code << random;
        }
    }

    void answersAsReadingAgain()
    {
        QFETCH(int, encoding);
        QFETCH(QByteArray, bytes);
        const auto textEncoding = TextEncoding(encoding);
        DatabasePages::TextReach reach(textEncoding);
        compareEverywhere(bytes, textEncoding, reach);
        // Other bytes at the same place: what was known of the first is not kept.
        QByteArray other = bytes;
        std::reverse(other.begin(), other.end());
        std::copy(other.cbegin(), other.cend(), bytes.begin());
        compareEverywhere(bytes, textEncoding, reach);
    }
};

QTEST_GUILESS_MAIN(TestTextReach)
#include "tst_TextReach.moc"
