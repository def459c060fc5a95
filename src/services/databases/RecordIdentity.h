#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// What makes two records of a database the same record: their values, column by column, so
// that a row carved from a page and the row SQLite reads are compared as one. Numbers compare
// by value (a whole real is the integer it was stored as), texts by their UTF-8 bytes
// whatever the database's encoding. Values that take no bytes in a record (NULL, 0 and 1) are
// left out at both ends: the start of a deleted cell may have been overwritten along with its
// first such column, and a row written before columns were added has none of them at its end.
class RecordIdentity
{
public:
    void addNull();
    void addInteger(qint64 value);
    void addReal(double value);
    void addText(QByteArrayView utf8);
    void addBlob(QByteArrayView bytes);

    // The identity as bytes: equal bytes, the same record.
    [[nodiscard]] QByteArray key() const;

private:
    void add(char tag, QByteArrayView bytes, bool bare);

    QByteArray m_bytes;
    std::vector<qsizetype> m_starts;
    std::vector<bool> m_bare;
};
