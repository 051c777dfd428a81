// The seccomp filter the command is started under: it stops the trapped
// calls for the tracer (SECCOMP_RET_TRACE, with what the call is in the
// return data) and lets every other call through.  Traced: mmap and mremap
// under --trace-memory, whose failures for want of memory the supervision
// loop counts; munmap and brk under --huge-pages, before which it reads
// the huge pages a process holds.  The filter is installed by the child
// (start.cpp) only once the tracer has set its options, since a trapped
// call with no tracer fails.
#include "launch.h"

#if defined(__linux__)

#include <cstddef>

#include <linux/seccomp.h>
#include <sys/syscall.h>

namespace launch {

std::vector<sock_filter> make_filter(const settings& s) {
    std::vector<std::pair<long, std::uint16_t>> traps;
    if (s.trace_memory) {
        traps.push_back({SYS_mmap, allocation_call});
        traps.push_back({SYS_mremap, allocation_call});
    }
    if (s.huge_pages) {
        traps.push_back({SYS_munmap, release_call});
        traps.push_back({SYS_brk, release_call});
    }
    std::vector<sock_filter> filter;
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const auto& [nr, what] : traps) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE | what));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return filter;
}

}  // namespace launch

#endif  // __linux__
