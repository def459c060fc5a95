#include "HostilePlist.h"

#include <QList>

namespace HostilePlist {
namespace {

void appendNumber(QByteArray &out, quint64 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

int bytesFor(quint64 value)
{
    int size = 1;
    while (size < 8 && value >> (8 * size))
        ++size;
    return size;
}

// "bplist00", the objects (each built by its caller with refSize-byte references), the
// offset table and the trailer, with object 0 at the top.
QByteArray binary(const QList<QByteArray> &objects, int refSize)
{
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(quint64(out.size()));
        out.append(object);
    }
    const quint64 table = quint64(out.size());
    const int offsetSize = bytesFor(table);
    for (const quint64 offset : offsets)
        appendNumber(out, offset, offsetSize);
    out.append(QByteArray(6, '\0'));
    out.append(char(offsetSize));
    out.append(char(refSize));
    appendNumber(out, quint64(objects.size()), 8);
    appendNumber(out, 0, 8);
    appendNumber(out, table, 8);
    return out;
}

// An object's marker of type (its high nibble) for count items, references or bytes: an
// integer length object after it above 14.
QByteArray objectHead(int type, quint64 count)
{
    if (count < 15)
        return QByteArray(1, char(type << 4 | int(count)));
    QByteArray head(1, char(type << 4 | 0xF));
    const int size = count < 0x100 ? 1 : count < 0x10000 ? 2 : count < 0x100000000 ? 4 : 8;
    head.append(char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
    appendNumber(head, count, size);
    return head;
}

QByteArray arrayHead(int count)
{
    return objectHead(0xA, quint64(count));
}

QByteArray asciiString(const QByteArray &text)
{
    return objectHead(0x5, quint64(text.size())) + text;
}

} // namespace

QByteArray nulInBinaryKey()
{
    const QByteArray dict("\xD1\x01\x02", 3);
    const QByteArray key("\x62\x00\x61\x00\x00", 5); // UTF-16 "a", U+0000
    const QByteArray value("\x09", 1);               // true
    return binary({dict, key, value}, 1);
}

QByteArray nulInAsciiKeys()
{
    const QByteArray dict("\xD2\x01\x02\x03\x04", 5);
    const QByteArray shortKey("\x51k", 2);
    const QByteArray longKey("\x53k\x00x", 4);
    return binary({dict, shortKey, longKey, QByteArray("\x09", 1), QByteArray("\x08", 1)}, 1);
}

QByteArray deepBinary(int depth)
{
    const int refSize = bytesFor(quint64(depth));
    QList<QByteArray> objects;
    objects.reserve(depth + 1);
    for (int i = 0; i < depth; ++i) {
        QByteArray object = arrayHead(1);
        appendNumber(object, quint64(i + 1), refSize);
        objects.append(object);
    }
    objects.append(arrayHead(0));
    return binary(objects, refSize);
}

QByteArray deepXml(int depth, bool closed)
{
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">");
    out.reserve(out.size() + qsizetype(depth) * 15 + 16);
    for (int i = 0; i < depth; ++i)
        out.append("<array>");
    if (closed) {
        for (int i = 0; i < depth; ++i)
            out.append("</array>");
        out.append("</plist>\n");
    }
    return out;
}

QByteArray selfContainingBinary()
{
    return binary({QByteArray("\xA1\x00", 2)}, 1);
}

QByteArray sharedBlowup(int levels)
{
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i) {
        QByteArray object = arrayHead(2);
        object.append(char(i + 1));
        object.append(char(i + 1));
        objects.append(object);
    }
    objects.append(QByteArray("\x09", 1));
    return binary(objects, 1);
}

QByteArray sharedBytes(const QString &deviceName, int references, int bytes, bool data)
{
    // The dictionary, its three keys, its three values, and the one shared object.
    QByteArray dict = objectHead(0xD, 3);
    for (int ref = 1; ref <= 6; ++ref)
        dict.append(char(ref));
    QByteArray pad = arrayHead(references);
    pad.append(QByteArray(references, char(7)));
    const QByteArray shared =
        objectHead(data ? 0x4 : 0x5, quint64(bytes)) + QByteArray(bytes, data ? '\0' : 'A');
    return binary({dict, asciiString("Device Name"), asciiString("Product Version"),
                   asciiString("pad"), asciiString(deviceName.toLatin1()), asciiString("17.0"), pad,
                   shared},
                  1);
}

QByteArray largeXmlInfo(qint64 bytes, const QList<QPair<QString, QString>> &texts)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n\t<key>Applications</key>\n\t<dict>\n";
    out.reserve(bytes + 4096);
    for (int i = 0; out.size() < bytes; ++i) {
        const QByteArray id = "com.example.app" + QByteArray::number(i);
        out += "\t\t<key>" + id + "</key>\n\t\t<dict>\n\t\t\t<key>CFBundleIdentifier</key>"
               "<string>" + id + "</string>\n\t\t\t<key>Installed</key><true/>\n"
               "\t\t\t<key>Size</key><integer>" + QByteArray::number(qint64(i) * 4096) +
               "</integer>\n\t\t</dict>\n";
    }
    out += "\t</dict>\n";
    for (const auto &[key, value] : texts)
        out += "\t<key>" + key.toUtf8() + "</key>\n\t<string>" + value.toUtf8() + "</string>\n";
    out += "</dict>\n</plist>\n";
    return out;
}

} // namespace HostilePlist
