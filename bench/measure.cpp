// measure: runs one command once in a given directory and prints its wall
// time and peak resident memory, for the benchmark driver.
//
//   measure DIR PROGRAM [ARG...]   prints "WALL_NS MAXRSS_KIB STATUS CPU_NS HUGE_KIB"
//
// The command's standard input, output and error are /dev/null.  The wall time
// runs from just before the fork to the return of wait4; the peak memory is
// the child's ru_maxrss.  Forking from this small process (rather than from
// the driver's interpreter) keeps the parent's pages out of that figure, since
// Linux counts the pre-exec image in the child's peak.  STATUS is the exit
// status, or 128 + the signal that ended the command.  CPU_NS is the child's
// user plus system time: unlike the wall time, it hardly grows when other
// processes compete for the processors.
//
// HUGE_KIB is the most memory the command held on transparent huge pages
// (AnonHugePages in /proc/PID/smaps_rollup), or -1 when that cannot be read.
// A program releases its tables before it exits, so the figure is read each
// time the command is about to give memory back (munmap, brk) and at its
// exit: the command runs under ptrace with a seccomp filter that stops it at
// those system calls only.  The time spent reading is left out of WALL_NS.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// AnonHugePages of the process in KiB, or -1.
long long huge_kib(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    const std::string key = "AnonHugePages:";
    for (std::string line; std::getline(rollup, line);) {
        if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size()));
    }
    return -1;
}

// In the child, before exec: stop at munmap and brk for the tracer.  False
// when the filter cannot be installed (the command then runs untraced).
bool trap_memory_release() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_munmap, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_brk, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: measure DIR PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    const long long start = now_ns();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(argv[1]) != 0) _exit(127);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Filtered only once the tracer has set its options (else a trapped
        // call would fail); a second stop tells it the filter is missing.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0) {
            raise(SIGSTOP);
            if (!trap_memory_release()) raise(SIGSTOP);
        }
        execv(argv[2], argv + 2);
        _exit(127);
    }
    long long huge = -1;
    long long reading = 0;
    bool traced = false, blind = false;
    int status = 0;
    rusage usage{};
    for (;;) {
        if (wait4(child, &status, 0, &usage) < 0) {
            if (errno == EINTR) continue;
            std::perror("wait4");
            return 2;
        }
        if (!WIFSTOPPED(status)) break;
        const int event = status >> 16;
        int deliver = 0;
        if (event == PTRACE_EVENT_SECCOMP || event == PTRACE_EVENT_EXIT) {
            const long long before = now_ns();
            const long long kib = huge_kib(child);
            if (kib > huge) huge = kib;
            reading += now_ns() - before;
        } else if (!traced && WSTOPSIG(status) == SIGSTOP) {
            // The child's own stop before exec.
            ptrace(PTRACE_SETOPTIONS, child, nullptr,
                   PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
            traced = true;
        } else if (WSTOPSIG(status) == SIGSTOP && event == 0 && huge < 0) {
            blind = true;  // Only the exit would be seen, after the tables are freed.
        } else if (WSTOPSIG(status) != SIGTRAP) {
            deliver = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    const long long wall = now_ns() - start - reading;
    if (blind) huge = -1;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const long long cpu = (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) *
                              1000000000LL +
                          (static_cast<long long>(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) *
                              1000LL;
    std::printf("%lld %ld %d %lld %lld\n", wall, usage.ru_maxrss, code, cpu, huge);
    return 0;
}
