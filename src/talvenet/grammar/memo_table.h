#pragma once

#include "talvenet/grammar/value.h"

#include <cstdint>
#include <vector>

namespace talvenet {

// The memo cache of one parse: the results of memoised rules keyed by rule slot and start
// position, in one open-addressed table. It is sized for the text when a parse starts (and only
// grows if a parse stores far more than usual), and emptying it costs as much as the entries it
// holds, not its size.
class MemoTable
{
public:
    struct Entry
    {
        GrammarValue value;
        int end = 0;
        bool success = false;
    };

    // Empties the table and makes room for a parse of a text of this many bytes.
    void prepare(int inputLength);
    const Entry *find(int slot, int position) const;
    void store(int slot, int position, Entry entry);

private:
    struct Cell
    {
        std::uint64_t key = 0; // 0: empty
        Entry entry;
    };
    static std::uint64_t keyOf(int slot, int position)
    {
        return (std::uint64_t(slot + 1) << 32) | std::uint32_t(position);
    }
    std::size_t indexOf(std::uint64_t key) const;
    void grow();

    std::vector<Cell> m_cells;
    std::vector<std::uint32_t> m_used; // cells holding an entry, for emptying
};

} // namespace talvenet
