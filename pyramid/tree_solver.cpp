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
// a negative count, coordinates the tree cannot span, a tree this process
// cannot hold, a read error) is refused with one line
// "tree_solver: pyramid.in: reason" on stderr, exit status 1 and an empty
// "pyramid.out"; so is memory that runs out.  An output that names the same
// file as the input is refused before it is opened, and the file is left as
// it is.  Coordinates below 0 are allowed: the part of an interval below 0 is
// neither marked nor tested.
#include "segment_tree.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iostream>
#include <limits>
#include <new>
#include <streambuf>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#if __has_include(<fcntl.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <unistd.h>
#endif
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

std::vector<std::pair<int, int>> rings;

namespace {

constexpr char program_name[] = "tree_solver";
constexpr char input_name[] = "pyramid.in";
constexpr char output_name[] = "pyramid.out";

// The tree spans coordinates 0 .. max_second at most.
constexpr int max_second = segment_tree::max_coordinates - 1;

// ---- copied block: refusal ----
// Why the run stops without an answer; main reports it and exits 1.
struct refusal {
    const char* file;
    std::string what;
};

[[noreturn]] void refuse(const char* file, std::string what) {
    throw refusal{file, std::move(what)};
}
// ---- end of copied block: refusal ----

// ---- copied block: system_error_text ----
std::string system_error_text(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}
// ---- end of copied block: system_error_text ----

// Reads white-space separated tokens as signed 32-bit decimal integers.  A
// token is an optional sign and one or more decimal digits and nothing else;
// white space is what formatted extraction skips in the C locale.  Bytes come
// one at a time from the stream's buffer, which takes what the source holds:
// a pipe whose writer stays open is read as far as the next token needs and
// never waited on for more.  A read error is a refusal.
class int_reader {
public:
    enum class status { value, end, not_integer };

    explicit int_reader(std::streambuf& in) : in_(in) {}

    status next(int& value) {
        int c = skip_space();
        if (c < 0) return status::end;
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
        if (!digits || (c >= 0 && !is_space(c))) return status::not_integer;
        if (magnitude > (negative ? limit : limit - 1)) return status::not_integer;
        value = static_cast<int>(negative ? -magnitude : magnitude);
        return status::value;
    }

private:
    static bool is_space(int c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    // The next byte as 0..255, or -1 at the end of the input.  The file
    // buffer reports a failed read by throwing, with the system's reason.
    int next_byte() {
        try {
            return in_.sbumpc();
        } catch (const std::ios_base::failure& failure) {
            refuse(input_name, "cannot read the file: " + failure.code().message());
        }
    }

    int skip_space() {
        int c = next_byte();
        while (c >= 0 && is_space(c)) c = next_byte();
        return c;
    }

    std::streambuf& in_;
};

// ---- copied block: hold_standard_descriptors ----
// A descriptor 0, 1 or 2 closed at start would be handed out by the next
// open, and a message to stderr would then land in a file this program
// opened.  Each closed one is opened on /dev/null instead.  The standard
// library cannot tell a closed descriptor from an open one.
void hold_standard_descriptors() {
#if __has_include(<fcntl.h>) && __has_include(<unistd.h>)
    for (int fd = 0; fd <= 2; ++fd) {
        // open takes the lowest free descriptor: fd, as those below it are open.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) < 0) {
            return;
        }
    }
#endif
}
// ---- end of copied block: hold_standard_descriptors ----

// ---- copied block: same_file ----
// True when both names lead to one file (the same device and inode), through
// a symbolic or a hard link.
bool same_file(const char* a, const char* b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}
// ---- end of copied block: same_file ----

// ---- copied block: empty_output ----
// Leaves the output empty after a refusal, whatever stage the run had
// reached: a regular file there is emptied, and a missing one is created.  An
// output that names the same file as the input is left as it is, and so are
// a directory and a device.  Memory that runs out on the way leaves the file
// as it stands: emptied, or created before the stream's buffer was refused.
void empty_output() noexcept {
    try {
        std::error_code error;
        if (same_file(input_name, output_name)) return;
        if (std::filesystem::is_regular_file(output_name, error)) {
            std::filesystem::resize_file(output_name, 0, error);
        } else if (!std::filesystem::exists(output_name, error) && !error) {
            std::ofstream created(output_name);
        }
    } catch (const std::exception&) {
    }
}
// ---- end of copied block: empty_output ----

// The shared block below also reads the limits that count written pages;
// nothing here asks for them since the tree stopped predicting its writes.
[[maybe_unused]] std::uint64_t control_group_limit();
[[maybe_unused]] std::uint64_t available_memory();

// ---- copied block: memory limits ----
// The smallest memory limit set on this process's control group or on any
// group above it, in the cgroup v2 hierarchy (memory.max) and in the v1
// memory hierarchy (memory.limit_in_bytes); 0 when none is set.  Such a limit
// counts the pages a process has written, not what it has reserved.
// /proc/self/cgroup names the group: "0::/path" for v2, and for v1
// "N:controllers:/path" with the controllers separated by commas.
std::uint64_t control_group_limit() {
    std::uint64_t best = 0;
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first == std::string::npos ? first : first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        std::string root, file;
        if (controllers == ",,") {
            root = "/sys/fs/cgroup";
            file = "/memory.max";
        } else if (controllers.find(",memory,") != std::string::npos) {
            root = "/sys/fs/cgroup/memory";
            file = "/memory.limit_in_bytes";
        } else {
            continue;
        }
        // The group itself, then each group above it up to the root.  "max"
        // (no limit) does not read as a number.
        std::string group = line.substr(second + 1);
        for (;;) {
            if (!group.empty() && group.back() == '/') group.pop_back();
            std::ifstream limit_file(root + group + file);
            std::uint64_t limit = 0;
            if (limit_file >> limit && limit != 0 && (best == 0 || limit < best)) best = limit;
            if (group.empty()) break;
            const std::size_t slash = group.rfind('/');
            group.erase(slash == std::string::npos ? 0 : slash);
        }
    }
    return best;
}

// The address-space limit, which judges often set instead of a control
// group; 0 when none is set.  It counts what a process has reserved, written
// or not.  The standard library has no view of it.
std::uint64_t address_space_limit() {
#if __has_include(<sys/resource.h>)
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return limit.rlim_cur;
    }
#endif
    return 0;
}

// The memory available now (MemAvailable, or MemTotal where the system does
// not tell it), which pages written take; 0 when it cannot be told.
std::uint64_t available_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::uint64_t total = 0, available = 0;
    while (meminfo >> key >> kib) {
        if (key == "MemTotal:") total = kib * 1024;
        if (key == "MemAvailable:") available = kib * 1024;
        meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return available != 0 ? available : total;
}
// ---- end of copied block: memory limits ----

// Refuses a value the reader could not give; `name` says which value it is,
// `when_missing` what to add when the file ends before it.
[[noreturn]] void refuse_value(int_reader::status got, const std::string& name,
                               const std::string& when_missing) {
    if (got == int_reader::status::end) refuse(input_name, name + " is missing" + when_missing);
    refuse(input_name, name + " is not a decimal integer in the signed 32-bit range");
}

// The file's intervals, in file order.
std::vector<std::pair<int, int>> read_intervals(std::streambuf& in) {
    int_reader reader(in);
    int n = 0;
    const int_reader::status got = reader.next(n);
    if (got != int_reader::status::value) refuse_value(got, "the count of intervals", "");
    if (n < 0) refuse(input_name, "the count of intervals, " + std::to_string(n) +
                                      ", is negative");

    // Every pair takes at least four bytes ("0 0 "), so the file's size bounds
    // how many can follow; a huge count in a small file reserves nothing big.
    // Reserving only spares the list its regrowth copies: when it cannot be
    // had (a large file of white space under a tight limit, say), the list
    // grows as pairs arrive.
    std::vector<std::pair<int, int>> intervals;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(input_name, error);
    if (!error) {
        try {
            intervals.reserve(static_cast<std::size_t>(
                std::min<std::uintmax_t>(static_cast<std::uintmax_t>(n), bytes / 4 + 1)));
        } catch (const std::bad_alloc&) {
        }
    }

    for (int i = 0; i < n; ++i) {
        int values[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int_reader::status value_got = reader.next(values[k]);
            if (value_got != int_reader::status::value) {
                refuse_value(value_got,
                             "interval " + std::to_string(i + 1) + ": the " +
                                 (k == 0 ? "first" : "second") + " value",
                             " (the file holds " + std::to_string(i) + " of " +
                                 std::to_string(n) + " intervals)");
            }
        }
        if (values[0] > values[1]) {
            refuse(input_name, "interval " + std::to_string(i + 1) + ": the first value " +
                                   std::to_string(values[0]) + " is greater than the second " +
                                   "value " + std::to_string(values[1]));
        }
        try {
            intervals.emplace_back(values[0], values[1]);
        } catch (const std::bad_alloc&) {
            refuse(input_name, "holding " + std::to_string(i + 1) + " intervals needs more than " +
                                   std::to_string(sizeof(intervals[0]) * intervals.size()) +
                                   " bytes of memory, which cannot be allocated");
        }
    }
    return intervals;
}

// M, the largest second value of `rings` (at least 0), which the tree must
// span; one above max_second is refused.
int largest_second() {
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
    return m;
}

// The tree for coordinates 0 .. m reserves its whole arrays at once, and
// the reservation is held against the address-space limit, which counts what
// is reserved.

// Refuses a tree whose reservation exceeds the address-space limit, and
// returns what it needs, for the message of a failed allocation.
std::string check_tree_reservation(int m) {
    const std::uint64_t tree_bytes = segment_tree::bytes_for(m + 1);
    const std::string need = "the coverage tree for coordinates 0 to " + std::to_string(m) +
                             " needs " + std::to_string(tree_bytes) + " bytes of memory";
    const std::uint64_t reservable = address_space_limit();
    if (reservable != 0 && tree_bytes > reservable) {
        refuse(input_name, need + ", more than the " + std::to_string(reservable) +
                               " bytes of address space available to this process");
    }
    return need;
}

// The indices of the intervals of `rings` that join, in the order they join.
// Reverses `rings`, so that element 0 is the seed.
std::vector<int> grow_group() {
    std::vector<int> chosen;
    if (rings.empty()) return chosen;
    const int n = static_cast<int>(rings.size());
    const int m = largest_second();
    const std::string need = check_tree_reservation(m);

    std::reverse(rings.begin(), rings.end());
    // At most every interval but the seed joins.  Reserving spares the list
    // its regrowth copies (pages it never fills are never touched); it is
    // only an aid, and without it the list grows as intervals join.
    try {
        chosen.reserve(rings.size() - 1);
    } catch (const std::bad_alloc&) {
    }
    // What is being allocated, for the message when that fails.
    enum class stage { tree, list } allocating = stage::tree;
    try {
        // One get and at most one update per interval.
        segment_tree tree(m + 1, 2 * rings.size());
        allocating = stage::list;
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
        switch (allocating) {
            case stage::tree:
                refuse(input_name, need + ", which cannot be allocated");
            case stage::list:
                break;
        }
        refuse(input_name, "the list of the " + std::to_string(chosen.size() + 1) +
                               " intervals that joined needs more than " +
                               std::to_string(sizeof(int) * chosen.size()) +
                               " bytes of memory, which cannot be allocated");
    }
    return chosen;
}

// Writes each index in decimal followed by one space, the same bytes as
// `out << index << ' '` for each, formatted into `block` (at least 12 bytes).
void write_indices(std::ostream& out, const std::vector<int>& indices,
                   std::vector<char>& block) {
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
    errno = 0;
    std::ifstream in(input_name);
    const int in_error = errno;
    if (same_file(input_name, output_name)) {
        refuse(output_name, std::string("names the same file as ") + input_name +
                                ", which is left as it is");
    }
    errno = 0;
    std::ofstream out(output_name);
    const int out_error = errno;

    std::error_code error;
    if (std::filesystem::is_directory(input_name, error)) {
        refuse(input_name, "is a directory, not a file");
    }
    if (!in.is_open()) refuse(input_name, "cannot open: " + system_error_text(in_error));
    if (!out.is_open()) refuse(output_name, "cannot create: " + system_error_text(out_error));

    rings = read_intervals(*in.rdbuf());
    const std::vector<int> chosen = grow_group();
    // Allocated before the first byte goes out: a refusal for want of memory
    // must not leave the count line behind.
    constexpr std::size_t block_bytes = 1 << 16;
    std::vector<char> block;
    try {
        block.resize(block_bytes);
    } catch (const std::bad_alloc&) {
        refuse(input_name, "the output buffer needs " + std::to_string(block_bytes) +
                               " bytes of memory, which cannot be allocated");
    }

    out << chosen.size() << std::endl;
    write_indices(out, chosen, block);
    out << std::endl;
    out.close();
    // No partial answer may stay behind: main empties the file.
    if (out.fail()) refuse(output_name, "cannot write: " + system_error_text(errno));
    return 0;
}

}  // namespace

int main() {
    hold_standard_descriptors();
    try {
        return run();
    } catch (const refusal& r) {
        empty_output();
        std::cerr << program_name << ": " << r.file << ": " << r.what << '\n';
    } catch (const std::bad_alloc&) {
        empty_output();
        std::cerr << program_name << ": " << input_name << ": out of memory\n";
    }
    return 1;
}
