// army_gen: writes an army task input (one line) to stdout, seeded and
// reproducible: the same arguments give the same bytes on every compiler.
//
// usage: army_gen [--shape S] [--length L] [--letters K] [--period P]
//                 [--eol E] [--seed X]
//
// Shapes: random (letters drawn from the first K of a..z), repeat (one
// letter, chosen from the first K), periodic (a random block of P letters
// from the first K, repeated), fibonacci (the Fibonacci word over a, b:
// abaababaabaab...).  The line has exactly L bytes and is followed by the
// line end E: lf, crlf or none.
//
//   army_gen --shape fibonacci --length 8 --eol none   prints "abaababa"
#include "cli.h"
#include "random.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr char help[] =
    "usage: army_gen [--shape S] [--length L] [--letters K] [--period P]\n"
    "                [--eol E] [--seed X]\n"
    "Writes one army task line to stdout.\n"
    "  --shape    random (default), repeat, periodic, fibonacci\n"
    "  --length   bytes in the line, 0 to 100000000 (default 20)\n"
    "  --letters  alphabet a.. of K letters, 1 to 26 (default 2)\n"
    "  --period   block length for periodic, 1 to 1000000 (default 3)\n"
    "  --eol      line end after the line: lf (default), crlf, none\n"
    "  --seed     0 to 2^63-1 (default 1); the same arguments give the same bytes\n";

}  // namespace

int main(int argc, char** argv) {
    tools::options opts("army_gen", argc, argv, {"help"},
                        {"shape", "length", "letters", "period", "eol", "seed"});
    if (opts.flag("help")) {
        std::cout << help;
        return 0;
    }
    const std::string shape =
        opts.choice("shape", "random", {"random", "repeat", "periodic", "fibonacci"});
    const std::int64_t length = opts.integer("length", 20, 0, 100000000);
    const std::int64_t letters = opts.integer("letters", 2, 1, 26);
    const std::int64_t period = opts.integer("period", 3, 1, 1000000);
    const std::string eol = opts.choice("eol", "lf", {"lf", "crlf", "none"});
    const std::uint64_t seed =
        static_cast<std::uint64_t>(opts.integer("seed", 1, 0, INT64_MAX));
    opts.finish();
    opts.no_positional();

    tools::splitmix64 rng(seed, shape);
    auto letter = [&] { return static_cast<char>('a' + rng.between(0, letters - 1)); };

    const std::size_t n = static_cast<std::size_t>(length);
    std::string line;
    if (shape == "random") {
        for (std::size_t i = 0; i < n; ++i) line += letter();
    } else if (shape == "repeat") {
        line.assign(n, letter());
    } else if (shape == "periodic") {
        std::string block;
        for (std::int64_t i = 0; i < period; ++i) block += letter();
        for (std::size_t i = 0; i < n; ++i) line += block[i % block.size()];
    } else {
        // The word is the fixed point of a -> ab, b -> a: it equals its own
        // image, so the image of byte src extends the word built so far,
        // which is always longer than src.  "ab" is the image of byte 0.
        line = "ab";
        for (std::size_t src = 1; line.size() < n; ++src) {
            line += line[src] == 'a' ? "ab" : "a";
        }
        line.resize(n);
    }
    if (eol == "lf") line += "\n";
    if (eol == "crlf") line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
