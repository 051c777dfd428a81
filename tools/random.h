// random.h: a seeded generator whose streams are the same on every compiler
// and standard library, for the test-data generators.
//
// splitmix64 fixes the 64-bit stream; `between` maps it to a closed range by
// rejection, so no library distribution (whose algorithm varies between
// standard libraries) is involved.
//
//   splitmix64 rng(7);
//   rng.between(1, 6);           // the same die roll wherever it is built
//   splitmix64 other(7, "chain"); // the stream seed 7 gives the name "chain"
#pragma once

#include <cassert>
#include <cstdint>
#include <string>

namespace tools {

class splitmix64 {
public:
    explicit splitmix64(std::uint64_t seed) : state_(seed) {}

    // A stream of its own for each name: one seed gives unrelated streams
    // to, say, two shapes of a generator.
    splitmix64(std::uint64_t seed, const std::string& name) : state_(seed) {
        for (const char c : name) state_ = next() ^ static_cast<unsigned char>(c);
    }

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Uniform over the closed range [lo, hi].  Requires lo <= hi and a span
    // below 2^63.  Draws below 2^64 mod span are rejected, so the ones kept
    // cover every residue equally often.
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        assert(lo <= hi);
        const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
        const std::uint64_t reject_below = (0 - span) % span;
        std::uint64_t x = next();
        while (x < reject_below) x = next();
        return lo + static_cast<std::int64_t>(x % span);
    }

    // True with probability percent / 100.
    bool chance(int percent) { return between(0, 99) < percent; }

private:
    std::uint64_t state_;
};

}  // namespace tools
