// pyramid_gen: writes a pyramid task input to stdout, seeded and
// reproducible: the same arguments give the same bytes on every compiler.
//
// usage: pyramid_gen [--shape S] [--n N] [--max M] [--seed X] [--layout L]
//
// Every coordinate lies in [0, M].  Shapes, named after what they stress:
//   random    intervals of random lengths on every scale
//   nested    a few families of intervals nested around their centres
//   chain     each interval meets only the member that joined last, so all
//             n-1 join and a pairwise test against the members is quadratic
//   touching  many intervals start exactly at the group's upper end (the
//             first examined always does); others touch its lower end, lie
//             inside it or just miss it
//   maxcoord  intervals crowded at the top of the range, many ending at M
//             (M defaults to 2147483647 for this shape)
// Layouts: pairs (one pair per line), line (all on one line), crlf (pairs,
// CRLF line ends), mixed (random runs of spaces, tabs and line breaks).
//
//   pyramid_gen --shape chain --n 3 --max 20 --seed 1   prints 4 lines: the
//   count 3, then intervals 1..3, interval 3 being the chain's start.
#include "cli.h"
#include "random.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using tools::splitmix64;

constexpr char help[] =
    "usage: pyramid_gen [--shape S] [--n N] [--max M] [--seed X] [--layout L]\n"
    "Writes a pyramid task input (n, then n pairs first second) to stdout.\n"
    "  --shape   random (default), nested, chain, touching, maxcoord\n"
    "  --n       number of intervals, 1 to 10000000 (default 10)\n"
    "  --max     largest coordinate M, 0 to 2147483647 (default 1000000;\n"
    "            2147483647 for maxcoord)\n"
    "  --seed    0 to 2^63-1 (default 1); the same arguments give the same bytes\n"
    "  --layout  pairs (default), line, crlf, mixed\n"
    "Shapes: random lengths on every scale; nested families around centres;\n"
    "chain: each interval meets only the member that joined last (all join,\n"
    "quadratic for a pairwise test; needs M >= 2n+1); touching: many intervals\n"
    "start exactly at the group's upper end; maxcoord: crowded at the top of\n"
    "the range, many ending at M.\n";

using interval = std::pair<std::int64_t, std::int64_t>;

// A length bound picked on a random scale, so short and long intervals mix.
std::int64_t random_length(splitmix64& rng, std::int64_t max) {
    int bits = 0;
    while (bits < 62 && (std::int64_t{1} << bits) <= max) ++bits;
    const std::int64_t bound = (std::int64_t{1} << rng.between(0, bits)) - 1;
    return rng.between(0, std::min(bound, max));
}

std::vector<interval> random_shape(splitmix64& rng, std::int64_t n, std::int64_t max) {
    std::vector<interval> v;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t len = random_length(rng, max);
        const std::int64_t first = rng.between(0, max - len);
        v.emplace_back(first, first + len);
    }
    return v;
}

std::vector<interval> nested_shape(splitmix64& rng, std::int64_t n, std::int64_t max) {
    const std::int64_t families = rng.between(1, std::min<std::int64_t>(4, n));
    std::vector<std::int64_t> centre;
    for (std::int64_t f = 0; f < families; ++f) centre.push_back(rng.between(0, max));
    const std::int64_t reach = std::max<std::int64_t>(1, max / (2 * families));
    std::vector<interval> v;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t c = centre[static_cast<std::size_t>(rng.between(0, families - 1))];
        const std::int64_t r = rng.between(0, reach);
        v.emplace_back(std::max<std::int64_t>(0, c - r), std::min(max, c + r));
    }
    return v;
}

// In examination order the k-th member starts at base + k*step and is
// longer than step but shorter than 2*step: it overlaps member k-1 (never
// just touching its end) and stops short of member k-2's end, hence meets
// member k-1 alone.
std::vector<interval> chain_shape(splitmix64& rng, std::int64_t n, std::int64_t max,
                                  const tools::options& opts) {
    if (n == 1) return random_shape(rng, n, max);
    const std::int64_t step = (max + 1) / (n + 1);
    if (step < 2) {
        opts.fail("a chain of " + std::to_string(n) + " intervals needs --max of at least " +
                  std::to_string(2 * n + 1));
    }
    const std::int64_t base = rng.between(0, max + 1 - (n + 1) * step);
    const bool downwards = rng.chance(50);
    std::vector<interval> v;
    for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t first = base + k * step;
        const std::int64_t second = first + rng.between(step + 1, 2 * step - 1);
        v.emplace_back(downwards ? max - second : first, downwards ? max - first : second);
    }
    std::reverse(v.begin(), v.end());  // v[0] is interval 1, examined last
    return v;
}

// Built in examination order while tracking the group's range [lo, hi] under
// the shared-coordinate rule.
std::vector<interval> touching_shape(splitmix64& rng, std::int64_t n, std::int64_t max) {
    std::vector<interval> v;
    const std::int64_t spread = std::max<std::int64_t>(1, max / (4 * n));
    std::int64_t lo = rng.between(0, max / 2);
    std::int64_t hi = std::min(max, lo + rng.between(0, spread));
    v.emplace_back(lo, hi);
    for (std::int64_t k = 1; k < n; ++k) {
        const std::int64_t kind = k == 1 ? 0 : rng.between(0, 99);
        interval x;
        if (kind < 45) {  // starts at the upper end
            x = {hi, std::min(max, hi + rng.between(0, spread))};
        } else if (kind < 60 && lo > 0) {  // ends at the lower end
            x = {std::max<std::int64_t>(0, lo - rng.between(0, spread)), lo};
        } else if (kind < 80 || hi + 1 > max) {  // inside
            const std::int64_t a = rng.between(lo, hi);
            x = {a, rng.between(a, hi)};
        } else {  // just past the upper end: misses
            const std::int64_t a = std::min(max, hi + 1 + rng.between(0, spread));
            x = {a, std::min(max, a + rng.between(0, spread))};
        }
        if (x.first <= hi && x.second >= lo) {
            lo = std::min(lo, x.first);
            hi = std::max(hi, x.second);
        }
        v.push_back(x);
    }
    std::reverse(v.begin(), v.end());
    return v;
}

std::vector<interval> maxcoord_shape(splitmix64& rng, std::int64_t n, std::int64_t max) {
    std::vector<interval> v;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t kind = rng.between(0, 99);
        if (kind < 10) {
            v.emplace_back(0, max);
            continue;
        }
        const std::int64_t near = std::min<std::int64_t>(max, 1000);
        const std::int64_t second = kind < 55 ? max : max - rng.between(0, near);
        const std::int64_t len = kind < 75
                                     ? rng.between(0, std::min<std::int64_t>(second, 1000))
                                     : random_length(rng, second);
        v.emplace_back(second - len, second);
    }
    return v;
}

std::string render(const std::vector<interval>& v, const std::string& layout,
                   std::uint64_t seed) {
    splitmix64 rng(seed, "layout");  // its own stream: layouts share the values
    auto gap = [&](bool line_end) -> std::string {
        if (layout == "line") return " ";
        if (layout == "crlf") return line_end ? "\r\n" : " ";
        if (layout == "pairs") return line_end ? "\n" : " ";
        static const char* const runs[] = {" ", "  ", "\t", "\n", "\r\n", " \t ", "\n\n"};
        return runs[rng.between(0, 6)];
    };
    // One gap per statement: the order of two calls within one expression
    // is unspecified, and the stream must be drawn in file order.
    std::string out = std::to_string(v.size());
    out += gap(true);
    for (const interval& x : v) {
        out += std::to_string(x.first);
        out += gap(false);
        out += std::to_string(x.second);
        out += gap(true);
    }
    if (layout == "line") out.back() = '\n';
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    tools::options opts("pyramid_gen", argc, argv, {"help"},
                        {"shape", "n", "max", "seed", "layout"});
    if (opts.flag("help")) {
        std::cout << help;
        return 0;
    }
    const std::string shape =
        opts.choice("shape", "random", {"random", "nested", "chain", "touching", "maxcoord"});
    const std::int64_t n = opts.integer("n", 10, 1, 10000000);
    const std::int64_t max =
        opts.integer("max", shape == "maxcoord" ? 2147483647 : 1000000, 0, 2147483647);
    const std::uint64_t seed =
        static_cast<std::uint64_t>(opts.integer("seed", 1, 0, INT64_MAX));
    const std::string layout = opts.choice("layout", "pairs", {"pairs", "line", "crlf", "mixed"});
    opts.finish();
    opts.no_positional();

    // Each shape draws from its own stream, so one seed gives unrelated files.
    tools::splitmix64 rng(seed, shape);
    std::vector<interval> v;
    if (shape == "random") v = random_shape(rng, n, max);
    if (shape == "nested") v = nested_shape(rng, n, max);
    if (shape == "chain") v = chain_shape(rng, n, max, opts);
    if (shape == "touching") v = touching_shape(rng, n, max);
    if (shape == "maxcoord") v = maxcoord_shape(rng, n, max);

    const std::string out = render(v, layout, seed);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
