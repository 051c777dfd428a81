// launch's entry point: the settings, one run, and on a failure of the
// launcher itself (an exception) nothing of the run left behind.  The
// program and its files are described in launch.h.
#include "launch.h"

#if defined(__linux__)

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    const launch::settings s = launch::parse(argc, argv);
    launch::run r(s);
    try {
        return r.go();
    } catch (const std::exception& e) {
        // No report, but nothing of the run left: its processes, its group
        // and its box go all the same.
        r.abandon();
        std::fprintf(stderr, "launch: %s\n", e.what());
        return 2;
    }
}

#else
#include <cstdio>

int main() {
    std::fputs("launch: needs Linux (process control through /proc, ptrace and seccomp)\n", stderr);
    return 2;
}
#endif
