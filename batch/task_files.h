#pragma once
// task_files: how a batch program meets its files, the same in every one.
//
// A program hands its name, its two file names and its task to run():
//
//   int main() {
//       return task_files::run("tree_solver", "pyramid.in", "pyramid.out", solve);
//   }
//
// run() keeps descriptors 0, 1 and 2 open (a closed one is opened on
// /dev/null, so that no file the program opens takes the place of stderr),
// opens the input, refuses an output that names the same file as the input
// before opening it, creates the output, and then calls
// solve(task_files::input&, task_files::output&).  The input is read in
// blocks, each read taking what the source holds at that moment and waiting
// only while nothing has arrived (a pipe's writer may wait for the answer).
// The answer is written in blocks, and the close reports the last write
// error.  It returns 0 once the answer is out.
//
// A run that cannot answer calls refuse(file::input or file::output, pieces):
// one line "program: file: reason" on stderr, the reason being the pieces
// (text and integers) in a row, the output left empty, exit status 1.  The
// refusal allocates nothing (the line is built in a fixed buffer), so it
// works when every allocation from some point on fails; an allocation that
// fails anywhere in solve() and is not caught there ends as "out of memory".
//
// The switch TASK_FILES_STDIO, defined to 1 before this header is included
// (a first line "#define TASK_FILES_STDIO 1", or -DTASK_FILES_STDIO=1),
// makes a build read standard input and write standard output instead of
// the named files, with the same answers byte for byte.  Refusals then name
// "standard input" and "standard output"; the two are refused as the same
// file when they are one regular file; and emptying the output cuts a
// regular file back to where the answer began (a pipe or a terminal keeps
// what it was sent).  Undefined or 0, the named files are used.
//
// prefer_huge_pages() asks for transparent huge pages on a large block not
// yet written (a hint, Linux only), unless the build defines HUGE_PAGES to 0.
// It is on in a build that defines nothing, as a judge compiles an exported
// solution.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <istream>
#include <new>
#include <optional>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <type_traits>

#ifndef TASK_FILES_STDIO
#define TASK_FILES_STDIO 0
#endif

// The standard library cannot tell a closed descriptor from an open one,
// read what a pipe holds without waiting for a whole block, or see what
// standard input and output are; these POSIX calls do, and where they are
// missing the standard library's nearest calls stand in.
#if __has_include(<fcntl.h>) && __has_include(<sys/stat.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define TASK_FILES_POSIX 1
#else
#define TASK_FILES_POSIX 0
#endif
#ifndef HUGE_PAGES
#define HUGE_PAGES 1
#endif
#if HUGE_PAGES && defined(__linux__) && __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace task_files {

enum class file { input, output };

namespace detail {

struct run_state {
    const char* program = "";
    const char* input = "";   // the names refusals give
    const char* output = "";
    bool output_open = false;
    // Stdio mode: where the answer begins in a regular output file, -1 when
    // the file cannot be cut back to it.
    long long output_start = -1;
};
inline run_state state;

constexpr std::size_t block_bytes = std::size_t{1} << 16;

inline const char* reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// A refusal's line; what does not fit is cut, the line feed always fits.
struct line {
    char text[1024];
    std::size_t used = 0;

    void add(std::string_view piece) {
        const std::size_t bytes = std::min(piece.size(), sizeof text - 1 - used);
        std::memcpy(text + used, piece.data(), bytes);
        used += bytes;
    }
    template <class Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
    void add(Int value) {
        const std::to_chars_result done = std::to_chars(text + used, text + sizeof text - 1, value);
        if (done.ec == std::errc()) used = static_cast<std::size_t>(done.ptr - text);
    }
};

// Leaves the output empty, once it has been opened: a file mode output is
// cut to nothing (a device or a FIFO is left alone), a regular file on
// standard output is cut back to where the answer began.
inline void empty_output() noexcept {
    if (!state.output_open) return;
#if TASK_FILES_STDIO
#if TASK_FILES_POSIX
    if (state.output_start >= 0) static_cast<void>(ftruncate(1, state.output_start));
#endif
#else
    try {
        std::error_code error;
        if (std::filesystem::is_regular_file(state.output, error)) {
            std::filesystem::resize_file(state.output, 0, error);
        }
    } catch (const std::exception&) {
    }
#endif
}

}  // namespace detail

template <class... Pieces>
[[noreturn]] void refuse(file which, const Pieces&... pieces) {
    detail::line message;
    message.add(detail::state.program);
    message.add(": ");
    message.add(which == file::input ? detail::state.input : detail::state.output);
    message.add(": ");
    (message.add(pieces), ...);
    message.text[message.used++] = '\n';
    detail::empty_output();
    std::fwrite(message.text, 1, message.used, stderr);
    std::exit(1);
}

// The input, as a stream buffer over one fixed block: formatted extraction
// through a std::istream on it, a byte at a time through sbumpc(), or a
// block at a time through block() and take().  A failed read is refused.
class input final : public std::streambuf {
public:
    // The bytes read and not yet taken, reading once more when none is left;
    // empty at the end of the input.
    std::string_view block() {
        if (gptr() == egptr()) underflow();
        return {gptr(), static_cast<std::size_t>(egptr() - gptr())};
    }
    // Takes the first `bytes` of block().
    void take(std::size_t bytes) { gbump(static_cast<int>(bytes)); }

    // The input's size when it is a regular file; a hint, for reserving.
    static std::optional<std::uintmax_t> regular_file_bytes() {
#if TASK_FILES_POSIX
        struct stat status {};
        if (fstat(0, &status) == 0 && S_ISREG(status.st_mode)) {
            return static_cast<std::uintmax_t>(status.st_size);
        }
#endif
        return std::nullopt;
    }

protected:
    int_type underflow() override {
        if (gptr() == egptr()) {
            const std::size_t got = read_some();
            setg(buffer_, buffer_, buffer_ + got);
            if (got == 0) return traits_type::eof();
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    std::size_t read_some() {
#if TASK_FILES_POSIX
        for (;;) {
            const ssize_t got = read(0, buffer_, sizeof buffer_);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) refuse(file::input, "cannot read the file: ", detail::reason(errno));
        }
#else
        const std::size_t got = std::fread(buffer_, 1, sizeof buffer_, stdin);
        if (got == 0 && std::ferror(stdin)) {
            refuse(file::input, "cannot read the file: ", detail::reason(errno));
        }
        return got;
#endif
    }

    char buffer_[detail::block_bytes];
};

// The answer, gathered in one fixed block; a failed write is refused.
class output {
public:
    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    // The integer in decimal, as std::to_chars writes it, then `after`.
    template <class Int>
    void number(Int value, char after) {
        if (sizeof buffer_ - used_ < 24) flush();
        // A local end: a char written may alias any object, used_ included,
        // which would then be stored and read again around every byte.
        char* end = buffer_ + used_;
        if (static_cast<std::make_unsigned_t<Int>>(value) < 10) {
            // Most answers are one digit: the byte to_chars would write.
            *end++ = static_cast<char>('0' + value);
        } else {
            end = std::to_chars(end, buffer_ + sizeof buffer_, value).ptr;
        }
        *end++ = after;
        used_ = static_cast<std::size_t>(end - buffer_);
    }
    void flush() {
        // Unbuffered, stdout hands each block to the system as it is.
        if (std::fwrite(buffer_, 1, used_, stdout) != used_) {
            refuse(file::output, "cannot write: ", detail::reason(errno));
        }
        used_ = 0;
    }
    // The close reports an error that only the close may bring.
    void close() {
        flush();
        if (std::fclose(stdout) != 0) refuse(file::output, "cannot write: ", detail::reason(errno));
    }

private:
    char buffer_[detail::block_bytes];
    std::size_t used_ = 0;
};

// The count that opens a file read by formatted extraction: refused when it
// is missing, is not a signed 32-bit decimal integer or is negative.
inline std::int32_t read_count(std::istream& in) {
    if ((in >> std::ws).peek() == std::istream::traits_type::eof()) {
        refuse(file::input, "the count of intervals is missing");
    }
    std::int32_t n = 0;
    if (!(in >> n)) {
        refuse(file::input, "the count of intervals is not a decimal integer in the signed "
                            "32-bit range");
    }
    if (n < 0) refuse(file::input, "the count of intervals, ", n, ", is negative");
    return n;
}

// Asks for transparent huge pages on the whole 2 MiB pages inside a block
// that nothing has written yet.  Only a hint; where the call does not exist,
// or the build leaves it out (HUGE_PAGES defined to 0), the block keeps
// ordinary pages.
inline void prefer_huge_pages(const void* block, std::size_t bytes) {
#if HUGE_PAGES && defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (start + bytes) & ~(huge - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    static_cast<void>(block);
    static_cast<void>(bytes);
#endif
}

namespace detail {

// Descriptors 0, 1 and 2 closed at start are opened on /dev/null.
inline void hold_standard_descriptors() {
#if TASK_FILES_POSIX
    for (int fd = 0; fd <= 2; ++fd) {
        // open takes the lowest free descriptor: fd, as those below it are open.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) < 0) return;
    }
#endif
}

inline void open_files(const char* input_name, const char* output_name) {
#if TASK_FILES_STDIO
    static_cast<void>(input_name);
    static_cast<void>(output_name);
    state.input = "standard input";
    state.output = "standard output";
#if TASK_FILES_POSIX
    struct stat in {};
    struct stat out {};
    const bool regular_in = fstat(0, &in) == 0 && S_ISREG(in.st_mode);
    const bool regular_out = fstat(1, &out) == 0 && S_ISREG(out.st_mode);
    if (regular_in && regular_out && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        refuse(file::output, "names the same file as standard input, which is left as it is");
    }
    // Appended, the answer begins at the end; otherwise at the offset, and
    // only a file that ends there can be cut back without losing its bytes.
    if (regular_out) {
        const int flags = fcntl(1, F_GETFL);
        const off_t at = flags != -1 && (flags & O_APPEND) != 0 ? out.st_size : lseek(1, 0, SEEK_CUR);
        if (at >= out.st_size) state.output_start = at;
    }
#endif
    state.output_open = true;
#else
    state.input = input_name;
    state.output = output_name;
    // freopen keeps descriptors 0 and 1 and the C streams' own storage: no
    // allocation.
    errno = 0;
    const bool in_open = std::freopen(input_name, "r", stdin) != nullptr;
    const int in_error = errno;
    std::error_code error;
    if (std::filesystem::equivalent(input_name, output_name, error) && !error) {
        refuse(file::output, "names the same file as ", input_name, ", which is left as it is");
    }
    errno = 0;
    state.output_open = std::freopen(output_name, "w", stdout) != nullptr;
    const int out_error = errno;
    // fopen succeeds on a directory; its first read would fail.
    if (std::filesystem::is_directory(input_name, error)) {
        refuse(file::input, "is a directory, not a file");
    }
    if (!in_open) refuse(file::input, "cannot open: ", reason(in_error));
    if (!state.output_open) refuse(file::output, "cannot create: ", reason(out_error));
#endif
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

}  // namespace detail

template <class Task>
int run(const char* program, const char* input_name, const char* output_name, Task solve) {
    detail::state.program = program;
    detail::hold_standard_descriptors();
    detail::open_files(input_name, output_name);
    // Static: a block each is more than a small stack holds.
    static input in;
    static output out;
    try {
        solve(in, out);
    } catch (const std::bad_alloc&) {
        refuse(file::input, "out of memory");
    }
    out.close();
    return 0;
}

}  // namespace task_files
