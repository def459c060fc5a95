#include "PlistText.h"

#include "Plist.h"

#include <QDateTime>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Real plists nest a handful of levels; the reader refuses anything past 256.
constexpr int kMaxDepth = 256;
// Beyond this the text is cut: a plist of millions of nodes would freeze the text view.
constexpr qsizetype kMaxChars = 4'000'000;

struct Printer
{
    QString out;
    bool cut = false;

    void pad(int indent) { out += QString(2 * qsizetype(indent), u' '); }

    // Whether there is room for more; once there isn't, the text ends with "…".
    bool room()
    {
        if (out.size() <= kMaxChars)
            return true;
        cut = true;
        return false;
    }

    void write(const QVariant &value, int indent, int depth)
    {
        if (depth > kMaxDepth) {
            pad(indent);
            out += u'…';
            return;
        }
        const int type = value.metaType().id();
        if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
            writeDictionary(value, indent, depth);
        } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
            const QVariantList list = value.toList();
            for (qsizetype i = 0; i < list.size() && room(); ++i) {
                if (i > 0)
                    out += u'\n';
                pad(indent);
                out += u'[' + QString::number(i) + QStringLiteral("]\n");
                write(list[i], indent + 1, depth + 1);
            }
        } else if (type == QMetaType::QByteArray) {
            pad(indent);
            out += u'‹' + QString::number(value.toByteArray().size()) + QStringLiteral(" bytes›");
        } else {
            pad(indent);
            out += description(value);
        }
    }

    void writeDictionary(const QVariant &value, int indent, int depth)
    {
        struct Entry
        {
            QList<uint> order; // the key's code points, canonically composed
            QString key;
            QVariant value;
        };
        QList<Entry> entries;
        const auto add = [&](const QString &key, const QVariant &v) {
            entries.append({key.normalized(QString::NormalizationForm_C).toUcs4(), key, v});
        };
        if (value.metaType().id() == QMetaType::QVariantMap) {
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                add(it.key(), it.value());
        } else {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.begin(); it != hash.end(); ++it)
                add(it.key(), it.value());
        }
        // Code point order: QString's own order compares UTF-16 units, which puts characters
        // beyond U+FFFF before U+E000..U+FFFF.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.order < b.order; });
        for (qsizetype i = 0; i < entries.size() && room(); ++i) {
            if (i > 0)
                out += u'\n';
            pad(indent);
            out += entries[i].key + QStringLiteral(":\n");
            write(entries[i].value, indent + 1, depth + 1);
        }
    }

    static QString description(const QVariant &value)
    {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float:
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::QDateTime:
            return value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   QStringLiteral(" +0000");
        default:
            break;
        }
        if (value.metaType() == QMetaType::fromType<Plist::Uid>())
            return QStringLiteral("‹uid %1›").arg(value.value<Plist::Uid>().value);
        return value.toString();
    }
};

} // namespace

QString prettyPlist(const QVariant &value, int indent)
{
    Printer printer;
    printer.write(value, std::max(0, indent), 0);
    if (printer.cut)
        printer.out += QStringLiteral("\n…");
    return printer.out;
}

QString plistText(const QByteArray &bytes)
{
    if (const auto root = Plist::parse(bytes))
        return prettyPlist(*root, 0);
    // A text file is shown as far as a plist's text would go: only the bytes that can make
    // that many characters are decoded (three bytes at most make one UTF-16 unit). Where the
    // file goes on, a character cut at the end of them is left out, not taken as an error.
    const qsizetype decoded = std::min(bytes.size(), 3 * kMaxChars + 3);
    QStringDecoder utf8(QStringDecoder::Utf8, decoded == bytes.size()
                                                  ? QStringDecoder::Flag::Stateless
                                                  : QStringDecoder::Flag::Default);
    QString text = utf8.decode(QByteArrayView(bytes).first(decoded));
    if (utf8.hasError())
        return QStringLiteral("Not a readable property list.");
    if (text.size() <= kMaxChars && decoded == bytes.size())
        return text;
    qsizetype end = std::min(text.size(), kMaxChars);
    if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate())
        --end;
    text.truncate(end);
    return text + QStringLiteral("\n…");
}

std::optional<QString> plistTextStart(const QByteArray &bytes, int lines)
{
    // A screenful's worth of bytes, with room for long lines.
    constexpr qsizetype kStartBytes = 64 * 1024;
    if (bytes.size() <= kStartBytes || lines <= 0)
        return std::nullopt;
    // libplist reads the binary form by its magic and anything else as XML: whatever opens
    // with a tag may be a plist, and only the whole of it says.
    QByteArrayView head = QByteArrayView(bytes).first(kStartBytes);
    if (head.startsWith("bplist"))
        return std::nullopt;
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    const qsizetype first =
        std::find_if(head.begin(), head.end(), [](char c) { return !QChar::isSpace(uchar(c)); }) -
        head.begin();
    if (first < head.size() && head.at(first) == '<')
        return std::nullopt;
    // Stateful: a character cut at the end of the bytes is left out, not taken as an error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(QByteArrayView(bytes).first(kStartBytes));
    if (utf8.hasError())
        return std::nullopt;
    qsizetype end = -1;
    for (int line = 0; line < lines; ++line) {
        end = text.indexOf(u'\n', end + 1);
        if (end < 0)
            return text;
    }
    return text.first(end);
}
