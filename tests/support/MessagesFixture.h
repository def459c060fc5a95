#pragma once

#include "Plist.h"
#include "SqlFixture.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Builders of the databases the Messages tool reads, with only the tables and columns it uses.
namespace MessagesFixture {

inline QByteArray schema(bool withRetracted = true, bool withRecoverable = true)
{
    QByteArray sql =
        "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY, display_name TEXT, chat_identifier TEXT,"
        " service_name TEXT);"
        "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT);"
        "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER);"
        "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY, filename TEXT);"
        "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);";
    sql += withRetracted ? "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT,"
                           " attributedBody BLOB, is_from_me INTEGER, date INTEGER, handle_id"
                           " INTEGER, associated_message_type INTEGER, date_retracted INTEGER,"
                           " date_edited INTEGER);"
                         : "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT,"
                           " attributedBody BLOB, is_from_me INTEGER, date INTEGER, handle_id"
                           " INTEGER, associated_message_type INTEGER);";
    if (withRecoverable)
        sql += "CREATE TABLE chat_recoverable_message_join (chat_id INTEGER, message_id INTEGER);";
    return sql;
}

inline QByteArray addressBookSchema()
{
    return "CREATE TABLE ZABCDRECORD (Z_PK INTEGER PRIMARY KEY, ZFIRSTNAME TEXT, ZLASTNAME TEXT,"
           " ZORGANIZATION TEXT);"
           "CREATE TABLE ZABCDPHONENUMBER (ZOWNER INTEGER, ZFULLNUMBER TEXT);"
           "CREATE TABLE ZABCDEMAILADDRESS (ZOWNER INTEGER, ZADDRESS TEXT);";
}

// A keyed archive whose root is an attributed string holding text (or, with plain, the root is
// an NSString object).
inline QByteArray keyedArchive(const QString &text, bool plain = false)
{
    auto uid = [](quint64 v) { return QVariant::fromValue(Plist::Uid{v}); };
    QVariantList objects{QStringLiteral("$null")};
    if (plain) {
        objects.append(QVariantMap{{"NS.string", text}, {"$class", uid(2)}});
        objects.append(QVariantMap{{"$classname", "NSMutableString"},
                                   {"$classes", QVariantList{"NSMutableString", "NSString"}}});
    } else {
        objects.append(QVariantMap{{"NSString", uid(2)}, {"$class", uid(3)}});
        objects.append(text);
        objects.append(QVariantMap{{"$classname", "NSAttributedString"},
                                   {"$classes", QVariantList{"NSAttributedString", "NSObject"}}});
    }
    return Plist::toBinary(QVariantMap{{"$archiver", "NSKeyedArchiver"},
                                       {"$version", 100000},
                                       {"$top", QVariantMap{{"root", uid(1)}}},
                                       {"$objects", objects}});
}

// A length as the typed stream writes it: one byte below 0x80, else 0x81 and 16 bits or 0x82
// and 32 bits, little-endian.
inline QByteArray typedStreamLength(qsizetype length)
{
    QByteArray bytes;
    if (length < 0x80) {
        bytes += char(length);
    } else if (length < 0x10000) {
        bytes += char(0x81);
        for (int i = 0; i < 2; ++i)
            bytes += char((length >> (8 * i)) & 0xff);
    } else {
        bytes += char(0x82);
        for (int i = 0; i < 4; ++i)
            bytes += char((length >> (8 * i)) & 0xff);
    }
    return bytes;
}

// The older typed-stream layout as the Messages database stores it: the attributed string's
// class chain, the string's class chain, "+", a length and the UTF-8 bytes, then the
// attribute run ("iI", its start and length in UTF-16 units) and its dictionary, whose class
// names and attribute key are readable bytes that are no message.
inline QByteArray typedStream(const QByteArray &text)
{
    QByteArray bytes("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x12NSAttributedString");
    bytes += '\0';
    bytes += "\x84\x84\x08NSObject";
    bytes += '\0';
    bytes += "\x85\x92\x84\x84\x84\x08NSString\x01\x94\x84\x01";
    bytes += '+';
    bytes += typedStreamLength(text.size());
    bytes += text;
    bytes += "\x86\x84\x02iI\x01";
    bytes += typedStreamLength(QString::fromUtf8(text).size());
    bytes += "\x92\x84\x84\x84\x0cNSDictionary";
    bytes += '\0';
    bytes += "\x94\x84\x01i\x01\x92\x84\x96\x96\x1d__kIMMessagePartAttributeName\x86\x92\x84\x84"
             "\x84\x08NSNumber";
    bytes += '\0';
    bytes += "\x84\x84\x07NSValue";
    bytes += '\0';
    bytes += "\x94\x84\x01*\x84\x99\x99";
    bytes += '\0';
    bytes += "\x86\x86\x86";
    return bytes;
}

} // namespace MessagesFixture
