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
// bytes per byte this process cannot hold, an "army.out" that cannot be
// created, written or closed) writes one line "prefix_solver: file: reason" to
// stderr, leaves "army.out" empty and exits 1.  An "army.out" that names the
// same file as "army.in" is refused before it is opened, the file left as it
// is.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iostream>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#if defined(HUGE_PAGES) && defined(__linux__)
#include <sys/mman.h>
#endif
#if __has_include(<fcntl.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <unistd.h>
#endif
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

int main() {
    constexpr char program_name[] = "prefix_solver";
    constexpr char input_name[] = "army.in";
    constexpr char output_name[] = "army.out";

    // ---- copied block: system_error_text ----
    const auto system_error_text = [](int error) -> std::string {
        return error != 0 ? std::strerror(error) : "unknown error";
    };
    // ---- end of copied block: system_error_text ----

    // ---- copied block: hold_standard_descriptors ----
    // A descriptor 0, 1 or 2 closed at start would be handed out by the next
    // open, and a message to stderr would then land in a file this program
    // opened.  Each closed one is opened on /dev/null instead.  The standard
    // library cannot tell a closed descriptor from an open one.
    const auto hold_standard_descriptors = []() -> void {
#if __has_include(<fcntl.h>) && __has_include(<unistd.h>)
        for (int fd = 0; fd <= 2; ++fd) {
            // open takes the lowest free descriptor: fd, as those below it are open.
            if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) < 0) {
                return;
            }
        }
#endif
    };
    // ---- end of copied block: hold_standard_descriptors ----

    // ---- copied block: same_file ----
    // True when both names lead to one file (the same device and inode), through
    // a symbolic or a hard link.
    const auto same_file = [](const char* a, const char* b) -> bool {
        std::error_code error;
        return std::filesystem::equivalent(a, b, error) && !error;
    };
    // ---- end of copied block: same_file ----

    // ---- copied block: empty_output ----
    // Leaves the output empty after a refusal, whatever stage the run had
    // reached: a regular file there is emptied, and a missing one is created.  An
    // output that names the same file as the input is left as it is, and so are
    // a directory and a device.  Memory that runs out on the way leaves the file
    // as it stands: emptied, or created before the stream's buffer was refused.
    const auto empty_output = [&]() noexcept -> void {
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
    };
    // ---- end of copied block: empty_output ----

    // ---- copied block: memory limits ----
    // The smallest memory limit set on this process's control group or on any
    // group above it, in the cgroup v2 hierarchy (memory.max) and in the v1
    // memory hierarchy (memory.limit_in_bytes); 0 when none is set.  Such a limit
    // counts the pages a process has written, not what it has reserved.
    // /proc/self/cgroup names the group: "0::/path" for v2, and for v1
    // "N:controllers:/path" with the controllers separated by commas.
    const auto control_group_limit = []() -> std::uint64_t {
        std::uint64_t best = 0;
        std::ifstream groups("/proc/self/cgroup");
        std::string line;
        while (std::getline(groups, line)) {
            const std::size_t first = line.find(':');
            const std::size_t second =
                line.find(':', first == std::string::npos ? first : first + 1);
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
    };

    // The address-space limit, which judges often set instead of a control
    // group; 0 when none is set.  It counts what a process has reserved, written
    // or not.  The standard library has no view of it.
    const auto address_space_limit = []() -> std::uint64_t {
#if __has_include(<sys/resource.h>)
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            return limit.rlim_cur;
        }
#endif
        return 0;
    };

    // The memory available now (MemAvailable, or MemTotal where the system does
    // not tell it), which pages written take; 0 when it cannot be told.
    const auto available_memory = []() -> std::uint64_t {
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
    };
    // ---- end of copied block: memory limits ----

    // ---- copied block: usable_memory ----
    // Bytes of memory this process may use without being refused or killed: the
    // memory available now, capped by the control-group and address-space
    // limits.  0 when it cannot be told.
    const auto usable_memory = [&]() -> std::uint64_t {
        std::uint64_t best = available_memory();
        for (const std::uint64_t limit : {control_group_limit(), address_space_limit()}) {
            if (limit != 0 && (best == 0 || limit < best)) best = limit;
        }
        return best;
    };
    // ---- end of copied block: usable_memory ----

    // ---- copied block: unsync_standard_streams ----
    // Unsynchronises the standard streams from C's, so that std::cin and
    // std::cout buffer on the reopened files' descriptors themselves; false when
    // memory runs out.  The call destroys the synchronised buffers before it
    // allocates the new ones, so a failure leaves the standard streams on buffers
    // that no longer exist: each is detached then (a stream without a buffer
    // reads and writes nothing, and exit flushes nothing through it), and a
    // message can only go out through C's stderr.
    const auto unsync_standard_streams = []() noexcept -> bool {
        try {
            std::ios::sync_with_stdio(false);
            return true;
        } catch (const std::bad_alloc&) {
            for (std::ios* stream : {static_cast<std::ios*>(&std::cin),
                                     static_cast<std::ios*>(&std::cout),
                                     static_cast<std::ios*>(&std::cerr),
                                     static_cast<std::ios*>(&std::clog)}) {
                stream->rdbuf(nullptr);
            }
            for (std::wios* stream : {static_cast<std::wios*>(&std::wcin),
                                      static_cast<std::wios*>(&std::wcout),
                                      static_cast<std::wios*>(&std::wcerr),
                                      static_cast<std::wios*>(&std::wclog)}) {
                stream->rdbuf(nullptr);
            }
            return false;
        }
    };
    // ---- end of copied block: unsync_standard_streams ----

    // ---- copied block: prefer_huge_pages ----
    // Asks for transparent huge pages on the whole 2 MiB pages inside a block
    // that nothing has written yet.  Only a hint; where the call does not exist,
    // or the build leaves it out (HUGE_PAGES off), the block keeps ordinary pages.
    const auto prefer_huge_pages = [](const void* block, std::size_t bytes) -> void {
#if defined(HUGE_PAGES) && defined(__linux__) && defined(MADV_HUGEPAGE)
        constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t first = (start + huge - 1) & ~(huge - 1);
        const std::uintptr_t last = (start + bytes) & ~(huge - 1);
        if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
        static_cast<void>(block);
        static_cast<void>(bytes);
#endif
    };
    // ---- end of copied block: prefer_huge_pages ----

    // Reports why the run stops without an answer, after emptying "army.out",
    // through C's stderr: the standard streams may have been detached
    // (unsync_standard_streams).
    const auto refuse = [&](const char* file, const std::string& what) {
        empty_output();
        std::fprintf(stderr, "%s: %s: %s\n", program_name, file, what.c_str());
        return 1;
    };

    hold_standard_descriptors();
    errno = 0;
    const bool in_open = std::freopen(input_name, "r", stdin) != nullptr;
    const int in_error = errno;
    if (same_file(input_name, output_name)) {
        return refuse(output_name, std::string("names the same file as ") + input_name +
                                       ", which is left as it is");
    }
    errno = 0;
    const bool out_open = std::freopen(output_name, "w", stdout) != nullptr;
    const int out_error = errno;

    // fopen succeeds on a directory; its first read would fail.
    std::error_code ignored;
    if (std::filesystem::is_directory(input_name, ignored)) {
        return refuse(input_name, "is a directory, not a file");
    }
    if (!in_open) return refuse(input_name, "cannot open: " + system_error_text(in_error));
    if (!out_open) return refuse(output_name, "cannot create: " + system_error_text(out_error));

    // Only after both reopens, so the unsynchronised streams wrap the files.
    if (!unsync_standard_streams()) {
        return refuse(input_name, "out of memory for the buffers of the standard streams");
    }

    // The line's length: the tables hold 32-bit positions.
    constexpr std::uint64_t max_length = std::numeric_limits<std::int32_t>::max();
    // Memory: the line and its two tables take 9 bytes per byte of the line,
    // which must fit in what this process may use.
    constexpr std::uint64_t bytes_per_byte = 1 + 2 * sizeof(std::int32_t);

    try {
        const std::uint64_t usable = usable_memory();
        const std::uint64_t longest =
            usable == 0 ? max_length : std::min(max_length, usable / bytes_per_byte);
        const auto refuse_long_line = [&]() {
            if (longest == max_length) {
                return refuse(input_name, "the first line holds more than " +
                                              std::to_string(max_length) +
                                              " bytes, more than this program can answer");
            }
            return refuse(input_name, "the first line holds more than " + std::to_string(longest) +
                                          " bytes; with its tables it needs more than the " +
                                          std::to_string(usable) +
                                          " bytes of memory available to this process");
        };

        // Read the bytes before the first line feed, block by block as the
        // source holds them (a pipe's writer may wait for the answer after
        // the line feed), waiting only while nothing has arrived.  A line
        // that breaks a rule is refused at once, never read on (an endless
        // device, say).
        std::string line;
        bool line_feed = false;
        try {
            // Reserving what a regular file can hold spares the line its
            // regrowth copies (pages never written cost nothing); it is only
            // an aid, and without it the line still grows.  The line and the
            // tables are written front to back once, and a fault per 4 KiB
            // page costs about as much as the passes themselves: huge pages
            // are asked for.
            std::error_code error;
            if (std::filesystem::is_regular_file(input_name, error)) {
                const std::uintmax_t file_bytes = std::filesystem::file_size(input_name, error);
                if (!error) {
                    try {
                        line.reserve(static_cast<std::size_t>(
                            std::min<std::uintmax_t>(file_bytes, longest + 2)));
                        prefer_huge_pages(line.data(), line.capacity());
                    } catch (const std::bad_alloc&) {
                    }
                }
            }
            std::streambuf& source = *std::cin.rdbuf();
            std::vector<char> block(1 << 16);
            while (!line_feed &&
                   !std::char_traits<char>::eq_int_type(source.sgetc(),
                                                       std::char_traits<char>::eof())) {
                const std::streamsize ready = std::max<std::streamsize>(source.in_avail(), 1);
                const std::streamsize got = source.sgetn(
                    block.data(), std::min(ready, static_cast<std::streamsize>(block.size())));
                const std::size_t bytes = static_cast<std::size_t>(got);
                const void* const feed = std::memchr(block.data(), '\n', bytes);
                line_feed = feed != nullptr;
                try {
                    line.append(block.data(), line_feed ? static_cast<std::size_t>(
                                                              static_cast<const char*>(feed) -
                                                              block.data())
                                                        : bytes);
                } catch (const std::bad_alloc&) {
                    const std::uint64_t reached = std::uint64_t{line.size()} + bytes;
                    return refuse(input_name, "memory ran out with " + std::to_string(reached) +
                                                  " bytes of the first line read; with its "
                                                  "tables the line needs at least " +
                                                  std::to_string(bytes_per_byte * reached) +
                                                  " bytes of memory");
                }
                // One byte more may be the carriage return before a line feed.
                if (line.size() > longest + 1) return refuse_long_line();
            }
        } catch (const std::ios_base::failure& failure) {
            return refuse(input_name, "cannot read the file: " + failure.code().message());
        }
        // A carriage return right before the line feed ends the line; one
        // anywhere else is part of it.
        if (line_feed && !line.empty() && line.back() == '\r') line.pop_back();

        const std::size_t n = line.size();
        if (n == 0) return 0;
        if (n > longest) return refuse_long_line();
        if (line.capacity() / 2 > n) line.shrink_to_fit();

        const std::uint64_t table_bytes = std::uint64_t{2} * n * sizeof(std::int32_t);
        const std::string need = "the tables for a line of " + std::to_string(n) +
                                 " bytes need " + std::to_string(table_bytes) +
                                 " bytes of memory";
        std::vector<std::int32_t> z, radius;
        try {
            // Reserved, advised, then filled: the zeros are the first write.
            z.reserve(n);
            radius.reserve(n);
            prefer_huge_pages(z.data(), n * sizeof(std::int32_t));
            prefer_huge_pages(radius.data(), n * sizeof(std::int32_t));
            z.assign(n, 0);
            radius.assign(n, 0);
        } catch (const std::bad_alloc&) {
            return refuse(input_name, need + ", which cannot be allocated");
        }
        // A position as a table index; positions are never negative.
        const auto slot = [](std::int32_t index) { return static_cast<std::size_t>(index); };

        // Z pass: z[i] = length of the longest common prefix of line and
        // line[i, n).  [l, r] is the rightmost-ending prefix match found so far.
        z[0] = static_cast<std::int32_t>(n);
        std::int32_t l = 0, r = 0;
        for (std::int32_t i = 1; slot(i) < n; ++i) {
            z[slot(i)] = std::max(0, std::min(z[slot(i - l)], r - i + 1));
            while (slot(i + z[slot(i)]) < n &&
                   line[slot(z[slot(i)])] == line[slot(i + z[slot(i)])]) {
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

        // Output pass through a block buffer; a block always has room for one
        // more number (at most 10 digits) and its separator.
        std::vector<char> block(1 << 16);
        std::size_t used = 0;
        const auto write_block = [&]() {
            std::cout.write(block.data(), static_cast<std::streamsize>(used));
            used = 0;
            return static_cast<bool>(std::cout);
        };
        bool written = true;
        for (std::int32_t j = 0; slot(j) < n && written; ++j) {
            const std::int32_t k = radius[slot(j)];
            const std::int32_t answer = line[slot(j - k)] == line[0] ? 2 * k + 1 : 0;
            char* const first = block.data() + used;
            if (answer < 10) {
                // Most answers are one digit: the same byte to_chars would write.
                *first = static_cast<char>('0' + answer);
                ++used;
            } else {
                const std::to_chars_result done = std::to_chars(first, first + 10, answer);
                used += static_cast<std::size_t>(done.ptr - first);
            }
            block[used++] = slot(j + 1) < n ? ' ' : '\n';
            if (block.size() - used < 11) written = write_block();
        }
        written = written && write_block() && std::cout.flush();
        // Closing "army.out" reports an error that only the close may bring.
        // The stream's buffer is empty by now.
        if (written && std::fclose(stdout) != 0) written = false;
        if (!written) {
            const int write_error = errno;
            // Bytes still buffered in the stream must not reach the file at
            // exit; whatever reached it already refuse drops.
            std::cout.rdbuf(nullptr);
            return refuse(output_name, "cannot write: " + system_error_text(write_error));
        }
    } catch (const std::bad_alloc&) {
        return refuse(input_name, "out of memory");
    }
    return 0;
}
