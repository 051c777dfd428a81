// measure: runs one command once in a given directory and prints its wall
// time and peak resident memory, for the benchmark driver.
//
//   measure DIR PROGRAM [ARG...]   prints "WALL_NS MAXRSS_KIB STATUS CPU_NS"
//
// The command's standard input, output and error are /dev/null.  The wall time
// runs from just before the fork to the return of wait4; the peak memory is
// the child's ru_maxrss.  Forking from this small process (rather than from
// the driver's interpreter) keeps the parent's pages out of that figure, since
// Linux counts the pre-exec image in the child's peak.  STATUS is the exit
// status, or 128 + the signal that ended the command.  CPU_NS is the child's
// user plus system time: unlike the wall time, it hardly grows when other
// processes compete for the processors.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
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
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
    }
    const long long wall = now_ns() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const long long cpu = (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) *
                              1000000000LL +
                          (static_cast<long long>(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) *
                              1000LL;
    std::printf("%lld %ld %d %lld\n", wall, usage.ru_maxrss, code, cpu);
    return 0;
}
