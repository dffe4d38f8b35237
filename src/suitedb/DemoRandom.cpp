#include "suitedb/DemoRandom.h"

#include <limits>

namespace velmora::suitedb::detail {

std::uint64_t DemoRandom::below(std::uint64_t n)
{
    if (n <= 1)
        return 0;
    // Largest multiple of n that fits, so every remainder is equally likely.
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % n;
    std::uint64_t x;
    do {
        x = engine_();
    } while (x >= limit);
    return x % n;
}

int DemoRandom::between(int lo, int hi)
{
    if (hi <= lo)
        return lo;
    return lo + static_cast<int>(below(static_cast<std::uint64_t>(hi - lo) + 1));
}

double DemoRandom::unit()
{
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace velmora::suitedb::detail
