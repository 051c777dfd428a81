// launch_init: the sandbox's pid 1, which bubblewrap starts (--as-pid-1) in
// place of its own init.
//
//   launch_init PROGRAM [ARG...]
//
// It makes itself not dumpable first: the program runs as the same user,
// and a dumpable init would let it read the init's memory and environment
// and write its memory through /proc/1.  Then it forks the program (whose
// exec makes it dumpable again, for its own processes), reaps every
// process that comes back to it, and ends once none is left, with the
// program's exit status (128 + the signal that ended it).  As pid 1 it
// takes no signal it has no handler for: the run cannot end it early.  The
// launcher outside takes the program's status from the kernel itself.
#if defined(__linux__)

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: launch_init PROGRAM [ARG...]\n", stderr);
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
        execv(argv[1], argv + 1);
        std::fprintf(stderr, "launch_init: cannot run %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }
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
