#pragma once

#include <cstdint>

namespace talvenet {

// The stack's one source of non-cryptographic randomness (branches, tags, Call-IDs, CSeq
// numbers, back-off delays). Tests install a scripted source to make those values predictable.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // Uniform in [0, 2^31 - 2].
    virtual std::int64_t nextInt31() = 0;
    // Uniform in [0, 1).
    virtual double nextDouble() = 0;
};

// The installed source, or a process-wide default backed by the platform generator.
RandomSource &randomSource();
// Installs a source (not owned); nullptr restores the default.
void setRandomSource(RandomSource *source);

inline std::int64_t randomInt31()
{
    return randomSource().nextInt31();
}
inline double randomDouble()
{
    return randomSource().nextDouble();
}

} // namespace talvenet
