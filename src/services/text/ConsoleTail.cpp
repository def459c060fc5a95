#include "ConsoleTail.h"

#include "Counted.h"

namespace {

// A block's room: lines of a few hundred characters fill it with a few hundred of them, and the
// oldest block let go is a sliver of what is kept.
constexpr qsizetype kBlockCharacters = 16 * 1024;
constexpr qsizetype kBlockLines = 2048;

// Where a line of size characters is cut so that it holds at most most of them and does not
// end inside a character of two units.
qsizetype characterCut(QStringView line, qsizetype most)
{
    if (line.size() <= most)
        return line.size();
    return line.at(most - 1).isHighSurrogate() ? most - 1 : most;
}

} // namespace

ConsoleTail::ConsoleTail(qsizetype keptBytes) : m_keptBytes(keptBytes) {}

qsizetype ConsoleTail::Block::cost() const
{
    return qsizetype(sizeof(Block)) + text.capacity() * qsizetype(sizeof(QChar)) +
           qsizetype(ends.capacity() * sizeof(qsizetype));
}

QString ConsoleTail::droppedNote(qint64 count)
{
    return QStringLiteral("\u2026 ") + counted(count, QStringLiteral("earlier line")) +
           QStringLiteral(" not kept");
}

QString ConsoleTail::cutNote(qint64 characters)
{
    return QStringLiteral(" \u2026 [line cut: %1 more characters]").arg(characters);
}

void ConsoleTail::append(QStringView line)
{
    if (line.size() <= kLongestLine) {
        add(line, {});
    } else {
        const qsizetype cut = characterCut(line, kLongestLine);
        add(line.first(cut), cutNote(line.size() - cut));
    }
    ++m_total;
    makeRoom();
}

void ConsoleTail::append(const QStringList &lines)
{
    for (const QString &line : lines)
        append(line);
}

bool ConsoleTail::assign(const QStringList &lines)
{
    if (m_dropped == 0 && m_size == lines.size() && this->lines() == lines)
        return false;
    clear();
    append(lines);
    return true;
}

void ConsoleTail::add(QStringView line, QStringView note)
{
    const qsizetype length = line.size() + note.size();
    Block *block = m_blocks.empty() ? nullptr : &m_blocks.back();
    if (block && block->count() == 0) {
        // Every line of it was taken: its room serves again.
        block->text.truncate(0);
        block->ends.clear();
        block->first = 0;
    } else if (!block || qsizetype(block->ends.size()) >= kBlockLines ||
               block->text.size() + length > block->text.capacity()) {
        m_blocks.push_back(newBlock(length));
        m_bytes += m_blocks.back().cost();
        block = &m_blocks.back();
    }
    // Within the block's room but for a long line in a block used again: its room then grows.
    const qsizetype room = block->text.capacity();
    block->text.append(line);
    if (!note.isEmpty())
        block->text.append(note);
    if (block->text.capacity() != room)
        m_bytes += (block->text.capacity() - room) * qsizetype(sizeof(QChar));
    block->ends.push_back(block->text.size());
    ++m_size;
}

ConsoleTail::Block ConsoleTail::newBlock(qsizetype length)
{
    Block block;
    // The room of the last block let go, when it fits: a tool printing long lines otherwise
    // costs a fresh mapping of memory for each.
    if (m_spare && m_spare->text.capacity() >= length) {
        block = std::move(*m_spare);
        m_spare.reset();
        block.text.truncate(0);
        block.ends.clear();
        block.first = 0;
        return block;
    }
    block.text.reserve(std::max(kBlockCharacters, length));
    block.ends.reserve(size_t(kBlockLines));
    return block;
}

void ConsoleTail::replaceLast(QStringView line)
{
    if (m_size == 0) {
        append(line);
        return;
    }
    Block &block = m_blocks.back();
    m_bytes -= block.cost();
    block.text.truncate(block.startOf(qsizetype(block.ends.size()) - 1));
    const qsizetype cut = characterCut(line, kLongestLine);
    block.text.append(line.first(cut));
    if (cut < line.size())
        block.text.append(cutNote(line.size() - cut));
    block.ends.back() = block.text.size();
    m_bytes += block.cost();
    makeRoom();
}

void ConsoleTail::makeRoom()
{
    while (m_bytes > m_keptBytes && m_blocks.size() > 1)
        dropFront();
}

void ConsoleTail::dropFront()
{
    Block &front = m_blocks.front();
    m_dropped += front.count();
    m_size -= front.count();
    m_bytes -= front.cost();
    if (!m_spare || front.text.capacity() > m_spare->text.capacity())
        m_spare = std::move(front);
    m_blocks.pop_front();
}

void ConsoleTail::clear()
{
    m_blocks.clear();
    m_spare.reset();
    m_size = 0;
    m_bytes = 0;
    m_dropped = 0;
    m_total = 0;
}

QStringView ConsoleTail::viewAt(qsizetype index) const
{
    for (const Block &block : m_blocks) {
        if (index < block.count()) {
            const qsizetype line = block.first + index;
            const qsizetype start = block.startOf(line);
            return QStringView(block.text).sliced(start, block.ends[size_t(line)] - start);
        }
        index -= block.count();
    }
    return {};
}

QString ConsoleTail::at(qsizetype index) const
{
    if (index < 0 || index >= m_size)
        return {};
    return viewAt(index).toString();
}

QStringView ConsoleTail::last() const
{
    return m_size > 0 ? viewAt(m_size - 1) : QStringView();
}

QStringList ConsoleTail::lines() const
{
    QStringList list;
    list.reserve(m_size);
    for (const Block &block : m_blocks) {
        for (qsizetype line = block.first; line < qsizetype(block.ends.size()); ++line) {
            const qsizetype start = block.startOf(line);
            list.append(
                QStringView(block.text).sliced(start, block.ends[size_t(line)] - start).toString());
        }
    }
    return list;
}

QStringList ConsoleTail::shownLines() const
{
    QStringList list = lines();
    if (m_dropped > 0)
        list.prepend(droppedNote(m_dropped));
    return list;
}

QStringList ConsoleTail::takeFirst(qsizetype limit)
{
    QStringList taken;
    while (m_size > 0 && (limit < 0 || taken.size() < limit)) {
        Block &front = m_blocks.front();
        const qsizetype start = front.startOf(front.first);
        taken.append(QStringView(front.text)
                         .sliced(start, front.ends[size_t(front.first)] - start)
                         .toString());
        ++front.first;
        --m_size;
        if (front.count() == 0 && m_blocks.size() > 1) {
            m_bytes -= front.cost();
            m_blocks.pop_front();
        }
    }
    return taken;
}
