#include "RecordIdentity.h"

#include <QtEndian>

#include <cmath>

void RecordIdentity::add(char tag, QByteArrayView bytes, bool bare)
{
    m_starts.push_back(m_bytes.size());
    m_bare.push_back(bare);
    m_bytes.append(tag);
    // Lengths make the joined values unambiguous.
    char length[4];
    qToBigEndian(quint32(bytes.size()), length);
    m_bytes.append(length, 4);
    m_bytes.append(bytes.data(), bytes.size());
}

void RecordIdentity::addNull()
{
    add('N', {}, true);
}

void RecordIdentity::addInteger(qint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    add('I', QByteArrayView(bytes, 8), value == 0 || value == 1);
}

void RecordIdentity::addReal(double value)
{
    // A column of real affinity stores a whole value as an integer and reads it back as a
    // real: both forms are the same value.
    if (std::isfinite(value) && value == std::trunc(value) && value >= -9.2e18 && value <= 9.2e18) {
        addInteger(qint64(value));
        return;
    }
    char bytes[8];
    qToBigEndian(value, bytes);
    add('R', QByteArrayView(bytes, 8), false);
}

void RecordIdentity::addText(QByteArrayView utf8)
{
    add('T', utf8, false);
}

void RecordIdentity::addBlob(QByteArrayView bytes)
{
    add('B', bytes, false);
}

QByteArray RecordIdentity::key() const
{
    size_t first = 0;
    size_t last = m_starts.size();
    while (first < last && m_bare[first])
        ++first;
    while (last > first && m_bare[last - 1])
        --last;
    if (first == last)
        return {};
    const qsizetype from = m_starts[first];
    const qsizetype to = last < m_starts.size() ? m_starts[last] : m_bytes.size();
    return m_bytes.mid(from, to - from);
}
