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
// "army.in", a line of more than 2^31 - 1 bytes, tables this machine cannot
// hold, an "army.out" that cannot be created or written) writes one line
// "prefix_solver: file: reason" to stderr, leaves "army.out" empty and exits 1.
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#if defined(HUGE_PAGES) && defined(__linux__)
#include <sys/mman.h>
#endif

int main() {
    constexpr char program_name[] = "prefix_solver";
    constexpr char input_name[] = "army.in";
    constexpr char output_name[] = "army.out";

    // Reports why the run stops without an answer.  Callers make sure that
    // "army.out" is empty by then.
    const auto refuse = [&](const char* file, const std::string& what) {
        std::cerr << program_name << ": " << file << ": " << what << '\n';
        return 1;
    };
    const auto system_error_text = [](int error) -> std::string {
        return error != 0 ? std::strerror(error) : "unknown error";
    };

    // Bytes of memory this process may use without being refused or killed:
    // the memory available now, capped by a control-group limit when one is
    // set.  0 when it cannot be told.
    const auto usable_memory = []() -> std::uint64_t {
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
    };

    // Asks for transparent huge pages on the whole 2 MiB pages inside a block
    // that nothing has written yet: the line and the tables are written front
    // to back once, and a fault per 4 KiB page costs about as much as the
    // passes themselves.  Only a hint; where the call does not exist, or the
    // build leaves it out (HUGE_PAGES off), the block keeps ordinary pages.
    const auto prefer_huge_pages = [](const void* block, std::size_t bytes) {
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

    errno = 0;
    const bool in_open = std::freopen(input_name, "r", stdin) != nullptr;
    const int in_error = errno;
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
    std::ios::sync_with_stdio(false);

    constexpr std::size_t max_length = std::numeric_limits<std::int32_t>::max();

    // A view of standard input that ends after `left` bytes, so that a line
    // too long to answer (an endless device, say) is never read in full.  It
    // hands over whole blocks, so getline still scans them at memory speed.
    class bounded_input : public std::streambuf {
    public:
        bounded_input(std::streambuf* source, std::uint64_t left)
            : source_(source), left_(left) {}

    protected:
        int_type underflow() override {
            if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
            if (left_ == 0) return traits_type::eof();
            // Only what the source holds now (a pipe's writer may wait for the
            // answer after the line feed); at least one byte, waiting for it.
            std::streamsize ready = source_->in_avail();
            if (ready <= 0) {
                if (traits_type::eq_int_type(source_->sgetc(), traits_type::eof())) {
                    return traits_type::eof();
                }
                ready = source_->in_avail();
            }
            const std::streamsize want = static_cast<std::streamsize>(std::min<std::uint64_t>(
                {block_.size(), left_, static_cast<std::uint64_t>(ready)}));
            const std::streamsize got = source_->sgetn(block_.data(), want);
            if (got <= 0) return traits_type::eof();
            left_ -= static_cast<std::uint64_t>(got);
            setg(block_.data(), block_.data(), block_.data() + got);
            return traits_type::to_int_type(*gptr());
        }

    private:
        std::streambuf* source_;
        std::uint64_t left_;
        std::array<char, 1 << 16> block_{};
    };

    try {
        // The line and its two tables take 9 bytes per byte of the line.
        const std::uint64_t usable_at_start = usable_memory();
        const std::size_t limit =
            usable_at_start == 0
                ? max_length
                : static_cast<std::size_t>(std::min<std::uint64_t>(max_length, usable_at_start / 9));

        std::string line;
        // Reserving the most the line may take spares getline its
        // reallocations and their copies (pages never written cost nothing);
        // a regular file's size bounds its first line further.  The
        // reservation is only an aid: without it the line still grows.
        std::uintmax_t reserve = std::uintmax_t{limit} + 2;
        std::error_code error;
        if (std::filesystem::is_regular_file(input_name, error)) {
            const std::uintmax_t file_bytes = std::filesystem::file_size(input_name, error);
            if (!error) reserve = std::min(reserve, file_bytes);
        }
        try {
            line.reserve(static_cast<std::size_t>(reserve));
            prefer_huge_pages(line.data(), line.capacity());
        } catch (const std::bad_alloc&) {
        }

        // At most limit + 2 bytes: a line of `limit` bytes, a carriage return
        // and the line feed.  A line cut off there is longer than `limit`.
        bounded_input bounded(std::cin.rdbuf(), std::uint64_t{limit} + 2);
        std::istream input(&bounded);
        errno = 0;
        std::getline(input, line);
        if (input.bad()) {
            return refuse(input_name, "cannot read the file: " + system_error_text(errno));
        }
        // Without eof the line feed was found and consumed; a carriage return
        // right before it ends the line, one anywhere else is part of it.
        if (!input.eof() && !line.empty() && line.back() == '\r') line.pop_back();

        const std::size_t n = line.size();
        if (n == 0) return 0;
        if (n > limit) {
            if (limit == max_length) {
                return refuse(input_name, "the first line holds more than " +
                                              std::to_string(max_length) +
                                              " bytes, more than this program can answer");
            }
            return refuse(input_name, "the first line holds more than " + std::to_string(limit) +
                                          " bytes; with its tables it needs more than the " +
                                          std::to_string(usable_at_start) +
                                          " bytes of memory this machine has available");
        }
        if (line.capacity() / 2 > n) line.shrink_to_fit();

        const std::uint64_t table_bytes = std::uint64_t{2} * n * sizeof(std::int32_t);
        const std::uint64_t usable = usable_memory();
        const std::string need = "the tables for a line of " + std::to_string(n) +
                                 " bytes need " + std::to_string(table_bytes) +
                                 " bytes of memory";
        if (usable != 0 && table_bytes > usable) {
            return refuse(input_name, need + ", more than the " + std::to_string(usable) +
                                          " bytes this machine has available");
        }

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
        const auto at = [](std::int32_t index) { return static_cast<std::size_t>(index); };

        // Z pass: z[i] = length of the longest common prefix of line and
        // line[i, n).  [l, r] is the rightmost-ending prefix match found so far.
        z[0] = static_cast<std::int32_t>(n);
        std::int32_t l = 0, r = 0;
        for (std::int32_t i = 1; at(i) < n; ++i) {
            z[at(i)] = std::max(0, std::min(z[at(i - l)], r - i + 1));
            while (at(i + z[at(i)]) < n && line[at(z[at(i)])] == line[at(i + z[at(i)])]) {
                ++z[at(i)];
            }
            if (i + z[at(i)] - 1 > r) {
                l = i;
                r = i + z[at(i)] - 1;
            }
        }

        // Halving pass: z[i] becomes the half-reach, the largest k such that
        // line[i, i + 2k] equals the prefix of length 2k + 1 (0 for no match).
        for (std::size_t i = 0; i < n; ++i) z[i] = (z[i] - 1) / 2;

        // Sweep: radius[j] = j - i for the smallest start i reaching j.  The
        // pointer only moves forward, and stops at j at the latest.
        std::int32_t i = 0;
        for (std::int32_t j = 0; at(j) < n; ++j) {
            while (at(i) < n && i + z[at(i)] < j) ++i;
            radius[at(j)] = j - i;
        }

        // Output pass through a block buffer; a block always has room for one
        // more number (at most 10 digits) and its separator.
        std::array<char, 1 << 16> block;
        std::size_t used = 0;
        const auto write_block = [&]() {
            std::cout.write(block.data(), static_cast<std::streamsize>(used));
            used = 0;
            return static_cast<bool>(std::cout);
        };
        bool written = true;
        for (std::int32_t j = 0; at(j) < n && written; ++j) {
            const std::int32_t k = radius[at(j)];
            const std::int32_t answer = line[at(j - k)] == line[0] ? 2 * k + 1 : 0;
            char* const first = block.data() + used;
            if (answer < 10) {
                // Most answers are one digit: the same byte to_chars would write.
                *first = static_cast<char>('0' + answer);
                ++used;
            } else {
                const std::to_chars_result done = std::to_chars(first, first + 10, answer);
                used += static_cast<std::size_t>(done.ptr - first);
            }
            block[used++] = at(j + 1) < n ? ' ' : '\n';
            if (block.size() - used < 11) written = write_block();
        }
        written = written && write_block() && std::cout.flush();
        if (!written) {
            const int write_error = errno;
            // Bytes still buffered in the stream must not reach the file at
            // exit, and whatever reached it already is dropped.
            std::cout.rdbuf(nullptr);
            std::error_code truncate_error;
            if (std::filesystem::is_regular_file(output_name, truncate_error)) {
                std::filesystem::resize_file(output_name, 0, truncate_error);
            }
            return refuse(output_name, "cannot write: " + system_error_text(write_error));
        }
    } catch (const std::bad_alloc&) {
        return refuse(input_name, "out of memory");
    }
    return 0;
}
