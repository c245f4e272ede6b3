#pragma once

#include <cstdint>

namespace talvenet::testing {

// Counts the QObjects alive in the process through Qt's object hooks, for tests that check that
// repeated work leaves nothing behind. One instance at a time; the count starts at its creation.
class LiveQObjects
{
public:
    LiveQObjects();
    ~LiveQObjects();
    LiveQObjects(const LiveQObjects &) = delete;
    LiveQObjects &operator=(const LiveQObjects &) = delete;

    // Objects made since construction minus objects destroyed since.
    std::int64_t count() const;
};

} // namespace talvenet::testing
