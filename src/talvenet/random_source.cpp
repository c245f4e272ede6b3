/*
 * Picks the random source in use: the pointer installed last or, while that is null, a default
 * backed by Qt's global generator.
 */
#include "talvenet/random_source.h"

#include <QRandomGenerator>

namespace talvenet {

namespace {

class PlatformRandomSource final : public RandomSource
{
public:
    std::int64_t nextInt31() override
    {
        // The bound is exclusive, so 2147483646 is the largest result.
        return QRandomGenerator::global()->bounded(qint64(2147483647));
    }
    double nextDouble() override { return QRandomGenerator::global()->generateDouble(); }
};

RandomSource *installed = nullptr;

} // namespace

RandomSource &randomSource()
{
    static PlatformRandomSource platform;
    return installed ? *installed : platform;
}

void setRandomSource(RandomSource *source)
{
    installed = source;
}

} // namespace talvenet
