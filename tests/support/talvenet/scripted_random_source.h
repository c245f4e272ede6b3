#pragma once

#include "talvenet/random_source.h"

#include <deque>

namespace talvenet::testing {

// Hands out the scripted values in order (then repeats the last); installs itself for its
// lifetime.
class ScriptedRandomSource final : public RandomSource
{
public:
    ScriptedRandomSource() { setRandomSource(this); }
    ~ScriptedRandomSource() override { setRandomSource(nullptr); }

    std::deque<std::int64_t> ints{0};
    std::deque<double> doubles{0.0};

    std::int64_t nextInt31() override { return take(ints); }
    double nextDouble() override { return take(doubles); }

private:
    template<typename T>
    static T take(std::deque<T> &values)
    {
        T value = values.front();
        if (values.size() > 1)
            values.pop_front();
        return value;
    }
};

} // namespace talvenet::testing
