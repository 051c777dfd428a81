// launch: runs one command under limits and measures the whole run, that is
// the command and every process and thread it starts, to the last one.
// tools/invoke runs each solver (inside its sandbox) and each checker
// through it, and bench/run times every program with it.
//
//   launch [OPTION...] -- PROGRAM [ARG...]
//     --dir DIR              working directory of the command
//     --stdin FILE, --stdout FILE, --stderr FILE    (default /dev/null)
//     --cpu-limit S          stop the run once its CPU time passes S seconds
//     --wall-limit S         stop the run after S seconds of wall-clock time
//     --memory-limit BYTES   address space of each process (RLIMIT_AS)
//     --output-limit BYTES   largest file a process may write (RLIMIT_FSIZE):
//                            past it a write fails, or SIGXFSZ ends the writer
//     --trace-memory         notice an allocation (mmap, mremap) that fails
//                            for want of memory
//     --huge-pages           read the memory held on transparent huge pages
//
// When the run is over it prints one line:
//   exit=E signal=S cpu_ns=C wall_ns=W maxrss_kib=M run_rss_kib=R
//   stopped=none|cpu|wall enomem=N left=L huge_kib=H
// E is the command's exit status (-1 when a signal S ended it; S is 0
// otherwise).  C is the user plus system time of every process of the run,
// from getrusage(RUSAGE_CHILDREN) once all of them are reaped.  W runs from
// just before the fork to the end of the command's own process.  M is the
// largest peak resident set of one process (ru_maxrss); R the largest sum of
// the resident sets of all the run's processes, sampled every 10 ms.
// "stopped" names the limit at which the launcher ended the run.  N counts
// the allocations seen to fail with ENOMEM (only under --trace-memory).  L
// counts the processes still there when the command's process ended: they
// are killed then, and their time counted.  H is the most memory on
// transparent huge pages in one process (AnonHugePages, read whenever a
// process is about to give memory back and at its exit), or -1.
//
// The run's processes: as PID 1 of a PID namespace (tools/invoke starts it so
// inside bubblewrap) every other process of the namespace; elsewhere the
// launcher is child subreaper, so orphans come back to it, and the run is
// every process whose chain of parents leads to it.  As PID 1 no process of
// the run can signal it.  Exit status 0 when the command ran, whatever its
// outcome; 2 for a bad command line or a failure of the launcher itself.
//
// Everything here is Linux process control (fork, rlimits, ptrace, seccomp,
// /proc), which the standard library does not offer: the whole program is
// guarded for Linux.
#if defined(__linux__)

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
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

// What a trapped system call is, in the filter's return data.
constexpr std::uint16_t allocation_call = 1;
constexpr std::uint16_t release_call = 2;

struct settings {
    std::string dir, in = "/dev/null", out = "/dev/null", err = "/dev/null";
    double cpu_limit = 0, wall_limit = 0;  // 0: none
    unsigned long long memory_limit = 0, output_limit = 0;
    bool trace_memory = false, huge_pages = false;
    std::vector<char*> command;
};

[[noreturn]] void usage(const std::string& message) {
    std::fprintf(stderr, "launch: %s\nusage: launch [OPTION...] -- PROGRAM [ARG...]\n",
                 message.c_str());
    std::exit(2);
}

double seconds(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value > 0)) usage(std::string("bad seconds: ") + text);
    return value;
}

unsigned long long bytes(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value == 0 || text[0] == '-')
        usage(std::string("bad byte count: ") + text);
    return value;
}

settings parse(int argc, char** argv) {
    settings s;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--trace-memory") {
            s.trace_memory = true;
            continue;
        }
        if (arg == "--huge-pages") {
            s.huge_pages = true;
            continue;
        }
        if (i + 1 >= argc) usage("option " + arg + " needs a value");
        const char* value = argv[++i];
        if (arg == "--dir") s.dir = value;
        else if (arg == "--stdin") s.in = value;
        else if (arg == "--stdout") s.out = value;
        else if (arg == "--stderr") s.err = value;
        else if (arg == "--cpu-limit") s.cpu_limit = seconds(value);
        else if (arg == "--wall-limit") s.wall_limit = seconds(value);
        else if (arg == "--memory-limit") s.memory_limit = bytes(value);
        else if (arg == "--output-limit") s.output_limit = bytes(value);
        else usage("unknown option " + arg);
    }
    if (i >= argc) usage("no command");
    for (; i < argc; ++i) s.command.push_back(argv[i]);
    s.command.push_back(nullptr);
    return s;
}

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long timeval_ns(const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + static_cast<long long>(t.tv_usec) * 1000LL;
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

// One process as /proc/PID/stat shows it.
struct process_stat {
    pid_t parent = 0;
    long long ticks = 0;  // user + system time of its threads and of its reaped children
    long long rss_pages = 0;
    bool zombie = false;  // ended, not yet reaped
};

bool read_stat(pid_t pid, process_stat& stat) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) return false;
    // The command name, in parentheses, may hold spaces and parentheses.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(text.substr(close + 1));
    std::vector<long long> values;
    std::string state;
    fields >> state;
    for (long long v; values.size() < 21 && fields >> v;) values.push_back(v);
    if (values.size() < 21) return false;
    // Fields 4 (ppid), 14-17 (utime, stime, cutime, cstime), 24 (rss).
    stat.zombie = state == "Z";
    stat.parent = static_cast<pid_t>(values[0]);
    stat.ticks = values[10] + values[11] + values[12] + values[13];
    stat.rss_pages = values[20];
    return true;
}

std::vector<pid_t> numbers_in(const std::string& folder) {
    std::vector<pid_t> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end == '\0' && pid > 0) found.push_back(static_cast<pid_t>(pid));
    }
    closedir(dir);
    return found;
}

// The processes of the run, this one left out.  As PID 1 of a namespace,
// every other process in it; elsewhere every descendant, found through the
// children lists of each thread (/proc/PID/task/TID/children).
std::map<pid_t, process_stat> run_processes() {
    std::map<pid_t, process_stat> run;
    process_stat stat;
    if (getpid() == 1) {
        for (const pid_t pid : numbers_in("/proc"))
            if (pid != 1 && read_stat(pid, stat)) run[pid] = stat;
        return run;
    }
    std::vector<pid_t> todo{getpid()};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
        for (const pid_t task : numbers_in(tasks)) {
            std::ifstream children(tasks + std::to_string(task) + "/children");
            for (pid_t child; children >> child;) {
                if (run.count(child) != 0 || !read_stat(child, stat)) continue;
                run[child] = stat;
                todo.push_back(child);
            }
        }
    }
    return run;
}

// The seccomp filter that stops the trapped calls for the tracer.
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

// In the child, before exec.
bool install_filter(const sock_fprog& program) {
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

void set_limit(int resource, unsigned long long value, unsigned long long hard) {
    rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(hard)};
    setrlimit(resource, &limit);
}

[[noreturn]] void child(const settings& s, const sigset_t& mask, const sock_fprog& filter) {
    // Nothing here allocates but the messages (to the command's stderr): from
    // the limits on, an allocation could fail.
    const int in = open(s.in.c_str(), O_RDONLY);
    const int out = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!s.dir.empty() && chdir(s.dir.c_str()) != 0) {
        std::perror(s.dir.c_str());
        _exit(127);
    }
    // Its own process group: a kill(0, ...) of the command stays in the run.
    setpgid(0, 0);
    // Should the launcher die (outside a PID namespace), the command dies too.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (s.memory_limit != 0) set_limit(RLIMIT_AS, s.memory_limit, s.memory_limit);
    if (s.output_limit != 0) set_limit(RLIMIT_FSIZE, s.output_limit, s.output_limit);
    // A per-process backstop, should the sampling ever fall behind: SIGXCPU
    // (then SIGKILL a second later).
    if (s.cpu_limit > 0) {
        const auto backstop = static_cast<unsigned long long>(s.cpu_limit) + 2;
        set_limit(RLIMIT_CPU, backstop, backstop + 1);
    }
    signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (s.trace_memory || s.huge_pages) {
        // Filtered only once the tracer has set its options (else a trapped
        // call would fail); a second stop tells it the filter is missing.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0) {
            raise(SIGSTOP);
            if (!install_filter(filter)) raise(SIGSTOP);
        }
    }
    execv(s.command[0], s.command.data());
    std::fprintf(stderr, "launch: cannot run %s: %s\n", s.command[0], std::strerror(errno));
    _exit(127);
}

class run {
public:
    explicit run(const settings& s) : s_(s) {}

    int go() {
        sigset_t chld, old;
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        sigprocmask(SIG_BLOCK, &chld, &old);
        if (getpid() != 1) prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        tick_ns_ = 1000000000LL / sysconf(_SC_CLK_TCK);
        page_kib_ = sysconf(_SC_PAGESIZE) / 1024;
        std::vector<sock_filter> filter = make_filter(s_);
        const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        start_ = now_ns();
        main_ = fork();
        if (main_ < 0) {
            std::perror("launch: fork");
            return 2;
        }
        if (main_ == 0) child(s_, old, program);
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
            const long long wait = next_sample - now_ns();
            timespec pause{0, wait > 0 ? wait : 0};
            sigtimedwait(&chld, nullptr, &pause);
        }
        // What is left of the run ends with the command.
        for (const auto& entry : run_processes()) left_ += entry.second.zombie ? 0 : 1;
        finish(chld);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const long long cpu = timeval_ns(usage.ru_utime) + timeval_ns(usage.ru_stime);
        if (blind_) huge_ = -1;
        const bool signalled = WIFSIGNALED(main_status_);
        std::printf("exit=%d signal=%d cpu_ns=%lld wall_ns=%lld maxrss_kib=%ld run_rss_kib=%lld "
                    "stopped=%s enomem=%d left=%d huge_kib=%lld\n",
                    signalled ? -1 : WEXITSTATUS(main_status_),
                    signalled ? WTERMSIG(main_status_) : 0, cpu, wall_, usage.ru_maxrss,
                    run_rss_kib_, stopped_, enomem_, left_, huge_);
        return 0;
    }

private:
    // Kills every process of the run but this one.
    void kill_all() {
        if (getpid() == 1) {
            kill(-1, SIGKILL);
            return;
        }
        for (const auto& entry : run_processes()) kill(entry.first, SIGKILL);
    }

    void stop(const char* why) {
        if (std::strcmp(stopped_, "none") == 0) stopped_ = why;
        kill_all();
    }

    // Kills and reaps what is left, until this process has no child.
    void finish(const sigset_t& chld) {
        while (reap()) {
            kill_all();
            timespec pause{0, 10000000L};
            sigtimedwait(&chld, nullptr, &pause);
        }
    }

    // Reaps and restarts the tasks that have something to report; false
    // once this process has no child left.
    bool reap() {
        for (;;) {
            int status = 0;
            const pid_t pid = waitpid(-1, &status, __WALL | WNOHANG);
            if (pid < 0) return errno != ECHILD;
            if (pid == 0) return true;
            if (WIFSTOPPED(status)) {
                stopped(pid, status);
                continue;
            }
            seen_.erase(pid);
            if (pid == main_ && !main_done_) {
                main_done_ = true;
                main_status_ = status;
                wall_ = now_ns() - start_ - reading_;
            }
        }
    }

    // A traced task has stopped: note what it shows and let it go on.
    void stopped(pid_t pid, int status) {
        const int event = status >> 16;
        const int sig = WSTOPSIG(status);
        long deliver = 0;
        void* const no_data = nullptr;
        if (event == PTRACE_EVENT_SECCOMP) {
            unsigned long what = 0;
            ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &what);
            if (what == allocation_call) {
                // On to the call's return, to see whether it failed.
                ptrace(PTRACE_SYSCALL, pid, nullptr, no_data);
                return;
            }
            read_huge(pid);
        } else if (event == PTRACE_EVENT_EXIT) {
            read_huge(pid);
        } else if (event != 0) {
            // fork, vfork, clone, exec: the new task is traced as well.
        } else if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_EXIT && info.exit.is_error != 0 &&
                info.exit.rval == -ENOMEM)
                ++enomem_;
        } else if (sig == SIGSTOP && pid == main_ && !options_set_) {
            // The command's own stop before exec.
            ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                   PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL |
                       PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                       PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC);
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

    void read_huge(pid_t pid) {
        if (!s_.huge_pages) return;
        const long long before = now_ns();
        const long long kib = huge_kib(pid);
        if (kib > huge_) huge_ = kib;
        reading_ += now_ns() - before;
    }

    void sample(long long now) {
        long long ticks = 0, pages = 0;
        for (const auto& entry : run_processes()) {
            ticks += entry.second.ticks;
            pages += entry.second.rss_pages;
        }
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const double cpu = static_cast<double>(ticks * tick_ns_ + timeval_ns(usage.ru_utime) +
                                               timeval_ns(usage.ru_stime)) / 1e9;
        if (pages * page_kib_ > run_rss_kib_) run_rss_kib_ = pages * page_kib_;
        if (s_.cpu_limit > 0 && cpu > s_.cpu_limit) stop("cpu");
        else if (s_.wall_limit > 0 && static_cast<double>(now - start_) / 1e9 > s_.wall_limit)
            stop("wall");
    }

    const settings& s_;
    pid_t main_ = 0;
    bool main_done_ = false, options_set_ = false;
    bool blind_ = false, blind_checked_ = false;
    int main_status_ = 0, enomem_ = 0, left_ = 0;
    long long start_ = 0, wall_ = 0, reading_ = 0, huge_ = -1;
    long long tick_ns_ = 10000000, page_kib_ = 4, run_rss_kib_ = 0;
    const char* stopped_ = "none";
    std::set<pid_t> seen_;
};

}  // namespace

int main(int argc, char** argv) {
    const settings s = parse(argc, argv);
    return run(s).go();
}

#else
#include <cstdio>

int main() {
    std::fputs("launch: needs Linux (process control through /proc, ptrace and seccomp)\n", stderr);
    return 2;
}
#endif
