/*
 * Caches rule results by slot and position in an open-addressing hash table. prepare empties it
 * for a new input, clearing only the cells listed in m_used, and find and store both locate their
 * cell through indexOf. The cell count stays a power of two, which the index mask requires.
 */
#include "talvenet/grammar/memo_table.h"

#include <algorithm>
#include <bit>

namespace talvenet {

namespace {

// Most parses memoise a few entries; a long text may memoise more.
constexpr std::size_t smallest = 64;
constexpr std::size_t largestPrepared = 4096;

} // namespace

void MemoTable::prepare(int inputLength)
{
    for (std::uint32_t index : m_used)
        m_cells[index] = Cell();
    m_used.clear();
    const std::size_t wanted =
        std::clamp(std::bit_ceil(std::size_t(std::max(inputLength, 1))), smallest, largestPrepared);
    if (m_cells.size() < wanted)
        m_cells.assign(wanted, Cell());
}

std::size_t MemoTable::indexOf(std::uint64_t key) const
{
    // Fibonacci hashing spreads neighbouring positions of one slot over the table.
    const std::size_t mask = m_cells.size() - 1;
    // A key of 0 marks a free cell. The probe ends only because store keeps at least half the
    // cells free.
    std::size_t index = std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (m_cells[index].key != 0 && m_cells[index].key != key)
        index = (index + 1) & mask;
    return index;
}

const MemoTable::Entry *MemoTable::find(int slot, int position) const
{
    if (m_cells.empty())
        return nullptr;
    const Cell &cell = m_cells[indexOf(keyOf(slot, position))];
    return cell.key ? &cell.entry : nullptr;
}

void MemoTable::store(int slot, int position, Entry entry)
{
    // With 64 cells, 32 entries fit and the next store doubles the table. Growing moves the
    // entries, so pointers from find do not survive a store.
    if (m_cells.empty() || (m_used.size() + 1) * 2 > m_cells.size())
        grow();
    const std::uint64_t key = keyOf(slot, position);
    const std::size_t index = indexOf(key);
    Cell &cell = m_cells[index];
    if (!cell.key) {
        cell.key = key;
        m_used.push_back(std::uint32_t(index));
    }
    cell.entry = std::move(entry);
}

void MemoTable::grow()
{
    std::vector<Cell> old = std::move(m_cells);
    m_cells.assign(std::max(smallest, old.size() * 2), Cell());
    m_used.clear();
    for (Cell &cell : old) {
        if (!cell.key)
            continue;
        const std::size_t index = indexOf(cell.key);
        m_cells[index] = std::move(cell);
        m_used.push_back(std::uint32_t(index));
    }
}

} // namespace talvenet
