#include "PlistShape.h"

#include "Files.h"

#include <QLocale>
#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace PlistShape {
namespace {

// The binary form: "bplist00", objects, an offset table, and a 32-byte trailer that gives
// the sizes of offsets and object references, the object count, the top object and where
// the offset table starts. Every number is big-endian.
class BinaryPlist
{
public:
    // keyNuls: where NUL characters in dictionary keys are listed instead of refused (the
    // offset of each one's first byte, and its size).
    explicit BinaryPlist(QByteArrayView bytes,
                         std::vector<std::pair<qsizetype, int>> *keyNuls = nullptr)
        : m_bytes(bytes), m_keyNuls(keyNuls)
    {
    }

    Verdict verdict()
    {
        if (!readTrailer())
            return Verdict::Malformed;
        // Heights, node counts and string and data bytes of the objects below each one,
        // computed once per object with an explicit stack, so neither a deep nor a widely
        // shared graph costs more than one visit per reference.
        enum : quint8 { Unseen, Open, Done };
        std::vector<quint8> state(size_t(m_count), Unseen);
        std::vector<int> height(size_t(m_count), 0);
        std::vector<qint64> nodes(size_t(m_count), 0);
        std::vector<qint64> bytes(size_t(m_count), 0);
        const qint64 maxBytes = kMaxExpandedBytes + m_bytes.size();
        struct Frame
        {
            quint64 object;
            Object contents;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        auto enter = [&](quint64 object) {
            auto contents = objectAt(object);
            if (!contents)
                return Verdict::Malformed;
            state[object] = Open;
            stack.push_back(Frame{object, std::move(*contents)});
            return int(stack.size()) <= kMaxDepth + 1 ? Verdict::Readable : Verdict::TooDeep;
        };
        if (const Verdict top = enter(m_top); top != Verdict::Readable)
            return top;
        while (!stack.empty()) {
            Frame &frame = stack.back();
            const std::vector<quint64> &children = frame.contents.children;
            if (frame.next < children.size()) {
                const quint64 child = children[frame.next++];
                if (state[child] == Open)
                    return Verdict::HoldsItself;
                if (state[child] == Unseen) {
                    if (const Verdict entered = enter(child); entered != Verdict::Readable)
                        return entered;
                }
                continue;
            }
            int h = 0;
            qint64 n = 1;
            qint64 b = frame.contents.bytes;
            // Saturated just past each limit: a sum of shared parts can't overflow.
            for (const quint64 child : children) {
                h = std::max(h, height[child] + 1);
                n = std::min(n + nodes[child], kMaxNodes + 1);
                b = std::min(b + bytes[child], maxBytes + 1);
            }
            if (h > kMaxDepth)
                return Verdict::TooDeep;
            if (n > kMaxNodes)
                return Verdict::TooManyNodes;
            if (b > maxBytes)
                return Verdict::TooManyBytes;
            height[frame.object] = h;
            nodes[frame.object] = n;
            bytes[frame.object] = b;
            state[frame.object] = Done;
            stack.pop_back();
        }
        return Verdict::Readable;
    }

private:
    quint64 number(qsizetype at, int size) const
    {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(m_bytes[at + i]);
        return value;
    }

    bool readTrailer()
    {
        constexpr qsizetype kHeader = 8;
        constexpr qsizetype kTrailer = 32;
        if (m_bytes.size() < kHeader + kTrailer)
            return false;
        const qsizetype trailer = m_bytes.size() - kTrailer;
        m_offsetSize = quint8(m_bytes[trailer + 6]);
        m_refSize = quint8(m_bytes[trailer + 7]);
        m_count = number(trailer + 8, 8);
        m_top = number(trailer + 16, 8);
        const quint64 table = number(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 ||
            m_count == 0 || m_top >= m_count || table < quint64(kHeader) ||
            table > quint64(trailer))
            return false;
        // Every object takes at least one byte, so a count beyond the object area is a lie
        // (and would make the tables below as large as it says).
        m_table = qsizetype(table);
        if (m_count > quint64(m_table - kHeader) ||
            m_count > quint64(trailer - m_table) / m_offsetSize)
            return false;
        return true;
    }

    // Where the object starts; none when the offset table points outside the object area.
    std::optional<qsizetype> offsetOf(quint64 object) const
    {
        const quint64 offset = number(m_table + qsizetype(object) * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= quint64(m_table))
            return std::nullopt;
        return qsizetype(offset);
    }

    // The length in the marker's low nibble, or the integer object after it for 15; at points
    // past the marker and any length integer. None when that runs off the object area.
    std::optional<quint64> length(quint8 marker, qsizetype &at) const
    {
        if ((marker & 0x0F) != 0x0F)
            return marker & 0x0F;
        if (at >= m_table || (quint8(m_bytes[at]) & 0xF0) != 0x10)
            return std::nullopt;
        const int size = 1 << (quint8(m_bytes[at]) & 0x0F);
        ++at;
        if (size > 8 || m_table - at < size)
            return std::nullopt;
        const quint64 value = number(at, size);
        at += size;
        return value;
    }

    // What an object holds: the objects a container refers to (a dictionary's keys, then
    // its values), or the bytes of a string's or data object's own contents. None when the
    // object can't be followed or a key holds a NUL.
    struct Object
    {
        std::vector<quint64> children;
        qint64 bytes = 0;
    };
    std::optional<Object> objectAt(quint64 object) const
    {
        const auto start = offsetOf(object);
        if (!start)
            return std::nullopt;
        const quint8 marker = quint8(m_bytes[*start]);
        const quint8 type = marker >> 4;
        const bool isArray = type == 0xA || type == 0xC;
        const bool isDict = type == 0xD;
        // Data, one-byte strings, UTF-16 strings.
        const int unit = type == 0x4 || type == 0x5 ? 1 : type == 0x6 ? 2 : 0;
        if (!isArray && !isDict && unit == 0)
            return Object();
        qsizetype at = *start + 1;
        const auto count = length(marker, at);
        if (!count)
            return std::nullopt;
        if (unit > 0) {
            // Contents running past the end can't be read, by libplist either.
            if (*count > quint64(m_bytes.size() - at) / unit)
                return std::nullopt;
            return Object{{}, qint64(*count) * unit};
        }
        const quint64 refs = isDict ? *count * 2 : *count;
        if (*count > quint64(m_table) || refs > quint64(m_table - at) / m_refSize)
            return std::nullopt;
        Object contents;
        contents.children.reserve(size_t(refs));
        for (quint64 i = 0; i < refs; ++i) {
            const quint64 ref = number(at + qsizetype(i) * m_refSize, m_refSize);
            if (ref >= m_count)
                return std::nullopt;
            if (isDict && i < *count && !isCleanKey(ref))
                return std::nullopt;
            contents.children.push_back(ref);
        }
        return contents;
    }

    // A dictionary key: a string without a NUL character (or with, where they are listed).
    bool isCleanKey(quint64 object) const
    {
        const auto start = offsetOf(object);
        if (!start)
            return false;
        const quint8 marker = quint8(m_bytes[*start]);
        const quint8 type = marker >> 4;
        if (type != 0x5 && type != 0x6)
            return false;
        qsizetype at = *start + 1;
        const auto count = length(marker, at);
        const int unit = type == 0x6 ? 2 : 1;
        if (!count || *count > quint64(m_table - at) / unit)
            return false;
        for (qsizetype i = 0; i < qsizetype(*count); ++i) {
            const qsizetype c = at + i * unit;
            if (m_bytes[c] == 0 && (unit == 1 || m_bytes[c + 1] == 0)) {
                if (!m_keyNuls)
                    return false;
                m_keyNuls->emplace_back(c, unit);
            }
        }
        return true;
    }

    QByteArrayView m_bytes;
    std::vector<std::pair<qsizetype, int>> *m_keyNuls = nullptr;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    qsizetype m_table = 0;
};

// The nesting and number of XML elements: each start tag opens one level, each end tag closes
// one, an empty-element tag and declarations, comments, processing instructions and CDATA
// open none; every start tag and empty-element tag is an element. Stops at the first level or
// element past the limits.
Verdict xmlVerdict(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    auto startsAt = [&](qsizetype at, QByteArrayView text) {
        return size - at >= text.size() && bytes.sliced(at, text.size()) == text;
    };
    auto skipPast = [&](qsizetype from, QByteArrayView end) {
        const qsizetype found = QByteArrayView(bytes).indexOf(end, from);
        return found < 0 ? size : found + end.size();
    };
    int depth = 0;
    qint64 elements = 0;
    qsizetype at = 0;
    while (at < size) {
        const qsizetype open = bytes.indexOf('<', at);
        if (open < 0)
            break;
        if (startsAt(open, "<!--")) {
            at = skipPast(open + 4, "-->");
        } else if (startsAt(open, "<![CDATA[")) {
            at = skipPast(open + 9, "]]>");
        } else if (startsAt(open, "<?")) {
            at = skipPast(open + 2, "?>");
        } else {
            // A tag, to its closing ">" outside quoted attribute values.
            qsizetype end = open + 1;
            char quote = 0;
            for (; end < size; ++end) {
                const char c = bytes[end];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            const bool closing = open + 1 < size && bytes[open + 1] == '/';
            const bool declaration = open + 1 < size && bytes[open + 1] == '!';
            if (startsAt(open, "<!ENTITY"))
                return Verdict::DeclaresEntities;
            const bool empty = end < size && bytes[end - 1] == '/';
            if (closing) {
                depth = std::max(0, depth - 1);
            } else if (!declaration) {
                if (++elements > kMaxXmlElements)
                    return Verdict::TooManyElements;
                if (!empty && ++depth > kMaxDepth)
                    return Verdict::TooDeep;
            }
            at = end + 1;
        }
    }
    return Verdict::Readable;
}

} // namespace

QString reason(Verdict verdict, qint64 size)
{
    switch (verdict) {
    case Verdict::Readable:
    case Verdict::Malformed:
        break;
    case Verdict::TooDeep:
        return QStringLiteral("nested more than %1 levels deep").arg(kMaxDepth);
    case Verdict::TooManyNodes:
        return QStringLiteral("more than %1 values as expanded").arg(QLocale().toString(kMaxNodes));
    case Verdict::TooManyElements:
        return QStringLiteral("more than %1 elements").arg(QLocale().toString(kMaxXmlElements));
    case Verdict::TooManyBytes:
        return QStringLiteral("text and data expanding past ") +
               formatBytes(kMaxExpandedBytes + std::max<qint64>(size, 0));
    case Verdict::HoldsItself:
        return QStringLiteral("an object that holds itself");
    case Verdict::DeclaresEntities:
        return QStringLiteral("it declares entities of its own, which no property list does");
    }
    return {};
}

std::optional<QByteArray> readable(const QByteArray &bytes, Verdict *why)
{
    const auto refuse = [why](Verdict verdict) {
        if (why)
            *why = verdict;
        return std::nullopt;
    };
    if (!bytes.startsWith("bplist00")) {
        const Verdict xml = xmlVerdict(bytes);
        if (xml != Verdict::Readable)
            return refuse(xml);
        return bytes;
    }
    std::vector<std::pair<qsizetype, int>> keyNuls;
    const Verdict binary = BinaryPlist(bytes, &keyNuls).verdict();
    if (binary != Verdict::Readable)
        return refuse(binary);
    if (keyNuls.empty())
        return bytes;
    // Same sizes, so no offset moves: a one-byte string gets a byte that is no character
    // (read back as U+FFFD), a UTF-16 string U+FFFD itself.
    QByteArray patched = bytes;
    for (const auto &[at, unit] : keyNuls) {
        patched[at] = '\xFF';
        if (unit == 2)
            patched[at + 1] = '\xFD';
    }
    return patched;
}

} // namespace PlistShape
