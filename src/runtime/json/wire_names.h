#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace halvestra {

// An enum's texts on the wire or in a stored row, one pair a value.
template<typename Enum, std::size_t N>
using WireNames = std::array<std::pair<Enum, const char *>, N>;

template<typename Enum, std::size_t N>
QString wireNameOf(const WireNames<Enum, N> &names, Enum value)
{
    for (const auto &[entry, name] : names) {
        if (entry == value)
            return QString::fromLatin1(name);
    }
    return QString::fromLatin1(names.front().second);
}

// The first value with this text, none when no value has it.
template<typename Enum, std::size_t N>
std::optional<Enum> valueNamed(const WireNames<Enum, N> &names, const QString &text)
{
    for (const auto &[entry, name] : names) {
        if (text == QLatin1String(name))
            return entry;
    }
    return std::nullopt;
}

} // namespace halvestra
