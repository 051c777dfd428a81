// The seccomp filters of the command.
//
// Two filters, each checking the architecture first:
//
// The trace filter, on the command and everything it starts (the wrapper
// too): it stops for the tracer the calls launch watches (mmap and mremap,
// to see an allocation fail; munmap and brk, to read the huge pages before
// memory goes back).  Any other call, and any call of a foreign ABI, passes
// without a stop.
//
// The refusal filter, on the judged program alone: it refuses what crosses
// runs or reaches the kernel's state that runs share (isolate's list and
// more, in refusals() below):
//   keys            keyctl, add_key, request_key (the user's keyrings and
//                   key quota are the kernel's, not a namespace's)
//   sockets         socket and socketpair of any family but AF_UNIX
//                   (AF_VSOCK is not namespaced; the rest reach nothing a
//                   solution uses, in a network namespace of its own)
//   locks, leases   flock; fcntl F_GETLK, F_SETLK, F_SETLKW, F_OFD_GETLK,
//                   F_OFD_SETLK, F_OFD_SETLKW, F_SETLEASE, F_NOTIFY: an
//                   inode every run sees read-only (/usr/bin/true) carries
//                   them from one run to another
//   watches         inotify_init, inotify_init1, fanotify_init: events on
//                   the same shared inodes
//   io_uring        io_uring_setup, io_uring_enter, io_uring_register (its
//                   IORING_OP_SOCKET makes sockets past the socket rule)
//   the kernel's    bpf, perf_event_open, userfaultfd, syslog (the kernel's
//                   log: one run's faults are written there for another)
//   other tasks     ptrace, process_vm_readv, process_vm_writev
//   filters         seccomp, prctl(PR_SET_SECCOMP): a filter of the
//                   program's own whose action outranks the tracer's
//                   (SECCOMP_RET_USER_NOTIF) or shares it with other data
//                   (SECCOMP_RET_TRACE) would let a refused call run
//   untraced        clone with CLONE_UNTRACED, whose child no tracer
//                   follows; and clone3, whose flags lie in memory the
//                   filter cannot read, fails with ENOSYS, not EPERM, so
//                   that the C library falls back to clone
//   foreign ABIs    every call of another architecture (i386 through
//                   int 0x80, or a 32-bit program) and every x32 call
//                   (__X32_SYSCALL_BIT), none of which the rules above see
// An argument is compared as the kernel reads it: fcntl's command and
// socket's family are 32-bit, so only the low half of the register counts
// (a high bit set does not slip a lock past the rule).
//
// A refused call fails with EPERM.  Where the supervisor can make a call
// fail on its own (x86-64), the filter stops it for the tracer, which fails
// it and learns its name (refuse()); elsewhere the filter fails it at once,
// unnamed.  Calls that pass never stop.
//
// Both are installed only once the tracer has set its options (start.cpp),
// since a trapped call with no tracer fails, and the refusal filter last,
// since it refuses any filter after it: by the child when nothing wraps the
// program, else by the sandbox's init right before it execs the program
// (launch_init --trace-fd N --filter-fd M).
#include "launch.h"

#if defined(__linux__)

#include <cerrno>
#include <csignal>
#include <cstddef>

#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#if defined(__x86_64__)
#include <sys/user.h>
#endif
#include <fcntl.h>
#include <signal.h>

namespace launch {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t native_arch = AUDIT_ARCH_X86_64;
constexpr bool has_x32 = true;
#elif defined(__aarch64__)
constexpr std::uint32_t native_arch = AUDIT_ARCH_AARCH64;
constexpr bool has_x32 = false;
#else
constexpr std::uint32_t native_arch = 0;  // none known: no refusal filter
constexpr bool has_x32 = false;
#endif
constexpr std::uint32_t x32_bit = 0x40000000U;
#if defined(SYS_clone3)
constexpr long clone3_call = SYS_clone3;
#else
constexpr long clone3_call = 435;  // the same on every architecture, since Linux 5.3
#endif

// The return data of refused calls: refused_base + the rule's index, or
// one of the two ABI codes.
constexpr std::uint16_t refused_base = 0x100;
constexpr std::uint16_t refused_foreign = 0xfffe;
constexpr std::uint16_t refused_x32 = 0xffff;

enum class when { always, equal, other, any_bit };

// A call refused always, when an argument's low 32 bits equal `value`, when
// they are other than `value`, or when they have any of `value`'s bits.
struct rule {
    long nr;
    const char* name;
    when kind;
    unsigned arg;
    std::uint32_t value;
};

// The refusals, in the order the filter checks them.
const std::vector<rule>& refusals() {
    static const std::vector<rule> list = [] {
        std::vector<rule> r;
        const auto always = [&r](long nr, const char* name) {
            r.push_back({nr, name, when::always, 0, 0});
        };
        always(SYS_keyctl, "keyctl");
        always(SYS_add_key, "add_key");
        always(SYS_request_key, "request_key");
#if defined(SYS_socket)
        r.push_back({SYS_socket, "socket", when::other, 0, AF_UNIX});
        r.push_back({SYS_socketpair, "socketpair", when::other, 0, AF_UNIX});
#endif
        always(SYS_flock, "flock");
        const std::pair<int, const char*> commands[] = {
            {F_GETLK, "fcntl(F_GETLK)"},           {F_SETLK, "fcntl(F_SETLK)"},
            {F_SETLKW, "fcntl(F_SETLKW)"},         {F_OFD_GETLK, "fcntl(F_OFD_GETLK)"},
            {F_OFD_SETLK, "fcntl(F_OFD_SETLK)"},   {F_OFD_SETLKW, "fcntl(F_OFD_SETLKW)"},
            {F_SETLEASE, "fcntl(F_SETLEASE)"},     {F_NOTIFY, "fcntl(F_NOTIFY)"}};
        for (const auto& [command, name] : commands)
            r.push_back({SYS_fcntl, name, when::equal, 1, static_cast<std::uint32_t>(command)});
#if defined(SYS_inotify_init)
        always(SYS_inotify_init, "inotify_init");
#endif
        always(SYS_inotify_init1, "inotify_init1");
        always(SYS_fanotify_init, "fanotify_init");
        always(SYS_io_uring_setup, "io_uring_setup");
        always(SYS_io_uring_enter, "io_uring_enter");
        always(SYS_io_uring_register, "io_uring_register");
        always(SYS_bpf, "bpf");
        always(SYS_perf_event_open, "perf_event_open");
        always(SYS_userfaultfd, "userfaultfd");
        always(SYS_syslog, "syslog");
        always(SYS_ptrace, "ptrace");
        always(SYS_process_vm_readv, "process_vm_readv");
        always(SYS_process_vm_writev, "process_vm_writev");
        always(SYS_seccomp, "seccomp");
        r.push_back({SYS_prctl, "prctl(PR_SET_SECCOMP)", when::equal, 0, PR_SET_SECCOMP});
        r.push_back({SYS_clone, "clone(CLONE_UNTRACED)", when::any_bit, 0, CLONE_UNTRACED});
        return r;
    }();
    return list;
}

sock_filter statement(std::uint16_t code, std::uint32_t k) {
    return BPF_STMT(code, k);
}

sock_filter jump_if(std::uint32_t k, std::uint8_t if_true, std::uint8_t if_false) {
    return BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, if_true, if_false);
}

sock_filter jump_if_any_bit(std::uint32_t k, std::uint8_t if_true, std::uint8_t if_false) {
    return BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, k, if_true, if_false);
}

sock_filter load(std::size_t offset) {
    return statement(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset));
}

// The low 32 bits of argument `i`: the kernel reads an int or unsigned int
// argument from them alone.
std::size_t low_half(unsigned i) {
    const std::size_t at = offsetof(seccomp_data, args) + 8 * static_cast<std::size_t>(i);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return at + 4;
#else
    return at;
#endif
}

sock_filter give_back(std::uint32_t action) { return statement(BPF_RET | BPF_K, action); }

// A socket family's name, as <sys/socket.h> has it, for the few a
// program might try; else its number.
std::string family(unsigned long long value) {
    const auto low = static_cast<std::uint32_t>(value);
    switch (low) {
    case AF_INET: return "AF_INET";
    case AF_INET6: return "AF_INET6";
    case AF_NETLINK: return "AF_NETLINK";
    case AF_PACKET: return "AF_PACKET";
    case AF_VSOCK: return "AF_VSOCK";
    case AF_ALG: return "AF_ALG";
    case AF_TIPC: return "AF_TIPC";
    case AF_BLUETOOTH: return "AF_BLUETOOTH";
    default: return std::to_string(low);
    }
}

#if defined(__x86_64__)
// Makes the call stopped at fail with EPERM: system call -1 is none, and
// the kernel then returns what the tracer left in rax.
bool fail_call(pid_t tid) {
    user_regs_struct regs{};
    if (ptrace(PTRACE_GETREGS, tid, nullptr, &regs) != 0) return false;
    regs.orig_rax = ~0ULL;
    regs.rax = static_cast<unsigned long long>(-static_cast<long long>(EPERM));
    return ptrace(PTRACE_SETREGS, tid, nullptr, &regs) == 0;
}
#else
bool fail_call(pid_t) { return false; }
#endif

}  // namespace

bool can_refuse() { return native_arch != 0; }

bool can_name() {
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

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
    if (native_arch != 0) {
        // A foreign ABI's numbers are other calls (i386's 9 is link): they
        // pass here, and the refusal filter refuses them.
        filter.push_back(load(offsetof(seccomp_data, arch)));
        filter.push_back(jump_if(native_arch, 1, 0));
        filter.push_back(give_back(SECCOMP_RET_ALLOW));
    }
    filter.push_back(load(offsetof(seccomp_data, nr)));
    for (const auto& [nr, what] : traps) {
        filter.push_back(jump_if(static_cast<std::uint32_t>(nr), 0, 1));
        filter.push_back(give_back(SECCOMP_RET_TRACE | what));
    }
    filter.push_back(give_back(SECCOMP_RET_ALLOW));
    return filter;
}

std::vector<sock_filter> refusal_filter() {
    const bool named = can_name();
    const auto refused = [named](std::uint16_t code) {
        return give_back(named ? SECCOMP_RET_TRACE | code
                               : SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(EPERM));
    };
    std::vector<sock_filter> filter;
    filter.push_back(load(offsetof(seccomp_data, arch)));
    filter.push_back(jump_if(native_arch, 1, 0));
    filter.push_back(refused(refused_foreign));
    filter.push_back(load(offsetof(seccomp_data, nr)));
    if (has_x32) {
        // Every number from the x32 bit up is an x32 call, but -1, which
        // is no call at all (a tracer's way to skip one).
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, x32_bit, 0, 2));
        filter.push_back(jump_if(~0U, 1, 0));
        filter.push_back(refused(refused_x32));
    }
    filter.push_back(jump_if(static_cast<std::uint32_t>(clone3_call), 0, 1));
    filter.push_back(give_back(SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(ENOSYS)));
    const std::vector<rule>& rules = refusals();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const rule& r = rules[i];
        const auto code = static_cast<std::uint16_t>(refused_base + i);
        if (r.kind == when::always) {
            filter.push_back(jump_if(static_cast<std::uint32_t>(r.nr), 0, 1));
            filter.push_back(refused(code));
            continue;
        }
        // Not this call: on past the number's reload, which the argument's
        // load needs.
        filter.push_back(jump_if(static_cast<std::uint32_t>(r.nr), 0, 4));
        filter.push_back(load(low_half(r.arg)));
        filter.push_back(r.kind == when::equal ? jump_if(r.value, 0, 1)
                         : r.kind == when::other
                             ? jump_if(r.value, 1, 0)
                             : jump_if_any_bit(r.value, 0, 1));
        filter.push_back(refused(code));
        filter.push_back(load(offsetof(seccomp_data, nr)));
    }
    filter.push_back(give_back(SECCOMP_RET_ALLOW));
    return filter;
}

bool is_refusal(unsigned long data) { return data >= refused_base && data <= 0xffff; }

std::string refuse(pid_t tid, unsigned long data) {
    __ptrace_syscall_info info{};
    const bool seen =
        ptrace(PTRACE_GET_SYSCALL_INFO, tid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
        info.op == PTRACE_SYSCALL_INFO_SECCOMP;
    std::string name;
    if (data == refused_foreign) {
        name = !seen ? "foreign" : info.arch == AUDIT_ARCH_I386 ? "i386:" : "foreign:";
        if (seen) name += std::to_string(info.seccomp.nr);
    } else if (data == refused_x32) {
        name = seen ? "x32:" + std::to_string(info.seccomp.nr & ~static_cast<unsigned long long>(x32_bit))
                    : "x32";
    } else if (data - refused_base < refusals().size()) {
        const rule& r = refusals()[data - refused_base];
        name = r.name;
        if (r.kind == when::other && seen) name += "(" + family(info.seccomp.args[r.arg]) + ")";
    } else {
        name = "unknown";
    }
    // The call must not run: a task whose registers cannot be changed ends.
    if (!fail_call(tid)) kill(tid, SIGKILL);
    return name;
}

}  // namespace launch

#endif  // __linux__
