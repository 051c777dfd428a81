// tree_solver: the pyramid task, decided with a coverage segment tree.
//
// Reads "pyramid.in" (n, then n pairs first second), grows a group backwards
// from interval n, and writes to "pyramid.out" the count of intervals that
// joined, a line break, their 1-based indices in the order they joined (each
// followed by one space) and a final line break.  An interval joins when its
// closed range shares a coordinate with a member's.  O(n log M) time, where M
// is the largest second value.
//
//   pyramid.in:  3  1 3  4 7  2 5      pyramid.out:  "2\n2 1 \n"
//
// Input is read strictly: anything that is not a valid task file (missing
// values, a token that is not a signed 32-bit decimal integer, first > second,
// a negative count, coordinates the tree cannot span, a tree this machine
// cannot hold) is refused with one line "tree_solver: pyramid.in: reason" on
// stderr, exit status 1 and an empty "pyramid.out".  Coordinates below 0 are
// allowed: the part of an interval below 0 is neither marked nor tested.
#include "segment_tree.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

std::vector<std::pair<int, int>> rings;

namespace {

constexpr char program_name[] = "tree_solver";
constexpr char input_name[] = "pyramid.in";
constexpr char output_name[] = "pyramid.out";

// The tree spans at most 2^30 coordinates, 0 .. max_second.
constexpr int max_second = (1 << 30) - 1;

// Why the run stops without an answer; main reports it and exits 1.
struct refusal {
    const char* file;
    std::string what;
};

[[noreturn]] void refuse(const char* file, std::string what) {
    throw refusal{file, std::move(what)};
}

std::string system_error_text(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

// Reads white-space separated tokens as signed 32-bit decimal integers.  A
// token is an optional sign and one or more decimal digits and nothing else;
// white space is what formatted extraction skips in the C locale.
class int_reader {
public:
    enum class status { value, end, not_integer, read_error };

    explicit int_reader(std::istream& in) : in_(in) {}

    status next(int& value) {
        int c = skip_space();
        if (c < 0) return in_.bad() ? status::read_error : status::end;
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = next_byte();
        }
        // The magnitude stops growing past 2^31, so it cannot overflow.
        constexpr std::int64_t limit = std::int64_t{1} << 31;
        std::int64_t magnitude = 0;
        bool digits = false;
        for (; c >= '0' && c <= '9'; c = next_byte()) {
            digits = true;
            magnitude = std::min(magnitude * 10 + (c - '0'), limit + 1);
        }
        if (c < 0 && in_.bad()) return status::read_error;
        if (!digits || (c >= 0 && !is_space(c))) return status::not_integer;
        if (magnitude > (negative ? limit : limit - 1)) return status::not_integer;
        value = static_cast<int>(negative ? -magnitude : magnitude);
        return status::value;
    }

private:
    static bool is_space(int c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    // The next byte as 0..255, or -1 at the end of the input or on an error.
    int next_byte() {
        if (pos_ == len_) {
            in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
            len_ = static_cast<std::size_t>(in_.gcount());
            pos_ = 0;
            if (len_ == 0) return -1;
        }
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    int skip_space() {
        int c = next_byte();
        while (c >= 0 && is_space(c)) c = next_byte();
        return c;
    }

    std::istream& in_;
    std::array<char, 1 << 16> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

// Bytes of memory this process may use without being refused or killed: the
// memory available now, capped by a control-group limit when one is set.
// 0 when it cannot be told.
std::uint64_t usable_memory() {
    std::uint64_t best = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::uint64_t total = 0, available = 0;
    while (meminfo >> key >> kib) {
        if (key == "MemTotal:") total = kib * 1024;
        if (key == "MemAvailable:") available = kib * 1024;
        meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    best = available != 0 ? available : total;
    for (const char* path : {"/sys/fs/cgroup/memory.max",
                             "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::ifstream limit_file(path);
        std::uint64_t limit = 0;
        if (limit_file >> limit && limit != 0 && (best == 0 || limit < best)) best = limit;
    }
    return best;
}

const char* value_name(bool second) { return second ? "second value" : "first value"; }

void read_intervals(std::ifstream& in, int& n) {
    int_reader reader(in);
    switch (reader.next(n)) {
    case int_reader::status::value:
        break;
    case int_reader::status::end:
        refuse(input_name, "the count of intervals is missing");
    case int_reader::status::not_integer:
        refuse(input_name, "the count of intervals is not a decimal integer in the "
                           "signed 32-bit range");
    case int_reader::status::read_error:
        refuse(input_name, "cannot read the file: " + system_error_text(errno));
    }
    if (n < 0) refuse(input_name, "the count of intervals, " + std::to_string(n) +
                                      ", is negative");

    // Every pair takes at least four bytes ("0 0 "), so the file's size bounds
    // how many can follow; a huge count in a small file reserves nothing big.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(input_name, error);
    if (!error) {
        rings.reserve(static_cast<std::size_t>(
            std::min<std::uintmax_t>(static_cast<std::uintmax_t>(n), bytes / 4 + 1)));
    }

    for (int i = 0; i < n; ++i) {
        int values[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int_reader::status got = reader.next(values[k]);
            if (got == int_reader::status::value) continue;
            const std::string where = "interval " + std::to_string(i + 1) + ": ";
            switch (got) {
            case int_reader::status::value:
                break;
            case int_reader::status::end:
                refuse(input_name, where + "the " + value_name(k == 1) + " is missing (the "
                                       "file holds " + std::to_string(i) + " of " +
                                       std::to_string(n) + " intervals)");
            case int_reader::status::not_integer:
                refuse(input_name, where + "the " + value_name(k == 1) + " is not a decimal "
                                       "integer in the signed 32-bit range");
            case int_reader::status::read_error:
                refuse(input_name, "cannot read the file: " + system_error_text(errno));
            }
        }
        if (values[0] > values[1]) {
            refuse(input_name, "interval " + std::to_string(i + 1) + ": the first value " +
                                   std::to_string(values[0]) + " is greater than the second " +
                                   "value " + std::to_string(values[1]));
        }
        rings.emplace_back(values[0], values[1]);
    }
}

// The indices of the intervals that join, in the order they join.
std::vector<int> grow_group(int n) {
    std::vector<int> chosen;
    if (rings.empty()) return chosen;

    int m = 0;
    std::size_t worst = 0;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].second > m) {
            m = rings[i].second;
            worst = i;
        }
    }
    if (m > max_second) {
        refuse(input_name, "interval " + std::to_string(worst + 1) + ": the second value " +
                               std::to_string(m) + " is above " + std::to_string(max_second) +
                               ", the largest coordinate the coverage tree can span");
    }

    std::uint64_t size = 1;
    while (size < static_cast<std::uint64_t>(m) + 1) size *= 2;
    const std::uint64_t tree_bytes =
        (2 * size + 1) * (sizeof(std::int64_t) + sizeof(std::int32_t));
    const std::uint64_t usable = usable_memory();
    const std::string need = "the coverage tree for coordinates 0 to " + std::to_string(m) +
                             " needs " + std::to_string(tree_bytes) + " bytes of memory";
    if (usable != 0 && tree_bytes > usable) {
        refuse(input_name, need + ", more than the " + std::to_string(usable) +
                               " bytes this machine has available");
    }

    std::reverse(rings.begin(), rings.end());
    // At most every interval but the seed joins.  Reserving spares the
    // list its regrowth copies; pages it never fills are never touched.
    chosen.reserve(rings.size() - 1);
    try {
        // One get and at most one update per interval.
        segment_tree tree(m + 1, 2 * rings.size());
        tree.update(1, rings[0].first, rings[0].second + 1, 0, tree.size);
        for (std::size_t i = 1; i < rings.size(); ++i) {
            const int qlo = rings[i].first;
            const int qhi = rings[i].second + 1;
            if (tree.get(1, qlo, qhi, 0, tree.size) > 0) {
                chosen.push_back(n - static_cast<int>(i));
                tree.update(1, qlo, qhi, 0, tree.size);
            }
        }
    } catch (const std::bad_alloc&) {
        refuse(input_name, need + ", which cannot be allocated");
    }
    return chosen;
}

// Writes each index in decimal followed by one space, the same bytes as
// `out << index << ' '` for each, formatted into a block buffer.
void write_indices(std::ostream& out, const std::vector<int>& indices) {
    std::array<char, 1 << 16> block;
    constexpr std::size_t longest = 12;  // "-2147483648 "
    std::size_t used = 0;
    for (const int index : indices) {
        if (block.size() - used < longest) {
            out.write(block.data(), static_cast<std::streamsize>(used));
            used = 0;
        }
        char* const at = block.data() + used;
        char* const end = std::to_chars(at, block.data() + block.size(), index).ptr;
        *end = ' ';
        used += static_cast<std::size_t>(end - at) + 1;
    }
    out.write(block.data(), static_cast<std::streamsize>(used));
}

int run() {
    std::ifstream in(input_name);
    const int in_error = errno;
    std::ofstream out(output_name);
    const int out_error = errno;

    std::error_code error;
    if (std::filesystem::is_directory(input_name, error)) {
        refuse(input_name, "is a directory, not a file");
    }
    if (!in.is_open()) refuse(input_name, "cannot open: " + system_error_text(in_error));
    if (!out.is_open()) refuse(output_name, "cannot create: " + system_error_text(out_error));

    int n = 0;
    read_intervals(in, n);
    const std::vector<int> chosen = grow_group(n);

    out << chosen.size() << std::endl;
    write_indices(out, chosen);
    out << std::endl;
    out.close();
    if (out.fail()) {
        // No partial answer may stay behind; a device such as /dev/full is
        // left alone.
        const int write_error = errno;
        if (std::filesystem::is_regular_file(output_name, error)) {
            std::filesystem::resize_file(output_name, 0, error);
        }
        refuse(output_name, "cannot write: " + system_error_text(write_error));
    }
    return 0;
}

}  // namespace

int main() {
    try {
        return run();
    } catch (const refusal& r) {
        std::cerr << program_name << ": " << r.file << ": " << r.what << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << program_name << ": " << input_name << ": out of memory\n";
    }
    return 1;
}
