// pairwise_solver: the pyramid task, decided by testing an interval against
// every member of the group.
//
// Reads "pyramid.in" (n, then n pairs first second), grows a group backwards
// from interval n, and writes to "pyramid.out" the count of intervals that
// joined, a line break, and their 1-based indices in the order they joined,
// each followed by one space, with nothing after the last space.  An interval
// joins when its closed range shares a coordinate with the closed range of a
// member present at its turn.  O(n^2) time.
//
//   pyramid.in:  3  1 3  4 7  2 5      pyramid.out:  "2\n2 1 "
//
// Coordinates are unsigned 32-bit values.  A coordinate that cannot be read
// (the file ends early, a token that is not an unsigned decimal integer up to
// 4294967295, a leading minus sign included) stays 0, and so does every one
// after it; first > second is taken as it is.  Tokens after the last pair are
// never read.
//
// Refused with one line "pairwise_solver: <file>: reason" on stderr, exit
// status 1 and an empty "pyramid.out": a missing or unreadable "pyramid.in" (a
// read error anywhere in it included), a count that is missing, not a signed
// 32-bit decimal integer or negative, a count whose vectors this process
// cannot hold, and an output file that cannot be created or written.  An
// output that names the same file as the input is refused before it is
// opened, and the file is left as it is.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iostream>
#include <istream>
#include <limits>
#include <new>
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

namespace {

constexpr char program_name[] = "pairwise_solver";
constexpr char input_name[] = "pyramid.in";
constexpr char output_name[] = "pyramid.out";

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

// ---- copied block: usable_memory ----
// Bytes of memory this process may use without being refused or killed: the
// memory available now, capped by the control-group and address-space
// limits.  0 when it cannot be told.
std::uint64_t usable_memory() {
    std::uint64_t best = available_memory();
    for (const std::uint64_t limit : {control_group_limit(), address_space_limit()}) {
        if (limit != 0 && (best == 0 || limit < best)) best = limit;
    }
    return best;
}
// ---- end of copied block: usable_memory ----

// Formatted extraction of an unsigned 32-bit value that, unlike the standard
// one, neither wraps a negative token around nor stores the largest value on
// overflow: white space is skipped, then an optional '+' and decimal digits
// are read.  A token starting with '-', one without digits and one above
// 4294967295 fail the stream and leave the target as it was; so does any
// read on a stream that has already failed.
//
//   "  +7 x" -> 7, then the next read fails on "x"
//   "-1"     -> fails, the target keeps its value
struct coordinate {
    std::uint32_t& target;
};

std::istream& operator>>(std::istream& in, coordinate c) {
    const std::istream::sentry ready(in);  // skips white space
    if (!ready) return in;
    if (in.peek() == '-') {
        in.setstate(std::ios::failbit);
        return in;
    }
    std::uint64_t value = 0;  // a wider value fails on its own
    if (in >> value) {
        if (value <= std::numeric_limits<std::uint32_t>::max()) {
            c.target = static_cast<std::uint32_t>(value);
        } else {
            in.setstate(std::ios::failbit);
        }
    }
    return in;
}

}  // namespace

// True exactly when b lies in the closed range [a, c].
bool between(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return a <= b && b <= c; }

// True exactly when the closed ranges [a, b] and [c, d] share a coordinate,
// provided a <= b and c <= d; for other pairs, true when an end of one lies
// in the other.  intersects(1, 2, 2, 3) and intersects(1, 5, 2, 3) hold,
// intersects(1, 2, 3, 4) does not.
bool intersects(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return between(a, c, b) || between(a, d, b) || between(c, a, d) || between(c, b, d);
}

int main() {
    hold_standard_descriptors();
    try {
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
        if (!out.is_open()) {
            refuse(output_name, "cannot create: " + system_error_text(out_error));
        }
        // A read that fails throws, with the system's reason, instead of
        // reading as the end of the file.
        in.exceptions(std::ios::badbit);

        std::int32_t n = 0;
        if ((in >> std::ws).peek() == std::ifstream::traits_type::eof()) {
            refuse(input_name, "the count of intervals is missing");
        }
        if (!(in >> n)) {
            refuse(input_name, "the count of intervals is not a decimal integer in the "
                               "signed 32-bit range");
        }
        if (n < 0) {
            refuse(input_name, "the count of intervals, " + std::to_string(n) +
                                   ", is negative");
        }

        // firsts and seconds, plus a group that may reach n elements.
        const std::size_t count = static_cast<std::size_t>(n);
        const std::uint64_t need = std::uint64_t{3} * sizeof(std::uint32_t) * count;
        const std::string needs = "a count of " + std::to_string(n) + " intervals needs " +
                                  std::to_string(need) + " bytes of memory";
        const std::uint64_t usable = usable_memory();
        if (usable != 0 && need > usable) {
            refuse(input_name, needs + ", more than the " + std::to_string(usable) +
                                   " bytes available to this process");
        }

        std::vector<std::uint32_t> firsts, seconds, group;
        try {
            firsts.assign(count, 0);
            seconds.assign(count, 0);
            // Reserved in full so that appending never reallocates; pages the
            // walk never reaches are never touched.
            group.reserve(count > 0 ? count : 1);
        } catch (const std::bad_alloc&) {
            refuse(input_name, needs + ", which cannot be allocated");
        }

        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
            in >> coordinate{firsts[i]} >> coordinate{seconds[i]};
        }

        group.push_back(static_cast<std::uint32_t>(n - 1));
        for (std::int32_t i = n - 2; i >= 0; --i) {
            const std::size_t slot = static_cast<std::size_t>(i);
            for (std::size_t j = 0; j < group.size(); ++j) {
                const std::uint32_t m = group[j];
                if (intersects(firsts[slot], seconds[slot], firsts[m], seconds[m])) {
                    group.push_back(static_cast<std::uint32_t>(i));
                    break;
                }
            }
        }

        out << group.size() - 1 << "\n";
        for (std::size_t j = 1; j < group.size(); ++j) out << group[j] + 1 << " ";
        out.close();
        // No partial answer may stay behind: the handlers below empty the file.
        if (out.fail()) refuse(output_name, "cannot write: " + system_error_text(errno));
        return 0;
    } catch (const refusal& r) {
        empty_output();
        std::cerr << program_name << ": " << r.file << ": " << r.what << '\n';
    } catch (const std::ios_base::failure& failure) {
        empty_output();
        std::cerr << program_name << ": " << input_name
                  << ": cannot read the file: " << failure.code().message() << '\n';
    } catch (const std::bad_alloc&) {
        empty_output();
        std::cerr << program_name << ": " << input_name << ": out of memory\n";
    }
    return 1;
}
