// prefix_solver: the army task.
//
// Reads the first line of "army.in" and writes to "army.out" one number per
// byte position j of that line: the largest odd length 2k + 1 for which the
// stretch line[j - k, j + k] equals the prefix line[0, 2k + 1), or 0 when no
// such stretch exists.  Numbers are separated by single spaces and the last one
// is followed by a line feed; an empty line writes nothing.  O(n) time from
// the line's Z-function; memory about 9 bytes per byte of the line.
//
//   army.in:  "abacaba\n"      army.out:  "1 3 5 7 1 3 1\n"
//   army.in:  "abaaba"         army.out:  "1 3 5 1 3 1\n"
//
// The line is the bytes before the first line feed, less one carriage return
// standing immediately before that line feed; every other byte (NUL, CR, bytes
// above 127) is an ordinary position.  A run that cannot answer (no readable
// "army.in", a read error, a line of more than 2^31 - 1 bytes, a line whose 9
// bytes per byte cannot be allocated, an "army.out" that cannot be created,
// written or closed) writes one line "prefix_solver: file: reason" to stderr,
// leaves "army.out" empty and exits 1.  An "army.out" that names the same file
// as "army.in" is refused before it is opened, the file left as it is.
#include "batch/task_files.h"
#include "batch/zeroed_allocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

namespace {

using task_files::file;
using task_files::refuse;

// The line's length: the tables hold 32-bit positions.
constexpr std::uint64_t max_length = std::numeric_limits<std::int32_t>::max();
// The line and its two tables take 9 bytes per byte of the line.
constexpr std::uint64_t bytes_per_byte = 1 + 2 * sizeof(std::int32_t);

// The line and the tables: large blocks come straight from the kernel
// (batch/zeroed_allocator.h), so that no allocator writes them before the
// program does and huge pages asked for before the first write can hold them.
using bytes_table = std::vector<char, zeroed_allocator<char>>;
using position_table = std::vector<std::int32_t, zeroed_allocator<std::int32_t>>;

// The bytes before the first line feed, less a carriage return right before
// it.  Read block by block as the source holds them (a pipe's writer may wait
// for the answer after the line feed), and never past the block that holds
// the line feed; a line longer than max_length is refused once it is, never
// read on (an endless device, say).
bytes_table read_line(task_files::input& in) {
    bytes_table line;
    // Reserving what a regular file can hold spares the line its regrowth
    // copies (pages never written cost nothing); it is only an aid.  The line
    // and the tables are written front to back once, and a fault per 4 KiB
    // page costs about as much as the passes themselves: huge pages are asked
    // for.
    if (const auto bytes = task_files::input::regular_file_bytes()) {
        try {
            line.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(*bytes, max_length + 2)));
            task_files::prefer_huge_pages(line.data(), line.capacity());
        } catch (const std::bad_alloc&) {
        }
    }
    const auto too_long = [] {
        refuse(file::input, "the first line holds more than ", max_length,
               " bytes, more than this program can answer");
    };
    bool line_feed = false;
    while (!line_feed) {
        const std::string_view block = in.block();
        if (block.empty()) break;
        const std::size_t feed = block.find('\n');
        line_feed = feed != std::string_view::npos;
        try {
            const std::string_view part = block.substr(0, feed);
            line.insert(line.end(), part.begin(), part.end());
        } catch (const std::bad_alloc&) {
            const std::uint64_t reached = std::uint64_t{line.size()} + block.size();
            refuse(file::input, "memory ran out with ", reached,
                   " bytes of the first line read; with its tables the line needs at least ",
                   bytes_per_byte * reached, " bytes of memory");
        }
        in.take(block.size());
        // One byte more may be the carriage return before a line feed.
        if (line.size() > max_length + 1) too_long();
    }
    if (line_feed && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > max_length) too_long();
    if (line.capacity() / 2 > line.size()) line.shrink_to_fit();
    return line;
}

void solve(task_files::input& in, task_files::output& out) {
    const bytes_table line = read_line(in);
    const std::size_t n = line.size();
    if (n == 0) return;

    position_table z, radius;
    try {
        // Sized without a write (the zeros are the storage's own), then
        // advised: the passes below write every entry, and theirs are the
        // first writes.
        z.resize(n);
        radius.resize(n);
        task_files::prefer_huge_pages(z.data(), n * sizeof(std::int32_t));
        task_files::prefer_huge_pages(radius.data(), n * sizeof(std::int32_t));
    } catch (const std::bad_alloc&) {
        refuse(file::input, "the tables for a line of ", n, " bytes need ",
               std::uint64_t{2} * n * sizeof(std::int32_t),
               " bytes of memory, which cannot be allocated");
    }
    // A position as a table index; positions are never negative.
    const auto slot = [](std::int32_t index) { return static_cast<std::size_t>(index); };

    // Z pass: z[i] = length of the longest common prefix of line and
    // line[i, n).  [l, r] is the rightmost-ending prefix match found so far.
    z[0] = static_cast<std::int32_t>(n);
    std::int32_t l = 0, r = 0;
    for (std::int32_t i = 1; slot(i) < n; ++i) {
        z[slot(i)] = std::max(0, std::min(z[slot(i - l)], r - i + 1));
        while (slot(i + z[slot(i)]) < n && line[slot(z[slot(i)])] == line[slot(i + z[slot(i)])]) {
            ++z[slot(i)];
        }
        if (i + z[slot(i)] - 1 > r) {
            l = i;
            r = i + z[slot(i)] - 1;
        }
    }

    // Halving pass: z[i] becomes the half-reach, the largest k such that
    // line[i, i + 2k] equals the prefix of length 2k + 1 (0 for no match).
    for (std::size_t i = 0; i < n; ++i) z[i] = (z[i] - 1) / 2;

    // Sweep: radius[j] = j - i for the smallest start i reaching j.  The
    // pointer only moves forward, and stops at j at the latest.
    std::int32_t i = 0;
    for (std::int32_t j = 0; slot(j) < n; ++j) {
        while (slot(i) < n && i + z[slot(i)] < j) ++i;
        radius[slot(j)] = j - i;
    }

    // Output pass: position j answers 2k + 1 for k = radius[j] when the
    // stretch's first byte matches the line's, 0 otherwise.
    for (std::int32_t j = 0; slot(j) < n; ++j) {
        const std::int32_t k = radius[slot(j)];
        const std::int32_t answer = line[slot(j - k)] == line[0] ? 2 * k + 1 : 0;
        out.number(answer, slot(j + 1) < n ? ' ' : '\n');
    }
}

}  // namespace

int main() { return task_files::run("prefix_solver", "army.in", "army.out", solve); }
