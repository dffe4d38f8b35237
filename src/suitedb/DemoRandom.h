#pragma once
// Seeded random numbers whose sequence is the same on every platform and library
// version: std::mt19937_64's output is fixed by the standard, the distributions
// of <random> are not, so the few needed here are written out.

#include <cstdint>
#include <random>

namespace velmora::suitedb::detail {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t next() { return engine_(); }
    // Uniform in [0, n); n > 0. Rejection keeps it unbiased.
    std::uint64_t below(std::uint64_t n);
    // Uniform in [lo, hi], both included.
    int between(int lo, int hi);
    // Uniform in [0, 1) with 53 random bits.
    double unit();
    // Uniform in [lo, hi).
    double real(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }

private:
    std::mt19937_64 engine_;
};

}  // namespace velmora::suitedb::detail
