/*
 * Stores the header entries of one name in a variant that is empty, holds a single entry in place,
 * or holds a vector. begin() and end() hide the difference by giving a plain pointer range, on
 * which size, indexing and iteration are built. push_back moves from one form to the next, and
 * erase returns to the empty form when the last entry goes.
 */
#pragma once

#include "talvenet/grammar/parsed_data.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace talvenet {

// The entries stored under one header name of a received message. Nearly every name has exactly
// one, which is kept in place; only a repeated header moves them to an array of their own.
class HeaderEntries
{
public:
    HeaderEntries() = default;

    bool empty() const { return std::holds_alternative<std::monostate>(m_storage); }
    std::size_t size() const { return std::size_t(end() - begin()); }

    HeaderEntry *begin() { return const_cast<HeaderEntry *>(std::as_const(*this).begin()); }
    HeaderEntry *end() { return const_cast<HeaderEntry *>(std::as_const(*this).end()); }
    const HeaderEntry *begin() const
    {
        // A single entry is treated as an array of length one, with end() one past it.
        if (const auto *one = std::get_if<HeaderEntry>(&m_storage))
            return one;
        if (const auto *many = std::get_if<std::vector<HeaderEntry>>(&m_storage))
            return many->data();
        return nullptr;
    }
    const HeaderEntry *end() const
    {
        if (const auto *one = std::get_if<HeaderEntry>(&m_storage))
            return one + 1;
        if (const auto *many = std::get_if<std::vector<HeaderEntry>>(&m_storage))
            return many->data() + many->size();
        return nullptr;
    }
    HeaderEntry &at(std::size_t i)
    {
        if (i >= size())
            throw std::out_of_range("header entry " + std::to_string(i));
        return begin()[i];
    }
    const HeaderEntry &at(std::size_t i) const { return const_cast<HeaderEntries *>(this)->at(i); }
    // Unchecked, like front(): the index must be below size(), while at() throws.
    HeaderEntry &operator[](std::size_t i) { return begin()[i]; }
    const HeaderEntry &operator[](std::size_t i) const { return begin()[i]; }
    HeaderEntry &front() { return *begin(); }
    const HeaderEntry &front() const { return *begin(); }

    // Adding an entry can move the existing ones, so pointers and references obtained earlier must
    // not be used afterwards.
    HeaderEntry &push_back(HeaderEntry entry)
    {
        if (empty())
            return m_storage.emplace<HeaderEntry>(std::move(entry));
        if (auto *one = std::get_if<HeaderEntry>(&m_storage)) {
            std::vector<HeaderEntry> many;
            many.reserve(2);
            // The entry is moved out before the assignment below, which destroys it along with the
            // old form.
            many.push_back(std::move(*one));
            m_storage = std::move(many);
        }
        return std::get<std::vector<HeaderEntry>>(m_storage).emplace_back(std::move(entry));
    }
    HeaderEntry &emplace_back(HeaderEntry entry) { return push_back(std::move(entry)); }

    // Removes the entry at position; the entries after it keep their order.
    void erase(const HeaderEntry *position)
    {
        // With a single entry, position can only mean that one, so it is not looked at.
        if (std::holds_alternative<HeaderEntry>(m_storage)) {
            m_storage = std::monostate();
            return;
        }
        auto &many = std::get<std::vector<HeaderEntry>>(m_storage);
        many.erase(many.begin() + (position - many.data()));
        if (many.empty())
            m_storage = std::monostate();
    }
    void clear() { m_storage = std::monostate(); }

private:
    // A vector emptied by erase is replaced by monostate, since empty() tests for that form alone.
    std::variant<std::monostate, HeaderEntry, std::vector<HeaderEntry>> m_storage;
};

} // namespace talvenet
