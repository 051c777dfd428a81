// bounds_solver: the pyramid task, decided with one range bounding the group.
//
// Reads "pyramid.in" (n, then n pairs first second) into a[1..n] and b[1..n],
// seeds the range [lo, hi] with interval n, and walks i = n-1 .. 1 once.
// Interval i is taken when a[i] < hi (strict) and b[i] >= lo (non-strict), so
// an interval touching the range only at its lower end is taken and one that
// starts exactly at hi is not.  A taken interval widens the range.  Writes to
// "pyramid.out" the count, a line break (flushed), then the taken indices in
// increasing order, each followed by one space, and no final line break.
// O(n) time.
//
//   pyramid.in:  3  1 3  4 7  2 5      pyramid.out:  "2\n1 2 "
//   pyramid.in:  2  3 4  1 3           pyramid.out:  "0\n"   (3 == hi: not taken)
//
// Values are read by formatted extraction of signed 32-bit integers.  A value
// that cannot be read (the file ends, a token is not a decimal integer, or it
// overflows) leaves its slot 0, and every later read fails too; the run goes
// on with those zeros.  Refused, with one line "bounds_solver: file: reason" on
// stderr, exit status 1 and an empty "pyramid.out": an input that is missing
// or a directory, a read error anywhere in it, a count that cannot be read, a
// count below 0 or above max_count, and an output file that cannot be created
// or written.  An output that names the same file as the input is refused
// before it is opened, and the file is left as it is.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#if __has_include(<fcntl.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr int slots = 100005;
// Slot n itself is read and written, so n may use every slot but slot 0.
constexpr int max_count = slots - 1;

}  // namespace

// Slot i, 1 <= i <= n, holds interval i; slot 0 and slots above n stay 0.
int a[slots];
int b[slots];
// Indices of the taken intervals, in the order taken (decreasing).
std::vector<int> ans;

namespace {

constexpr char program_name[] = "bounds_solver";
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

// ---- copied block: unsync_standard_streams ----
// Unsynchronises the standard streams from C's, so that std::cin and
// std::cout buffer on the reopened files' descriptors themselves; false when
// memory runs out.  The call destroys the synchronised buffers before it
// allocates the new ones, so a failure leaves the standard streams on buffers
// that no longer exist: each is detached then (a stream without a buffer
// reads and writes nothing, and exit flushes nothing through it), and a
// message can only go out through C's stderr.
bool unsync_standard_streams() noexcept {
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
}
// ---- end of copied block: unsync_standard_streams ----

// Reads the next value into `slot` only when the extraction succeeds: the
// library stores INT_MAX or INT_MIN on overflow, but a failed read must leave
// its target as it was.  Once a read fails, the stream stays failed.
void read_value(int& slot) {
    int value = 0;
    if (std::cin >> value) slot = value;
}

int read_count() {
    if ((std::cin >> std::ws).peek() == std::char_traits<char>::eof()) {
        refuse(input_name, "the count of intervals is missing");
    }
    int n = 0;
    if (!(std::cin >> n)) {
        refuse(input_name, "the count of intervals is not a decimal integer in the "
                           "signed 32-bit range");
    }
    if (n < 0) {
        refuse(input_name, "the count of intervals, " + std::to_string(n) + ", is negative");
    }
    if (n > max_count) {
        refuse(input_name, "the count of intervals, " + std::to_string(n) + ", is above " +
                               std::to_string(max_count) + ", the most the arrays hold");
    }
    return n;
}

// A failed write is refused; main then empties "pyramid.out", so that no
// partial answer remains (the failed stream writes nothing more).
void check_output() {
    if (!std::cout) refuse(output_name, "cannot write: " + system_error_text(errno));
}

int run() {
    errno = 0;
    const bool in_open = std::freopen(input_name, "r", stdin) != nullptr;
    const int in_error = errno;
    if (same_file(input_name, output_name)) {
        refuse(output_name, std::string("names the same file as ") + input_name +
                                ", which is left as it is");
    }
    errno = 0;
    const bool out_open = std::freopen(output_name, "w", stdout) != nullptr;
    const int out_error = errno;

    std::error_code error;
    if (std::filesystem::is_directory(input_name, error)) {
        refuse(input_name, "is a directory, not a file");
    }
    if (!in_open) refuse(input_name, "cannot open: " + system_error_text(in_error));
    if (!out_open) refuse(output_name, "cannot create: " + system_error_text(out_error));

    // Both streams are open and untouched: unsynchronised, std::cin and
    // std::cout buffer on the reopened files' descriptors themselves.
    if (!unsync_standard_streams()) {
        refuse(input_name, "out of memory for the buffers of the standard streams");
    }
    // A read that fails throws, with the system's reason, instead of reading
    // as the end of the file.
    std::cin.exceptions(std::ios::badbit);

    const int n = read_count();
    for (int i = 1; i <= n; ++i) {
        read_value(a[i]);
        read_value(b[i]);
    }

    int lo = a[n];
    int hi = b[n];
    for (int i = n - 1; i > 0; --i) {
        if (a[i] < hi && b[i] >= lo) {
            ans.push_back(i);
            lo = std::min(a[i], lo);
            hi = std::max(b[i], hi);
        }
    }

    errno = 0;
    std::cout << ans.size() << '\n';
    std::cout.flush();
    check_output();
    for (auto it = ans.rbegin(); it != ans.rend(); ++it) std::cout << *it << ' ';
    std::cout.flush();
    check_output();
    // Nothing is buffered in stdout itself; closing it reports a failed close.
    if (std::fclose(stdout) != 0) refuse(output_name, "cannot write: " + system_error_text(errno));
    return 0;
}

// Writes the line "bounds_solver: file: what" to stderr, through C's stream:
// the standard streams may have been detached (unsync_standard_streams).
void report(const char* file, const std::string& what) {
    std::fprintf(stderr, "%s: %s: %s\n", program_name, file, what.c_str());
}

}  // namespace

int main() {
    hold_standard_descriptors();
    try {
        return run();
    } catch (const refusal& r) {
        empty_output();
        report(r.file, r.what);
    } catch (const std::ios_base::failure& failure) {
        empty_output();
        report(input_name, "cannot read the file: " + failure.code().message());
    } catch (const std::bad_alloc&) {
        empty_output();
        report(input_name, "out of memory");
    }
    return 1;
}
