// launch_init: the sandbox's pid 1, which bubblewrap starts (--as-pid-1) in
// place of its own init.
//
//   launch_init [--trace-fd N] [--filter-fd M] PROGRAM [ARG...]
//
// It makes itself not dumpable first: the program runs as the same user,
// and a dumpable init would let it read the init's memory and environment
// and write its memory through /proc/1.  Then it forks the program (whose
// exec makes it dumpable again, for its own processes), reaps every
// process that comes back to it, and ends once none is left, with the
// program's exit status (128 + the signal that ended it).  As pid 1 it
// takes no signal it has no handler for: the run cannot end it early.  The
// launcher outside takes the program's status from the kernel itself.
//
// --trace-fd N: descriptor N holds the launcher's trace filter, compiled
// (launch --trace-fd); the program's side of the fork sets it right before
// the exec, so that only the program's calls stop for the tracer.
// --filter-fd M: descriptor M holds the refusal filter (launch
// --filter-fd), set after the trace filter, since it refuses any filter
// set after it.  Neither side keeps the descriptors.  A filter that cannot
// be read or set stops the run before the program's exec (status 127),
// which the launcher takes for a sandbox that failed: the program never
// runs unwatched.
#if defined(__linux__)

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the compiled filter on `fd` to its end and sets it on this process.
bool set_filter(int fd) {
    std::vector<sock_filter> code(BPF_MAXINSNS + 1);
    const std::size_t room = code.size() * sizeof(sock_filter);
    std::size_t got = 0;
    for (;;) {
        const ssize_t part = read(fd, reinterpret_cast<char*>(code.data()) + got, room - got);
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) return false;
        if (part == 0) break;
        got += static_cast<std::size_t>(part);
        if (got == room) return false;  // longer than any filter the kernel takes
    }
    close(fd);
    if (got == 0 || got % sizeof(sock_filter) != 0) return false;
    const sock_fprog filter{static_cast<unsigned short>(got / sizeof(sock_filter)), code.data()};
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}

// The descriptor named by `text`, or -1.
int descriptor(const char* text) {
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    return *text == '\0' || *end != '\0' || fd < 3 || fd >= 1024 ? -1 : static_cast<int>(fd);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1, trace_fd = -1, filter_fd = -1;
    while (first + 1 < argc && (std::strcmp(argv[first], "--trace-fd") == 0 ||
                                std::strcmp(argv[first], "--filter-fd") == 0)) {
        int& fd = std::strcmp(argv[first], "--trace-fd") == 0 ? trace_fd : filter_fd;
        fd = descriptor(argv[first + 1]);
        if (fd < 0) {
            std::fprintf(stderr, "launch_init: bad descriptor: %s\n", argv[first + 1]);
            return 127;
        }
        first += 2;
    }
    if (argc <= first || (trace_fd >= 0 && trace_fd == filter_fd)) {
        std::fputs("usage: launch_init [--trace-fd N] [--filter-fd M] PROGRAM [ARG...]\n",
                   stderr);
        return 127;
    }
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        std::perror("launch_init: cannot make itself not dumpable");
        return 127;
    }
    const pid_t program = fork();
    if (program < 0) {
        std::perror("launch_init: fork");
        return 127;
    }
    if (program == 0) {
        if (trace_fd >= 0 && !set_filter(trace_fd)) {
            std::fputs("launch_init: cannot set the trace filter\n", stderr);
            _exit(127);
        }
        if (filter_fd >= 0 && !set_filter(filter_fd)) {
            std::fputs("launch_init: cannot set the system-call filter\n", stderr);
            _exit(127);
        }
        execv(argv[first], argv + first);
        std::fprintf(stderr, "launch_init: cannot run %s: %s\n", argv[first],
                     std::strerror(errno));
        _exit(127);
    }
    if (trace_fd >= 0) close(trace_fd);
    if (filter_fd >= 0) close(filter_fd);
    int result = 127;
    for (;;) {
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid < 0 && errno == EINTR) continue;
        if (pid < 0) break;
        if (pid == program)
            result = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
    return result;
}

#else
#include <cstdio>

int main() {
    std::fputs("launch_init: needs Linux\n", stderr);
    return 127;
}
#endif
