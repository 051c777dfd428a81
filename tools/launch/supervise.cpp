// The supervision loop.  The launcher forks the command (start.cpp) and
// waits for its news: ends and traced stops, reaped as they come, a batch
// at a time, and every 10 ms a sample of the run's CPU time and memory
// (the group's figures; only without a group a walk through /proc),
// against which the CPU and wall-clock limits stop the whole run.  An
// allocation stops the program at its return only when it could fail at a
// limit (may_fail).  A
// wrapped command's program is the process that execs after the wrapper
// (and its init): the clock restarts there, and its end, that of its whole
// thread group as waitpid reports it, is the run's.  When the command's
// own process has ended, whatever of the run is left is killed and reaped,
// the figures are read, the box is collected and the report printed; the
// group and the box are removed on every way out.
//
// The run's processes: every process whose chain of parents leads to the
// launcher, which is child subreaper, so orphans come back to it; under a
// control group, every process in the group.
#include "launch.h"

#if defined(__linux__)

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launch {
namespace {

// The bytes of the command's stderr kept: a failure's last words.
constexpr std::size_t stderr_keep = 64 * 1024;
// The different refused calls the report names.
constexpr std::size_t refused_named = 4;

// Whether a process of `size_kib` (-1: unknown) growing by `growth` bytes,
// in pages, passes the address-space limit `limit` (0: none).
bool past_limit(long long size_kib, unsigned long long growth, unsigned long long limit) {
    const unsigned long long page = 4096;
    return limit != 0 && size_kib >= 0 &&
           static_cast<unsigned long long>(size_kib) * 1024 + (growth + page - 1) / page * page >
               limit;
}

}  // namespace

// Reads what the pipe holds; true at its end (every writer gone).
bool stderr_tail::take(int fd) {
    std::vector<char> block(1 << 16);
    for (;;) {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got == 0) return true;
        if (got < 0) return errno != EAGAIN && errno != EINTR;
        total_ += static_cast<long long>(got);
        kept_.append(block.data(), static_cast<std::size_t>(got));
        if (kept_.size() > 2 * stderr_keep) kept_.erase(0, kept_.size() - stderr_keep);
    }
}

std::string stderr_tail::last_line() const {
    std::size_t end = kept_.size();
    while (end > 0 && (kept_[end - 1] == '\n' || kept_[end - 1] == '\r')) --end;
    const std::size_t newline = kept_.rfind('\n', end == 0 ? 0 : end - 1);
    std::size_t from = newline == std::string::npos || end == 0 ? 0 : newline + 1;
    if (end - from > 200) from = end - 200;
    std::string line = kept_.substr(from, end - from);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return line;
}

void stderr_tail::save(const std::string& path) const {
    const std::size_t from = kept_.size() > stderr_keep ? kept_.size() - stderr_keep : 0;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    for (std::size_t at = from; at < kept_.size();) {
        const ssize_t put = write(fd, kept_.data() + at, kept_.size() - at);
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
    }
    close(fd);
}

int run::go() {
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old);
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    tick_ns_ = 1000000000LL / sysconf(_SC_CLK_TCK);
    page_kib_ = sysconf(_SC_PAGESIZE) / 1024;
    struct sysinfo machine {};
    if (sysinfo(&machine) == 0)
        grantable_ = (static_cast<unsigned long long>(machine.totalram) +
                      static_cast<unsigned long long>(machine.totalswap)) * machine.mem_unit;
    // As runguard does: a run the OOM killer would spare is refused.
    const std::string adj = read_text("/proc/self/oom_score_adj");
    if (!adj.empty() && std::strtol(adj.c_str(), nullptr, 10) < 0) {
        std::fprintf(stderr, "launch: oom_score_adj is %ld: a negative value would keep the run "
                             "from the OOM killer; set it to 0 or more\n",
                     std::strtol(adj.c_str(), nullptr, 10));
        return 2;
    }
    if (!claim_box_id(s_)) return 2;
    if (!group_.make(s_)) {
        std::fprintf(stderr, "launch: no control group: %s\n", group_.why().c_str());
        cleanup();
        return 2;
    }
    if (!box_.make(s_)) {
        cleanup();
        return 2;
    }
    int pipe_fds[2] = {-1, -1};
    if (!s_.err.empty() && pipe2(pipe_fds, O_CLOEXEC) != 0) {
        std::perror("launch: pipe");
        cleanup();
        return 2;
    }
    std::vector<sock_filter> filter = make_filter(s_), refusals;
    if (s_.filter) refusals = refusal_filter();
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    const sock_fprog refusal{static_cast<unsigned short>(refusals.size()), refusals.data()};
    start_ = now_ns();
    main_ = fork();
    if (main_ < 0) {
        std::perror("launch: fork");
        cleanup();
        return 2;
    }
    if (main_ == 0) child(s_, group_, pipe_fds[1], old, program, refusal);
    if (pipe_fds[1] >= 0) close(pipe_fds[1]);
    err_ = pipe_fds[0];
    if (err_ >= 0) {
        fcntl(err_, F_SETFL, O_NONBLOCK);
        chld_fd_ = signalfd(-1, &chld, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    long long next_sample = start_;
    while (!main_done_) {
        reap();
        if (main_done_) break;
        const long long now = now_ns();
        if (now >= next_sample) {
            sample(now);
            next_sample = now + 10000000LL;
        }
        if (main_done_) break;
        pause_until(next_sample);
    }
    if (!s_.wrapped) {
        // What is left of the run ends with the command.
        for (const auto& entry : descendants()) left_ += entry.second.zombie ? 0 : 1;
    }
    finish(chld);
    if (err_ >= 0) {
        tail_.take(err_);
        close(err_);
        tail_.save(s_.err);
    }
    if (never_started()) {
        // No verdict is the program's.
        const bool stopped = std::strcmp(stopped_, "none") != 0;
        const std::string why = stopped ? std::string("stopped at the ") + stopped_ +
                                              " limit before the program's exec"
                                        : tail_.last_line();
        std::fprintf(stderr, "launch: the program never started: %s\n",
                     why.empty() ? "no message" : why.c_str());
        cleanup();
        return 2;
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    outcome o;
    o.status = main_status_;
    long long cpu = timeval_ns(usage.ru_utime) + timeval_ns(usage.ru_stime);
    if (!group_.none()) cpu = std::max(cpu, group_.cpu_ns());
    o.cpu_ns = std::max(0LL, cpu - cpu_base_);
    o.wall_ns = wall_;
    o.maxrss_kib = usage.ru_maxrss;
    o.run_rss_kib = run_rss_kib_;
    o.stopped = stopped_;
    o.enomem = enomem_;
    o.enomem_beyond = enomem_beyond_;
    o.left = left_;
    if (!group_.none()) {
        o.group_version = group_.version();
        o.group_peak_kib = group_.peak(group_sampled_) / 1024;
        o.group_limit_hit = group_.limit_hit();
        o.pids_hit = group_.pids_hit();
    }
    if (!s_.collect_name.empty())
        o.output = box_.collect(s_.collect_name, s_.collect_dest, s_.output_limit);
    if (!group_.none()) {
        // The part of the group's peak that is the answer's pages: at most
        // what the collected file holds, and no more than the peak passes
        // the group's memory less the box's, sampled.  Whatever else the
        // box holds stays in the figure.
        const long long above = o.group_peak_kib - net_sampled_ / 1024;
        o.box_kib = std::max(0LL, std::min(box_.output_kib(), above));
    }
    o.box = box_.kind();
    cleanup();
    o.huge_kib = blind_ ? -1 : huge_;
    o.stderr_bytes = tail_.total();
    o.refused = refused_;
    for (const std::string& name : refused_names_)
        o.refused_calls = (o.refused_calls == "-" ? "" : o.refused_calls + ",") + name;
    print_report(o);
    if (!group_.none() || s_.group_memory == 0) return 0;
    // Said once per run, on the launcher's own stderr.
    std::fprintf(stderr, "launch: no control group: %s\n", group_.why().c_str());
    return 0;
}

// Whether the run ended before the program's exec through the setup's
// failure (the group, the folder, the user, the sandbox, a filter), or was
// stopped before it: every step of the setup that fails exits 127
// (start.cpp, launch_init), and a wrapper that fails execs nothing at all.
// A program that dies in its own exec (an image larger than the
// address-space limit: SIGSEGV after the point of no return, with no exec
// event) did start, and its end is judged.
bool run::never_started() const {
    if (!s_.traced() || (s_.wrapped ? program_ != 0 : command_execed_)) return false;
    const bool setup_failed = WIFEXITED(main_status_) && WEXITSTATUS(main_status_) == 127;
    return std::strcmp(stopped_, "none") != 0 || setup_failed || (s_.wrapped && execs_ == 0);
}

// After a failure of the launcher itself: ends the run and removes what
// it set up.
void run::abandon() {
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    if (main_ > 0) finish(chld);
    cleanup();
}

void run::cleanup() {
    group_.remove();
    box_.remove();
}

// Waits for a child's news or stderr bytes, at most until `deadline`.  The
// wait is rounded up to poll's whole milliseconds: rounded down, the last
// millisecond before each sample would be a busy loop of empty polls.
void run::pause_until(long long deadline) {
    const long long wait_ns = std::max(0LL, deadline - now_ns());
    if (err_ >= 0) {
        const long long wait_ms = (wait_ns + 999999LL) / 1000000LL;
        // SIGCHLD (a traced stop, an end) through a descriptor, so that
        // news of a child wakes the wait as the pipe's bytes do.
        pollfd p[2] = {{err_, POLLIN, 0}, {chld_fd_, POLLIN, 0}};
        if (poll(p, chld_fd_ >= 0 ? 2 : 1, static_cast<int>(wait_ms)) <= 0) return;
        if (chld_fd_ >= 0 && (p[1].revents & POLLIN) != 0) {
            signalfd_siginfo info[16];
            while (read(chld_fd_, info, sizeof info) > 0) {
            }
        }
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && tail_.take(err_)) {
            close(err_);
            tail_.save(s_.err);
            err_ = -2;  // at its end, saved already
        }
        return;
    }
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    timespec pause{static_cast<time_t>(wait_ns / 1000000000LL),
                   static_cast<long>(wait_ns % 1000000000LL)};
    sigtimedwait(&chld, nullptr, &pause);
}

// Kills every process of the run but this one.
void run::kill_all() {
    if (!group_.none()) group_.kill_all();
    for (const auto& entry : descendants()) kill(entry.first, SIGKILL);
}

void run::stop(const char* why) {
    if (std::strcmp(stopped_, "none") == 0) stopped_ = why;
    kill_all();
}

// Kills and reaps what is left, until this process has no child.
void run::finish(const sigset_t& chld) {
    while (reap()) {
        kill_all();
        if (err_ >= 0) tail_.take(err_);
        timespec pause{0, 10000000L};
        sigtimedwait(&chld, nullptr, &pause);
    }
    if (err_ == -2) err_ = -1;
}

// Reaps and restarts the tasks that have something to report; false
// once this process has no child left.  At most a batch of them each
// time: threads that trap a call again as soon as they are restarted
// would otherwise keep this loop, and the limits' sampling, waiting.
bool run::reap() {
    for (int handled = 0; handled < 256; ++handled) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, __WALL | WNOHANG);
        if (pid < 0) return errno != ECHILD;
        if (pid == 0) return true;
        if (WIFSTOPPED(status)) {
            stopped(pid, status);
            continue;
        }
        seen_.erase(pid);
        pending_.erase(pid);
        // The program's end is its whole thread group's: the kernel reports
        // a leader whose threads live on (after pthread_exit) only once the
        // last one has ended, with the group's status (an exit_group by any
        // thread), and a thread's exec takes the leader's pid.
        if (pid == program_ && program_ != 0 && !program_done_) program_ends(pid, status);
        if (pid == main_ && !main_done_) {
            main_done_ = true;
            if (!s_.wrapped || !program_done_) main_status_ = status;
            if (!program_done_) wall_ = now_ns() - start_ - reading_;
        }
    }
    return true;
}

// The wrapped program has ended with `status`: the processes of the run
// beside it and its wrappers (its ancestors) are left over.
void run::program_ends(pid_t pid, int status) {
    program_done_ = true;
    main_status_ = status;
    wall_ = now_ns() - start_ - reading_;
    for (const auto& [other, stat] : descendants())
        left_ += other != pid && wrappers_.count(other) == 0 && !stat.zombie ? 1 : 0;
    // What is left of the run ends with the program.
    kill_all();
}

// A traced task has stopped: note what it shows and let it go on.
void run::stopped(pid_t pid, int status) {
    const int event = status >> 16;
    const int sig = WSTOPSIG(status);
    long deliver = 0;
    void* const no_data = nullptr;
    if (event == PTRACE_EVENT_SECCOMP) {
        unsigned long what = 0;
        ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &what);
        if (is_refusal(what)) {
            note_refused(refuse(pid, what));
            ptrace(PTRACE_CONT, pid, nullptr, no_data);
            return;
        }
        if (what == allocation_call) {
            // The growth asked for, then on to the call's return, to see
            // whether it failed.  The wrapper's own allocations, before the
            // program's exec, are not the program's: they go on untraced, a
            // stop fewer each.
            if (s_.wrapped && program_ == 0) {
                ptrace(PTRACE_CONT, pid, nullptr, no_data);
                return;
            }
            __ptrace_syscall_info info{};
            void* const size = reinterpret_cast<void*>(sizeof info);
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, size, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_SECCOMP) {
                const auto& a = info.seccomp.args;
                // An inaccessible reservation (PROT_NONE: malloc's arenas
                // under an address-space limit, say) is no memory used:
                // its failure is the caller's to handle.
                if (info.seccomp.nr == SYS_mmap && a[2] == PROT_NONE) {
                    ptrace(PTRACE_CONT, pid, nullptr, no_data);
                    return;
                }
                const unsigned long long growth = info.seccomp.nr != SYS_mremap ? a[1]
                                                  : a[2] > a[1] ? a[2] - a[1]
                                                                : 0;
                // A call that cannot fail at a limit goes on without a
                // stop at its return.
                if (!may_fail(pid, growth)) {
                    ptrace(PTRACE_CONT, pid, nullptr, no_data);
                    return;
                }
                pending_[pid] = growth;
            }
            ptrace(PTRACE_SYSCALL, pid, nullptr, no_data);
            return;
        }
        read_huge(pid);
    } else if (event == PTRACE_EVENT_EXIT) {
        read_huge(pid);
    } else if (event == PTRACE_EVENT_EXEC) {
        if (pid == main_) command_execed_ = true;
        // The wrapper's first exec is its own; the next one by another
        // process (after the init's, under --init) starts the program: its
        // time and the clock start there, and the sandbox's setup before is
        // not the program's.
        if (s_.wrapped && program_ == 0 && pid != main_ && ++execs_ > (s_.init ? 1 : 0)) {
            program_ = pid;
            // Its ancestors, the wrappers, are not left over at its end.
            const std::map<pid_t, process_stat> processes = descendants();
            for (pid_t up = pid; processes.count(up) != 0; up = processes.at(up).parent)
                wrappers_.insert(processes.at(up).parent);
            cpu_base_ = cpu_so_far();
            start_ = now_ns();
        }
    } else if (event != 0) {
        // fork, vfork, clone: the new task is traced as well.
    } else if (sig == (SIGTRAP | 0x80)) {
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
            info.op == PTRACE_SYSCALL_INFO_EXIT && info.exit.is_error != 0 &&
            info.exit.rval == -ENOMEM) {
            // A refusal at a limit: the call would have taken the process's
            // address space past RLIMIT_AS.  Any other ENOMEM (an mremap
            // that cannot grow in place, no room for another mapping) is
            // not the memory limit's doing, and the run's own exit stands.
            const auto asked = pending_.find(pid);
            const unsigned long long growth = asked == pending_.end() ? 0 : asked->second;
            if (grantable_ != 0 && growth > grantable_)
                ++enomem_beyond_;
            else if (past_limit(status_kib(pid, "VmSize:"), growth, s_.memory_limit))
                ++enomem_;
        }
        pending_.erase(pid);
    } else if (sig == SIGSTOP && pid == main_ && !options_set_) {
        // The command's own stop before exec.  A task's exit stops only to
        // have its huge pages read: the end itself is waitpid's.
        ptrace(PTRACE_SETOPTIONS, pid, nullptr,
               PTRACE_O_TRACESECCOMP | (s_.huge_pages ? PTRACE_O_TRACEEXIT : 0) |
                   PTRACE_O_EXITKILL | PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEFORK |
                   PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC);
        options_set_ = true;
        seen_.insert(pid);
    } else if (sig == SIGSTOP && pid == main_ && !blind_checked_) {
        blind_ = true;  // The filter is missing: nothing is trapped.
    } else if (sig == SIGSTOP && seen_.count(pid) == 0) {
        seen_.insert(pid);  // A new task's first stop.
    } else {
        deliver = sig;
    }
    if (pid == main_ && options_set_ && sig != SIGSTOP) blind_checked_ = true;
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(deliver));
}

// Whether an allocation of `growth` bytes by task `pid` could fail at a
// limit: beyond what the machine grants, or past the address-space limit.
// The size of a task whose thread group is one alone cannot change between
// the call and its return; only a process that shares its memory without
// being one of its threads (clone(CLONE_VM) alone) could change it, and
// such a caller's ENOMEM at the limit may then go uncounted: the run's own
// exit stands.
bool run::may_fail(pid_t pid, unsigned long long growth) const {
    if (grantable_ != 0 && growth > grantable_) return true;
    if (s_.memory_limit == 0) return false;
    const std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
    return status_value(status, "Threads:") != 1 ||
           past_limit(status_value(status, "VmSize:"), growth, s_.memory_limit);
}

void run::note_refused(const std::string& name) {
    ++refused_;
    if (refused_names_.size() < refused_named &&
        std::find(refused_names_.begin(), refused_names_.end(), name) == refused_names_.end())
        refused_names_.push_back(name);
}

void run::read_huge(pid_t pid) {
    if (!s_.huge_pages) return;
    const long long before = now_ns();
    const long long kib = huge_kib(pid);
    if (kib > huge_) huge_ = kib;
    reading_ += now_ns() - before;
}

// The CPU time of the run so far: the group's usage, which counts every
// process of the run however reaped, with no walk through /proc; without a
// group (or its figure), the live processes' and the reaped ones', and the
// resident pages of the live ones.
long long run::cpu_so_far(long long* pages) const {
    if (!group_.none()) {
        const long long used = group_.cpu_ns();
        if (used >= 0) return used;
    }
    long long ticks = 0;
    for (const auto& entry : descendants()) {
        ticks += entry.second.ticks;
        if (pages != nullptr) *pages += entry.second.rss_pages;
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const long long cpu_ns =
        ticks * tick_ns_ + timeval_ns(usage.ru_utime) + timeval_ns(usage.ru_stime);
    return group_.none() ? cpu_ns : std::max(cpu_ns, group_.cpu_ns());
}

void run::sample(long long now) {
    long long pages = 0;
    const long long cpu_ns = cpu_so_far(&pages) - cpu_base_;
    if (!group_.none()) {
        const long long memory = group_.memory_now();
        group_sampled_ = std::max(group_sampled_, memory);
        net_sampled_ = std::max(net_sampled_, memory - box_.used_kib() * 1024);
    }
    const double cpu = static_cast<double>(cpu_ns) / 1e9;
    if (pages * page_kib_ > run_rss_kib_) run_rss_kib_ = pages * page_kib_;
    if (s_.cpu_limit > 0 && cpu > s_.cpu_limit) stop("cpu");
    else if (s_.wall_limit > 0 && static_cast<double>(now - start_) / 1e9 > s_.wall_limit)
        stop("wall");
}

}  // namespace launch

#endif  // __linux__
