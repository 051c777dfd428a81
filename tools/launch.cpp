// launch: runs one command under limits and measures the whole run, that is
// the command and every process and thread it starts, to the last one.  It is
// the supervisor: it stays outside any sandbox, as the caller's own user, and
// the command never holds a descriptor of its own.  tools/invoke runs each
// solver (in a bubblewrap sandbox started through it) and each checker
// through it, and bench/run times every program with it.
//
//   launch [OPTION...] -- PROGRAM [ARG...]
//     --dir DIR              working directory of the command
//     --stdin FILE, --stdout FILE    (default /dev/null)
//     --stderr FILE          the command's stderr, through a pipe: its last
//                            64 KiB are written to FILE at the end
//     --cpu-limit S          stop the run once its CPU time passes S seconds
//     --wall-limit S         stop the run after S seconds of wall-clock time
//     --memory-limit BYTES   address space of each process (RLIMIT_AS)
//     --output-limit BYTES   largest file a process may write (RLIMIT_FSIZE):
//                            past it a write fails, or SIGXFSZ ends the writer
//     --trace-memory         notice an allocation (mmap, mremap) that fails
//                            for want of memory
//     --huge-pages           read the memory held on transparent huge pages
//     --wrapped              the command is a wrapper (bubblewrap) that execs
//                            the real program once: exit status, signal and
//                            "left" are that program's (implies tracing)
//   Run isolation (each used only when launch is root, else ignored):
//     --user UID:GID         the command runs as this user and group, with no
//                            supplementary groups (its capabilities go)
//     --group-memory BYTES   a control group of the run's own, whose memory
//                            limit is BYTES (swap off where the controller
//                            allows), also counting CPU time and processes
//     --pids-limit N         processes and threads of the run (pids.max, or
//                            RLIMIT_NPROC of --user without a group)
//     --box DIR              a tmpfs mounted on the empty folder DIR, owned
//                            by --user, removed by unmounting it at the end
//                            (without root: DIR as it is, removed entry by
//                            entry, never following a link or opening a file)
//     --box-size BYTES, --box-inodes N   the tmpfs's quotas
//     --box-file SRC NAME    copy SRC into the box as NAME before the run
//     --collect NAME DEST    after the run, copy the box's NAME to DEST when
//                            it is a regular file of at most --output-limit
//                            bytes; a link or special file is never opened
//   Limits of every run: RLIMIT_NOFILE 1024, no core dumps, and every
//   descriptor above 2 closed.
//
// When the run is over it prints one line on its standard output:
//   exit=E signal=S cpu_ns=C wall_ns=W maxrss_kib=M run_rss_kib=R
//   stopped=none|cpu|wall enomem=N enomem_beyond=B left=L huge_kib=H
//   group=none|v1|v2 group_peak_kib=G group_limit_hit=X pids_hit=P
//   box=none|tmpfs|dir box_kib=K output=none|file|large|other output_bytes=O
//   stderr_bytes=D
// E is the command's exit status (-1 when a signal S ended it; S is 0
// otherwise).  C is the user plus system time of every process of the run:
// the control group's usage, which counts every process however it was
// reaped, else getrusage(RUSAGE_CHILDREN) once all are reaped.  W runs from
// just before the fork to the end of the command's own process (wrapped:
// from the program's exec; C then leaves out the wrapper's time until that
// exec, the sandbox's setup, as well).  M is the
// largest peak resident set of one process (ru_maxrss); R the largest sum of
// the resident sets of all the run's processes, sampled every 10 ms.
// "stopped" names the limit at which the launcher ended the run.  N counts
// the allocations seen to fail with ENOMEM (only under --trace-memory) that
// the machine could have granted without the limits; B those it never could
// (larger than its memory and swap together).  L counts the processes still
// there when the command's process ended: they are killed then, and their
// time counted.  H is the most memory on transparent huge pages in one
// process (AnonHugePages, read whenever a process is about to give memory
// back and at its exit), or -1.  G is the group's peak memory (every page
// charged to it: tmpfs, shared memory, memfd, page cache) and X whether the
// group's limit was reached (1) or its OOM killer ended a process (2); P
// counts forks refused at pids.max.  K is the space the run added to the
// box by its end (its output, say), the files copied in left out.
// "output" says what the collected name was (none: absent; large: a regular
// file past --output-limit, not copied), O its size.  D counts the bytes the
// command wrote on stderr.
//
// The run's processes: every process whose chain of parents leads to the
// launcher, which is child subreaper, so orphans come back to it; under a
// control group, every process in the group.  Exit status 0 when the command
// ran, whatever its outcome; 2 for a bad command line or a failure of the
// launcher itself.
//
// Everything here is Linux process control (fork, rlimits, ptrace, seccomp,
// control groups, mounts, /proc), which the standard library does not offer:
// the whole program is guarded for Linux.
#if defined(__linux__)

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a trapped system call is, in the filter's return data.
constexpr std::uint16_t allocation_call = 1;
constexpr std::uint16_t release_call = 2;
// The bytes of the command's stderr kept: a failure's last words.
constexpr std::size_t stderr_keep = 64 * 1024;
constexpr rlim_t descriptors = 1024;

struct settings {
    std::string dir, in = "/dev/null", out = "/dev/null", err;
    double cpu_limit = 0, wall_limit = 0;  // 0: none
    unsigned long long memory_limit = 0, output_limit = 0, group_memory = 0;
    unsigned long long pids_limit = 0, box_size = 0, box_inodes = 0;
    bool trace_memory = false, huge_pages = false, wrapped = false;
    bool switch_user = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string box;
    std::vector<std::pair<std::string, std::string>> box_files;
    std::string collect_name, collect_dest;
    std::vector<char*> command;
};

[[noreturn]] void usage(const std::string& message) {
    std::fprintf(stderr, "launch: %s (try --help)\n", message.c_str());
    std::exit(2);
}

constexpr char help[] =
    "usage: launch [OPTION...] -- PROGRAM [ARG...]\n"
    "Runs PROGRAM under limits, measures the whole run and prints one report line.\n"
    "  --dir DIR                 working directory of the command\n"
    "  --stdin FILE, --stdout FILE, --stderr FILE   (default /dev/null)\n"
    "  --cpu-limit S, --wall-limit S                 seconds\n"
    "  --memory-limit BYTES      address space of each process\n"
    "  --output-limit BYTES      largest file a process may write\n"
    "  --trace-memory, --huge-pages, --wrapped\n"
    "  --user UID:GID, --group-memory BYTES, --pids-limit N   (as root)\n"
    "  --box DIR, --box-size BYTES, --box-inodes N, --box-file SRC NAME,\n"
    "  --collect NAME DEST\n"
    "The header of tools/launch.cpp describes each option and the report.\n";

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
        usage(std::string("bad count: ") + text);
    return value;
}

void parse_user(settings& s, const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) usage("bad user (UID:GID): " + text);
    const std::string uid = text.substr(0, colon), gid = text.substr(colon + 1);
    s.uid = static_cast<uid_t>(bytes(uid.c_str()));
    s.gid = static_cast<gid_t>(bytes(gid.c_str()));
    s.switch_user = true;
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
        if (arg == "--help") {
            std::fputs(help, stdout);
            std::exit(0);
        }
        if (arg == "--trace-memory" || arg == "--huge-pages" || arg == "--wrapped") {
            (arg == "--trace-memory" ? s.trace_memory
                                     : arg == "--huge-pages" ? s.huge_pages : s.wrapped) = true;
            continue;
        }
        static const std::set<std::string> valued = {
            "--dir", "--stdin", "--stdout", "--stderr", "--cpu-limit", "--wall-limit",
            "--memory-limit", "--output-limit", "--group-memory", "--pids-limit", "--user",
            "--box", "--box-size", "--box-inodes", "--box-file", "--collect"};
        if (valued.count(arg) == 0) usage("unknown option " + arg.substr(0, arg.find('=')));
        const int values = arg == "--box-file" || arg == "--collect" ? 2 : 1;
        if (i + values >= argc) usage("option " + arg + " needs a value");
        const char* value = argv[++i];
        if (arg == "--dir") s.dir = value;
        else if (arg == "--stdin") s.in = value;
        else if (arg == "--stdout") s.out = value;
        else if (arg == "--stderr") s.err = value;
        else if (arg == "--cpu-limit") s.cpu_limit = seconds(value);
        else if (arg == "--wall-limit") s.wall_limit = seconds(value);
        else if (arg == "--memory-limit") s.memory_limit = bytes(value);
        else if (arg == "--output-limit") s.output_limit = bytes(value);
        else if (arg == "--group-memory") s.group_memory = bytes(value);
        else if (arg == "--pids-limit") s.pids_limit = bytes(value);
        else if (arg == "--user") parse_user(s, value);
        else if (arg == "--box") s.box = value;
        else if (arg == "--box-size") s.box_size = bytes(value);
        else if (arg == "--box-inodes") s.box_inodes = bytes(value);
        else if (arg == "--box-file") s.box_files.emplace_back(value, argv[++i]);
        else if (arg == "--collect") {
            s.collect_name = value;
            s.collect_dest = argv[++i];
        } else usage("unknown option " + arg);
    }
    if (i >= argc) usage("no command");
    for (; i < argc; ++i) s.command.push_back(argv[i]);
    s.command.push_back(nullptr);
    for (const auto& [src, name] : s.box_files)
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            usage("a box file's name is one plain name: " + name + " (from " + src + ")");
    if (!s.collect_name.empty() && s.collect_name.find('/') != std::string::npos)
        usage("the collected name is one plain name: " + s.collect_name);
    if ((!s.box_files.empty() || !s.collect_name.empty()) && s.box.empty())
        usage("--box-file and --collect need --box");
    // A wrapped command is followed through ptrace.
    if (s.wrapped) s.trace_memory = true;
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

// The whole of a small file (of /proc or /sys), or what could be read of
// it: a process that ends while its files are read makes a read fail (ESRCH),
// which the streams would throw.
std::string read_text(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char block[4096];
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

bool write_text(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && done;
}

// The number after `key` in a file of "key value" lines, or -1.
long long keyed(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            return std::strtoll(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return -1;
}

long long number_in(const std::string& path) {
    const std::string text = read_text(path);
    return text.empty() ? -1 : std::strtoll(text.c_str(), nullptr, 10);
}

// AnonHugePages of the process in KiB, or -1.
long long huge_kib(pid_t pid) {
    const std::string text = read_text("/proc/" + std::to_string(pid) + "/smaps_rollup");
    const std::string key = "AnonHugePages:";
    const std::size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::strtoll(text.c_str() + at + key.size(), nullptr, 10);
}

// One process as /proc/PID/stat shows it.
struct process_stat {
    pid_t parent = 0;
    long long ticks = 0;  // user + system time of its threads and of its reaped children
    long long rss_pages = 0;
    bool zombie = false;  // ended, not yet reaped
};

bool read_stat(pid_t pid, process_stat& stat) {
    // Read whole: the command name, in parentheses, may hold spaces,
    // parentheses and line breaks, so the fields start after the last ')'.
    const std::string text = read_text("/proc/" + std::to_string(pid) + "/stat");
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

// Every descendant of this process, found through the children lists of
// each thread (/proc/PID/task/TID/children).
std::map<pid_t, process_stat> descendants() {
    std::map<pid_t, process_stat> run;
    process_stat stat;
    std::vector<pid_t> todo{getpid()};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
        for (const pid_t task : numbers_in(tasks)) {
            std::istringstream children(read_text(tasks + std::to_string(task) + "/children"));
            for (pid_t child; children >> child;) {
                if (run.count(child) != 0 || !read_stat(child, stat)) continue;
                run[child] = stat;
                todo.push_back(child);
            }
        }
    }
    return run;
}

// The run's own control group, in every hierarchy that holds one of the
// controllers it uses, made beside... under the launcher's own group.
class group {
public:
    // Makes the group; none() afterwards when it cannot (not root, no
    // controller, no right to make one), with why().
    void make(const settings& s) {
        if (s.group_memory == 0 || geteuid() != 0) {
            why_ = s.group_memory == 0 ? "not asked for" : "not root";
            return;
        }
        const std::string name = "launch-" + std::to_string(getpid());
        const std::string memory = own("memory", "cgroup"), cpu = own("cpuacct", "cgroup");
        if (!memory.empty() && !cpu.empty()) {
            version_ = 1;
            const std::string pids = own("pids", "cgroup");
            std::vector<std::string> parents;
            for (const std::string& parent : {memory, cpu, pids}) {
                // Controllers mounted together share one folder.
                if (parent.empty() ||
                    std::find(parents.begin(), parents.end(), parent) != parents.end())
                    continue;
                parents.push_back(parent);
                const std::string path = parent + "/" + name;
                if (mkdir(path.c_str(), 0755) != 0) return fail("cannot make " + path);
                dirs_.push_back(path);
            }
            const auto made = [&](const std::string& parent) {
                return parent.empty() ? std::string() : parent + "/" + name;
            };
            memory_ = made(memory);
            cpu_ = made(cpu);
            pids_ = made(pids);
            const std::string limit = std::to_string(s.group_memory);
            if (!write_text(memory_ + "/memory.limit_in_bytes", limit))
                return fail("cannot set memory.limit_in_bytes");
            write_text(memory_ + "/memory.memsw.limit_in_bytes", limit);
            write_text(memory_ + "/memory.swappiness", "0");
        } else {
            const std::string parent = own("", "cgroup2");
            if (parent.empty()) return fail("no memory and cpuacct controllers, no cgroup2");
            const std::string path = parent + "/" + name;
            if (mkdir(path.c_str(), 0755) != 0) return fail("cannot make " + path);
            dirs_.push_back(path);
            version_ = 2;
            memory_ = cpu_ = pids_ = path;
            if (!has_controllers(path)) {
                write_text(parent + "/cgroup.subtree_control", "+memory +pids");
                if (!has_controllers(path))
                    return fail("cannot enable memory and pids in " + parent);
            }
            if (!write_text(path + "/memory.max", std::to_string(s.group_memory)))
                return fail("cannot set memory.max");
            write_text(path + "/memory.swap.max", "0");
        }
        if (!pids_.empty() && s.pids_limit != 0 &&
            !write_text(pids_ + "/pids.max", std::to_string(s.pids_limit)))
            return fail("cannot set pids.max");
    }

    bool none() const { return version_ == 0; }
    int version() const { return version_; }
    bool counts_pids() const { return !pids_.empty(); }
    const std::string& why() const { return why_; }

    // In the child: moves it into every hierarchy's group.
    bool join() const {
        const std::string self = std::to_string(getpid());
        for (const std::string& dir : dirs_)
            if (!write_text(dir + "/cgroup.procs", self)) return false;
        return true;
    }

    std::vector<pid_t> members() const {
        std::vector<pid_t> found;
        std::istringstream procs(read_text(memory_ + "/cgroup.procs"));
        for (pid_t pid; procs >> pid;) found.push_back(pid);
        return found;
    }

    long long cpu_ns() const {
        if (version_ == 1) return number_in(cpu_ + "/cpuacct.usage");
        const long long usec = keyed(read_text(cpu_ + "/cpu.stat"), "usage_usec");
        return usec < 0 ? -1 : usec * 1000;
    }

    long long memory_now() const {
        return number_in(memory_ + (version_ == 1 ? "/memory.usage_in_bytes" : "/memory.current"));
    }

    // The peak: v1 and newer v2 kernels keep one; else the sampled figure.
    long long peak(long long sampled) const {
        const long long kept =
            number_in(memory_ + (version_ == 1 ? "/memory.max_usage_in_bytes" : "/memory.peak"));
        return std::max(kept, sampled);
    }

    // 2: the OOM killer ended a process; 1: the limit was reached; 0 neither.
    int limit_hit() const {
        if (version_ == 1) {
            if (keyed(read_text(memory_ + "/memory.oom_control"), "oom_kill") > 0) return 2;
            return number_in(memory_ + "/memory.failcnt") > 0 ? 1 : 0;
        }
        const std::string events = read_text(memory_ + "/memory.events");
        if (keyed(events, "oom_kill") > 0) return 2;
        return keyed(events, "max") > 0 ? 1 : 0;
    }

    long long pids_hit() const {
        return pids_.empty() ? 0 : std::max(0LL, keyed(read_text(pids_ + "/pids.events"), "max"));
    }

    // Kills every member until the group is empty (the caller reaps them).
    void kill_all() const {
        if (version_ == 2 && write_text(memory_ + "/cgroup.kill", "1")) return;
        for (const pid_t pid : members()) kill(pid, SIGKILL);
    }

    void remove() {
        for (const std::string& dir : dirs_) {
            for (int attempt = 0; attempt < 100 && rmdir(dir.c_str()) != 0 && errno == EBUSY;
                 ++attempt) {
                kill_all();
                timespec pause{0, 10000000L};
                nanosleep(&pause, nullptr);
            }
        }
        dirs_.clear();
    }

private:
    void fail(const std::string& why) {
        why_ = why;
        remove();
        version_ = 0;
        memory_ = cpu_ = pids_ = "";
    }

    static bool has_controllers(const std::string& path) {
        std::istringstream words(read_text(path + "/cgroup.controllers"));
        std::set<std::string> found{std::istream_iterator<std::string>(words),
                                    std::istream_iterator<std::string>()};
        return found.count("memory") != 0 && found.count("pids") != 0;
    }

    // This process's group in the hierarchy of `controller` (v1) or the
    // unified one (cgroup2, controller ""), as a folder, or "".
    static std::string own(const std::string& controller, const std::string& type) {
        std::string relative;
        bool found = false;
        std::istringstream lines(read_text("/proc/self/cgroup"));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t a = line.find(':'), b = line.find(':', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            const std::string list = "," + line.substr(a + 1, b - a - 1) + ",";
            const bool named = controller.empty()
                                   ? list == ",,"
                                   : list.find("," + controller + ",") != std::string::npos;
            if (named) {
                relative = line.substr(b + 1);
                found = true;
            }
        }
        if (!found) return "";
        std::istringstream mounts(read_text("/proc/self/mountinfo"));
        for (std::string line; std::getline(mounts, line);) {
            // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS... - TYPE SOURCE SUPER
            std::istringstream fields(line);
            std::vector<std::string> f{std::istream_iterator<std::string>(fields),
                                       std::istream_iterator<std::string>()};
            const auto dash = std::find(f.begin(), f.end(), "-");
            if (f.size() < 5 || dash == f.end() || f.end() - dash < 4 || dash[1] != type) continue;
            if (!controller.empty() && ("," + dash[3] + ",").find("," + controller + ",") ==
                                           std::string::npos)
                continue;
            const std::string& root = f[3];
            std::string rest = relative;
            if (root != "/") {
                if (rest.compare(0, root.size(), root) != 0) continue;
                rest = rest.substr(root.size());
            }
            const std::string dir = f[4] + (rest == "/" ? "" : rest);
            return access(dir.c_str(), W_OK) == 0 ? dir : "";
        }
        return "";
    }

    int version_ = 0;
    std::string memory_, cpu_, pids_, why_;
    std::vector<std::string> dirs_;
};

// The box: the one folder a sandboxed command may write.
class box {
public:
    // "none", "tmpfs" or "dir"; false (with a message) when it cannot be used.
    bool make(const settings& s) {
        if (s.box.empty()) return true;
        path_ = s.box;
        kind_ = "dir";
        if (geteuid() == 0) {
            std::string options = "mode=0755";
            if (s.box_size != 0) options += ",size=" + std::to_string(s.box_size);
            if (s.box_inodes != 0) options += ",nr_inodes=" + std::to_string(s.box_inodes);
            if (s.switch_user)
                options += ",uid=" + std::to_string(s.uid) + ",gid=" + std::to_string(s.gid);
            if (mount("launch-box", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
                kind_ = "tmpfs";
            else if (s.switch_user && chown(path_.c_str(), s.uid, s.gid) != 0)
                return complain("cannot hand over " + path_);
        }
        for (const auto& [src, name] : s.box_files)
            if (!copy_in(src, name)) return false;
        copied_kib_ = space_kib();
        return true;
    }

    const char* kind() const { return kind_; }

    // The space the run added to the box.  The files copied in are left
    // out: the launcher wrote them, so the run's group was never charged
    // for their pages.
    long long used_kib() const { return std::max(0LL, space_kib() - copied_kib_); }

    // What NAME is, copied to DEST when it is a regular file within `limit`.
    // No process of the run is left by then, so nothing changes under it.
    std::pair<const char*, long long> collect(const std::string& name, const std::string& dest,
                                              unsigned long long limit) const {
        const int dir = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) return {"none", 0};
        struct stat info {};
        std::pair<const char*, long long> found{"none", 0};
        if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            found = {"other", 0};
            if (S_ISREG(info.st_mode)) {
                found = {"file", static_cast<long long>(info.st_size)};
                if (limit != 0 && static_cast<unsigned long long>(info.st_size) > limit)
                    found.first = "large";
                else if (!copy(dir, name, dest))
                    found.first = "other";
            }
        }
        close(dir);
        return found;
    }

    void remove() {
        if (path_.empty()) return;
        if (std::strcmp(kind_, "tmpfs") == 0) umount2(path_.c_str(), MNT_DETACH);
        else empty(path_);
        path_.clear();
    }

private:
    long long space_kib() const {
        struct statvfs fs {};
        if (std::strcmp(kind_, "tmpfs") != 0 || statvfs(path_.c_str(), &fs) != 0) return 0;
        return static_cast<long long>((fs.f_blocks - fs.f_bfree) * fs.f_frsize / 1024);
    }

    bool complain(const std::string& why) {
        std::fprintf(stderr, "launch: %s: %s\n", why.c_str(), std::strerror(errno));
        return false;
    }

    bool copy_in(const std::string& src, const std::string& name) {
        const int from = open(src.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string to_path = path_ + "/" + name;
        const int to =
            open(to_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        bool done = from >= 0 && to >= 0 && pump(from, to, 0);
        if (from >= 0) close(from);
        if (to >= 0) done = close(to) == 0 && done;
        return done || complain("cannot copy " + src + " into the box");
    }

    static bool copy(int dir, const std::string& name, const std::string& dest) {
        const int from =
            openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info {};
        if (from < 0) return false;
        // The same file still: a regular file, opened without following.
        bool done = fstat(from, &info) == 0 && S_ISREG(info.st_mode);
        const int to = done ? open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
        done = done && to >= 0 && pump(from, to, static_cast<unsigned long long>(info.st_size));
        close(from);
        if (to >= 0) done = close(to) == 0 && done;
        return done;
    }

    // Copies `from` to `to`; at most `most` bytes when it is not 0.
    static bool pump(int from, int to, unsigned long long most) {
        std::vector<char> block(1 << 16);
        unsigned long long total = 0;
        for (;;) {
            const ssize_t got = read(from, block.data(), block.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) return true;
            total += static_cast<unsigned long long>(got);
            if (most != 0 && total > most) return true;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put =
                    write(to, block.data() + done, static_cast<std::size_t>(got - done));
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) return false;
                done += put;
            }
        }
    }

    // Empties a folder the run wrote, without recursion: it walks down one
    // folder at a time (opened without following a link), keeping only the
    // names of the way down, and removes every entry once nothing is below.
    // Only folders are ever opened.  The run may have taken the rights to
    // one away (mode 000, or no write right): each is given back to its
    // owner before it is entered, and a folder that still cannot be opened
    // or removed is left, once, so that the walk always ends.
    static void empty(const std::string& top) {
        using identity = std::pair<dev_t, ino_t>;
        std::set<identity> left;
        // The run may have closed the box itself to itself as well.
        struct stat top_info {};
        if (lstat(top.c_str(), &top_info) == 0 && S_ISDIR(top_info.st_mode))
            chmod(top.c_str(), S_IRWXU);
        int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        std::vector<std::pair<std::string, identity>> way;
        while (fd >= 0) {
            std::string below;
            identity below_id{};
            // The duplicate shares the offset, which an earlier pass of this
            // folder moved: each pass reads it from its start.
            lseek(fd, 0, SEEK_SET);
            DIR* dir = fdopendir(dup(fd));
            if (dir == nullptr) break;
            std::vector<std::string> files;
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                struct stat info {};
                if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (S_ISDIR(info.st_mode)) {
                    below_id = {info.st_dev, info.st_ino};
                    if (left.count(below_id) != 0) continue;
                    below = name;
                    break;
                }
                files.push_back(name);
            }
            closedir(dir);
            for (const std::string& name : files) unlinkat(fd, name.c_str(), 0);
            if (!below.empty()) {
                fchmodat(fd, below.c_str(), S_IRWXU, 0);
                const int next =
                    openat(fd, below.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (next < 0) {
                    if (unlinkat(fd, below.c_str(), AT_REMOVEDIR) != 0) left.insert(below_id);
                    continue;
                }
                close(fd);
                fd = next;
                way.emplace_back(below, below_id);
                continue;
            }
            if (way.empty()) break;
            const int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = up;
            if (fd < 0 || unlinkat(fd, way.back().first.c_str(), AT_REMOVEDIR) != 0)
                left.insert(way.back().second);
            way.pop_back();
        }
        if (fd >= 0) close(fd);
    }

    std::string path_;
    const char* kind_ = "none";
    long long copied_kib_ = 0;
};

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

[[noreturn]] void child(const settings& s, const group& g, int err_pipe, const sigset_t& mask,
                        const sock_fprog& filter) {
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
    if (s.trace_memory || s.huge_pages) {
        // Filtered only once the tracer has set its options (else a trapped
        // call would fail); a second stop tells it the filter is missing.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0) {
            raise(SIGSTOP);
            if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) raise(SIGSTOP);
        }
    }
    execv(s.command[0], s.command.data());
    std::fprintf(stderr, "launch: cannot run %s: %s\n", s.command[0], std::strerror(errno));
    _exit(127);
}

// The last bytes of the command's stderr, read from a pipe as they come.
class stderr_tail {
public:
    // Reads what the pipe holds; true at its end (every writer gone).
    bool take(int fd) {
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

    void save(const std::string& path) const {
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

    long long total() const { return total_; }

private:
    std::string kept_;
    long long total_ = 0;
};

class run {
public:
    explicit run(const settings& s) : s_(s) {}

    int go() {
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
        group_.make(s_);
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
        std::vector<sock_filter> filter = make_filter(s_);
        const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        start_ = now_ns();
        main_ = fork();
        if (main_ < 0) {
            std::perror("launch: fork");
            cleanup();
            return 2;
        }
        if (main_ == 0) child(s_, group_, pipe_fds[1], old, program);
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
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        long long cpu = timeval_ns(usage.ru_utime) + timeval_ns(usage.ru_stime);
        if (!group_.none()) cpu = std::max(cpu, group_.cpu_ns());
        cpu = std::max(0LL, cpu - cpu_base_);
        long long group_peak = -1;
        int limit_hit = 0;
        long long pids_hit = 0;
        if (!group_.none()) {
            group_peak = group_.peak(group_sampled_) / 1024;
            limit_hit = group_.limit_hit();
            pids_hit = group_.pids_hit();
        }
        const long long box_kib = box_.used_kib();
        std::pair<const char*, long long> output{"none", 0};
        if (!s_.collect_name.empty())
            output = box_.collect(s_.collect_name, s_.collect_dest, s_.output_limit);
        const char* box_kind = box_.kind();
        cleanup();
        if (blind_) huge_ = -1;
        const bool signalled = WIFSIGNALED(main_status_);
        std::printf("exit=%d signal=%d cpu_ns=%lld wall_ns=%lld maxrss_kib=%ld run_rss_kib=%lld "
                    "stopped=%s enomem=%d enomem_beyond=%d left=%d huge_kib=%lld group=%s "
                    "group_peak_kib=%lld group_limit_hit=%d pids_hit=%lld box=%s box_kib=%lld "
                    "output=%s output_bytes=%lld stderr_bytes=%lld\n",
                    signalled ? -1 : WEXITSTATUS(main_status_),
                    signalled ? WTERMSIG(main_status_) : 0, cpu, wall_, usage.ru_maxrss,
                    run_rss_kib_, stopped_, enomem_, enomem_beyond_, left_, huge_,
                    group_.none() ? "none" : group_.version() == 1 ? "v1" : "v2", group_peak,
                    limit_hit, pids_hit, box_kind, box_kib, output.first, output.second,
                    tail_.total());
        if (!group_.none() || s_.group_memory == 0) return 0;
        // Said once per run, on the launcher's own stderr.
        std::fprintf(stderr, "launch: no control group: %s\n", group_.why().c_str());
        return 0;
    }

    // After a failure of the launcher itself: ends the run and removes what
    // it set up.
    void abandon() {
        sigset_t chld;
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        if (main_ > 0) finish(chld);
        cleanup();
    }

private:
    void cleanup() {
        group_.remove();
        box_.remove();
    }

    // Waits for a child's news or stderr bytes, at most until `deadline`.
    void pause_until(long long deadline) {
        const long long wait_ms = std::max(0LL, (deadline - now_ns()) / 1000000LL);
        if (err_ >= 0) {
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
        timespec pause{0, wait_ms * 1000000L};
        sigtimedwait(&chld, nullptr, &pause);
    }

    // Kills every process of the run but this one.
    void kill_all() {
        if (!group_.none()) group_.kill_all();
        for (const auto& entry : descendants()) kill(entry.first, SIGKILL);
    }

    void stop(const char* why) {
        if (std::strcmp(stopped_, "none") == 0) stopped_ = why;
        kill_all();
    }

    // Kills and reaps what is left, until this process has no child.
    void finish(const sigset_t& chld) {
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
    bool reap() {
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
            if (pid == main_ && !main_done_) {
                main_done_ = true;
                if (!s_.wrapped || !program_done_) main_status_ = status;
                if (!program_done_) wall_ = now_ns() - start_ - reading_;
            }
        }
        return true;
    }

    // The wrapped program is about to end with `status`: the processes of
    // the run beside it and its wrappers (its ancestors) are left over.
    void program_ends(pid_t pid, int status) {
        program_done_ = true;
        main_status_ = status;
        wall_ = now_ns() - start_ - reading_;
        const std::map<pid_t, process_stat> processes = descendants();
        std::set<pid_t> line{pid};
        for (pid_t up = pid; processes.count(up) != 0; up = processes.at(up).parent) line.insert(up);
        for (const auto& [other, stat] : processes)
            left_ += line.count(other) == 0 && !stat.zombie ? 1 : 0;
        // What is left of the run ends with the program.
        kill_all();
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
                // The size asked for, then on to the call's return, to see
                // whether it failed.
                __ptrace_syscall_info info{};
                void* const size = reinterpret_cast<void*>(sizeof info);
                if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, size, &info) > 0 &&
                    info.op == PTRACE_SYSCALL_INFO_SECCOMP)
                    pending_[pid] = info.seccomp.nr == SYS_mremap ? info.seccomp.args[2]
                                                                  : info.seccomp.args[1];
                ptrace(PTRACE_SYSCALL, pid, nullptr, no_data);
                return;
            }
            read_huge(pid);
        } else if (event == PTRACE_EVENT_EXIT) {
            read_huge(pid);
            if (pid == program_ && !program_done_) {
                unsigned long code = 0;
                ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &code);
                program_ends(pid, static_cast<int>(code));
            }
        } else if (event == PTRACE_EVENT_EXEC) {
            // The wrapper's first exec is its own; the next one, by another
            // process, starts the program: its time and the clock start there,
            // and the sandbox's setup before is not the program's.
            if (s_.wrapped && program_ == 0 && pid != main_) {
                program_ = pid;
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
                const auto asked = pending_.find(pid);
                if (asked != pending_.end() && grantable_ != 0 && asked->second > grantable_)
                    ++enomem_beyond_;
                else
                    ++enomem_;
            }
            pending_.erase(pid);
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

    // The CPU time of the run so far: the live processes' and the reaped
    // ones', or the group's usage; the resident pages of the live ones.
    long long cpu_so_far(long long* pages = nullptr) const {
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

    void sample(long long now) {
        long long pages = 0;
        const long long cpu_ns = cpu_so_far(&pages) - cpu_base_;
        if (!group_.none()) group_sampled_ = std::max(group_sampled_, group_.memory_now());
        const double cpu = static_cast<double>(cpu_ns) / 1e9;
        if (pages * page_kib_ > run_rss_kib_) run_rss_kib_ = pages * page_kib_;
        if (s_.cpu_limit > 0 && cpu > s_.cpu_limit) stop("cpu");
        else if (s_.wall_limit > 0 && static_cast<double>(now - start_) / 1e9 > s_.wall_limit)
            stop("wall");
    }

    const settings& s_;
    group group_;
    box box_;
    stderr_tail tail_;
    int err_ = -1, chld_fd_ = -1;
    pid_t main_ = 0, program_ = 0;
    bool main_done_ = false, program_done_ = false, options_set_ = false;
    bool blind_ = false, blind_checked_ = false;
    int main_status_ = 0, enomem_ = 0, enomem_beyond_ = 0, left_ = 0;
    long long start_ = 0, wall_ = 0, reading_ = 0, huge_ = -1, group_sampled_ = -1;
    long long cpu_base_ = 0;  // the wrapper's CPU time before the program's exec
    long long tick_ns_ = 10000000, page_kib_ = 4, run_rss_kib_ = 0;
    unsigned long long grantable_ = 0;
    const char* stopped_ = "none";
    std::set<pid_t> seen_;
    std::map<pid_t, unsigned long long> pending_;  // the size each allocation asks for
};

}  // namespace

int main(int argc, char** argv) {
    const settings s = parse(argc, argv);
    run r(s);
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
