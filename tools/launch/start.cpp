// The command's side of the fork, up to its exec: its standard streams
// (stderr through the launcher's pipe), no other descriptor of the
// launcher's, the run's control group, its folder, a process group of its
// own, death with the launcher, the limits of every process (address
// space, file size, 1024 descriptors, no locked memory, no core dumps, a
// CPU backstop), oom_score_adj 0, the run's user without supplementary
// groups, no_new_privs, and under tracing the stops the tracer expects and
// the filters (or, under --init, both on descriptors of the init's, which
// sets them on the program).  Nothing here allocates but the messages: from
// the limits on, an allocation could fail.  A failure ends the child with
// status 127 and a message on the command's stderr; under tracing the
// launcher, which saw no exec, then reports a run that never started.
#include "launch.h"

#if defined(__linux__)

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace launch {
namespace {

constexpr rlim_t descriptors = 1024;

void set_limit(int resource, unsigned long long value, unsigned long long hard) {
    rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(hard)};
    setrlimit(resource, &limit);
}

// Closes every descriptor from `first` on (close_range where the kernel
// has it, else one by one up to the descriptor limit).
void close_from(int first) {
#if defined(SYS_close_range)
    if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
    const long most = sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (most > 0 ? most : 65536); ++fd) close(static_cast<int>(fd));
}

// Puts the compiled `filter` on descriptor `fd`, readable to its end.
bool hand_over(const sock_fprog& filter, int fd) {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) return false;
    const std::size_t size = filter.len * sizeof(sock_filter);
    // Far below a pipe's buffer: written whole before anyone reads.
    bool done = write(ends[1], filter.filter, size) == static_cast<ssize_t>(size);
    close(ends[1]);
    if (ends[0] != fd) {
        done = done && dup2(ends[0], fd) == fd;
        close(ends[0]);
    }
    return done;
}

}  // namespace

[[noreturn]] void child(const settings& s, const group& g, int err_pipe, const sigset_t& mask,
                        const sock_fprog& filter, const sock_fprog& refusal) {
    // Nothing here allocates but the messages: from the limits on, an
    // allocation could fail.  A message goes to the command's stderr.
    const int in = open(s.in.c_str(), O_RDONLY);
    const int out = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = err_pipe >= 0 ? err_pipe : open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The command holds no descriptor of the launcher's: not its report.
    close_from(3);
    if ((s.filter_fd >= 0 && !hand_over(refusal, s.filter_fd)) ||
        (s.trace_fd >= 0 && !hand_over(filter, s.trace_fd))) {
        std::fputs("launch: cannot hand the system-call filter over\n", stderr);
        _exit(127);
    }
    if (!g.none() && !g.join()) {
        std::fputs("launch: cannot join the run's control group\n", stderr);
        _exit(127);
    }
    if (!s.dir.empty() && chdir(s.dir.c_str()) != 0) {
        std::perror(s.dir.c_str());
        _exit(127);
    }
    // Its own process group: a kill(0, ...) of the command stays in the run.
    setpgid(0, 0);
    // Should the launcher die, the command dies too.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (s.memory_limit != 0) set_limit(RLIMIT_AS, s.memory_limit, s.memory_limit);
    if (s.output_limit != 0) set_limit(RLIMIT_FSIZE, s.output_limit, s.output_limit);
    set_limit(RLIMIT_NOFILE, descriptors, descriptors);
    set_limit(RLIMIT_CORE, 0, 0);
    set_limit(RLIMIT_MEMLOCK, 0, 0);
    // The OOM killer weighs the run as any process (the launcher has
    // refused a negative value already; a positive one is brought down
    // where the right to do so is there).
    {
        const int fd = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            const bool lowered = write(fd, "0", 1) == 1;
            static_cast<void>(lowered);  // without the right, the value stays
            close(fd);
        }
    }
    // A per-process backstop, should the sampling ever fall behind: SIGXCPU
    // (then SIGKILL a second later).
    if (s.cpu_limit > 0) {
        const auto backstop = static_cast<unsigned long long>(s.cpu_limit) + 2;
        set_limit(RLIMIT_CPU, backstop, backstop + 1);
    }
    if (s.switch_user && getuid() == 0) {
        // Without a pids controller, the user's process count is the cap.
        if (s.pids_limit != 0 && !g.counts_pids())
            set_limit(RLIMIT_NPROC, s.pids_limit, s.pids_limit);
        if (setgroups(0, nullptr) != 0 || setresgid(s.gid, s.gid, s.gid) != 0 ||
            setresuid(s.uid, s.uid, s.uid) != 0) {
            std::perror("launch: cannot switch to the run's user");
            _exit(127);
        }
    }
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (s.traced()) {
        // Filtered only once the tracer has set its options (else a trapped
        // call would fail); a second stop tells it the filter is missing.
        // Under --trace-fd the init sets it, on the program alone.
        const bool traced = ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0;
        if (traced) {
            raise(SIGSTOP);
            if (s.trace_fd < 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
                raise(SIGSTOP);
        }
        // The refusals hold, named, or the command does not run: untraced, a
        // refused call would fail with ENOSYS, and no one would know.
        if (s.filter && (!traced || (s.filter_fd < 0 &&
                                     prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &refusal) != 0))) {
            std::fputs("launch: cannot set the system-call filter\n", stderr);
            _exit(127);
        }
    }
    // A wrapper starts with nothing of the launcher's environment (a
    // sandbox's init keeps its own for the run's whole life); it gives the
    // program an environment of its own.
    char* no_environment[] = {nullptr};
    execve(s.command[0], s.command.data(), s.wrapped ? no_environment : environ);
    std::fprintf(stderr, "launch: cannot run %s: %s\n", s.command[0], std::strerror(errno));
    _exit(127);
}

}  // namespace launch

#endif  // __linux__
