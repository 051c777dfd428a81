// launch: runs one command under limits and measures the whole run, that is
// the command and every process and thread it starts, to the last one.  It is
// the supervisor: it stays outside any sandbox, as the caller's own user, and
// the command never holds a descriptor of its own.  tools/invoke runs each
// solver (in a bubblewrap sandbox started through it) and each checker
// through it, and bench/run times every program with it.
//
// This header is the table of contents; each part's contract is at the top
// of its file:
//   options.cpp    the command line (every option is described there)
//   proc.cpp       the clocks and the readers of /proc: a process, the run's
//                  processes
//   group.cpp      the run's control group: made, joined, read, emptied
//   box.cpp        the box, the one folder the command may write: made,
//                  filled, measured, collected, removed
//   filter.cpp     the seccomp filters: the one that traps calls for the
//                  tracer, the one that refuses what crosses runs
//   start.cpp      the command's side of the fork: descriptors, limits, the
//                  user, the filter, the exec
//   supervise.cpp  the supervision loop: tracing, sampling, stopping, the
//                  end of the run, the stderr kept
//   report.cpp     the report line (every field is described there)
//   main.cpp       the entry point
//   init.cpp       launch_init, the sandbox's pid 1 (a program of its own)
//
// Everything here is Linux process control (fork, rlimits, ptrace, seccomp,
// control groups, mounts, /proc), which the standard library does not offer:
// the whole program is guarded for Linux (main.cpp says so elsewhere).
#ifndef LAUNCH_LAUNCH_H
#define LAUNCH_LAUNCH_H

#if defined(__linux__)

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <linux/filter.h>
#include <sys/time.h>
#include <sys/types.h>

namespace launch {

// options.cpp ---------------------------------------------------------------

struct settings {
    std::string dir, in = "/dev/null", out = "/dev/null", err;
    double cpu_limit = 0, wall_limit = 0;  // 0: none
    unsigned long long memory_limit = 0, output_limit = 0, group_memory = 0;
    unsigned long long pids_limit = 0, box_size = 0, box_inodes = 0;
    bool trace_memory = false, huge_pages = false, wrapped = false, init = false;
    bool filter = false;
    int filter_fd = -1;  // the init's descriptor of the refusal filter, or -1
    int trace_fd = -1;  // the init's descriptor of the trace filter, or -1
    bool switch_user = false, box_user = false;  // box_user: the uid of the box id
    uid_t uid = 0;
    gid_t gid = 0;
    int box_id = -1;  // -1: claimed when needed
    std::string box;
    std::vector<std::pair<std::string, std::string>> box_files;
    std::string collect_name, collect_dest;
    std::vector<char*> command;

    // Whether the command runs under the launcher's ptrace.
    bool traced() const { return trace_memory || huge_pages || filter; }
};

// The settings of the command line; a bad one ends the launcher (status 2).
settings parse(int argc, char** argv);

// The box ids, and the user of each: first_box_uid + id.
constexpr int box_ids = 1000;
constexpr uid_t first_box_uid = 60000;

// proc.cpp ------------------------------------------------------------------

long long now_ns();
long long timeval_ns(const timeval& t);
std::string read_text(const std::string& path);
bool write_text(const std::string& path, const std::string& text);
long long keyed(const std::string& text, const std::string& key);
long long number_in(const std::string& path);
long long huge_kib(pid_t pid);
long long status_value(const std::string& text, const std::string& key);
long long status_kib(pid_t pid, const std::string& key);
std::set<uid_t> users_running();

// One process as /proc/PID/stat shows it.
struct process_stat {
    pid_t parent = 0;
    long long ticks = 0;  // user + system time of its threads and of its reaped children
    long long rss_pages = 0;
    bool zombie = false;  // ended, not yet reaped
};

bool read_stat(pid_t pid, process_stat& stat);
std::map<pid_t, process_stat> descendants();

// group.cpp -----------------------------------------------------------------

class group {
public:
    bool make(const settings& s);
    bool none() const { return version_ == 0; }
    int version() const { return version_; }
    bool counts_pids() const { return !pids_.empty(); }
    const std::string& why() const { return why_; }
    bool join() const;
    std::vector<pid_t> members() const;
    long long cpu_ns() const;
    long long memory_now() const;
    long long peak(long long sampled) const;
    int limit_hit() const;
    long long pids_hit() const;
    void kill_all() const;
    void remove();

private:
    bool fail(const std::string& why);
    bool make_dirs(const std::vector<std::string>& parents, const std::string& name);
    static bool has_controllers(const std::string& path);
    static std::string own(const std::string& controller, const std::string& type);

    int version_ = 0;
    bool required_ = false;  // asked for as root: a failure stops the run
    std::string memory_, cpu_, pids_, why_;
    std::vector<std::string> dirs_;
};

// box.cpp -------------------------------------------------------------------

// Claims a box id for the run (s.box_id, else the first free one) and sets
// the run's user when it is the box's; false (with a message) when none
// can be had.  The lock is held until the launcher ends.
bool claim_box_id(settings& s);

class box {
public:
    bool make(const settings& s);
    const char* kind() const { return kind_; }
    long long used_kib() const;
    long long output_kib() const { return output_kib_; }
    std::pair<const char*, long long> collect(const std::string& name, const std::string& dest,
                                              unsigned long long limit) const;
    void remove();

private:
    long long space_kib() const;
    bool complain(const std::string& why);
    bool copy_in(const std::string& src, const std::string& name);

    std::string path_;
    const char* kind_ = "none";
    long long copied_kib_ = 0;
    mutable long long output_kib_ = 0;  // the pages the collected file holds
};

// filter.cpp ----------------------------------------------------------------

// What a trapped system call is, in the filter's return data.
constexpr std::uint16_t allocation_call = 1;
constexpr std::uint16_t release_call = 2;

// The trace filter of `s`.
std::vector<sock_filter> make_filter(const settings& s);

// Whether this architecture has a refusal filter; whether the tracer can
// fail and name a refused call (else the filter fails it alone, unnamed).
bool can_refuse();
bool can_name();

// The refusal filter; where can_name(), its refused calls stop for the
// tracer, which must then call refuse() on each.
std::vector<sock_filter> refusal_filter();

// Whether a seccomp stop with return data `data` is a refused call.
bool is_refusal(unsigned long data);

// At a refused call's seccomp stop of task `tid`: makes the call fail with
// EPERM without running it, and returns its name, one word ("flock",
// "socket(AF_VSOCK)", "fcntl(F_SETLK)", "i386:5", "x32:39").  A task whose
// registers do not take the change is killed instead: the call never runs.
std::string refuse(pid_t tid, unsigned long data);

// start.cpp -----------------------------------------------------------------

// `filter` is the trace filter, `refusal` the refusal filter (under
// --filter).
[[noreturn]] void child(const settings& s, const group& g, int err_pipe, const sigset_t& mask,
                        const sock_fprog& filter, const sock_fprog& refusal);

// report.cpp ----------------------------------------------------------------

// What the report line says, field by field.
struct outcome {
    int status = 0;  // as waitpid gives it
    long long cpu_ns = 0, wall_ns = 0, maxrss_kib = 0, run_rss_kib = 0;
    const char* stopped = "none";
    int enomem = 0, enomem_beyond = 0, left = 0;
    long long huge_kib = -1;
    int group_version = 0;  // 0: none
    long long group_peak_kib = -1;
    int group_limit_hit = 0;
    long long pids_hit = 0;
    const char* box = "none";
    long long box_kib = 0;
    std::pair<const char*, long long> output{"none", 0};
    long long stderr_bytes = 0;
    long long refused = 0;
    std::string refused_calls = "-";
};

void print_report(const outcome& o);

// supervise.cpp -------------------------------------------------------------

// The last bytes of the command's stderr, read from a pipe as they come.
class stderr_tail {
public:
    bool take(int fd);
    void save(const std::string& path) const;
    long long total() const { return total_; }
    // The last line kept, at most 200 bytes of it, its control bytes '?'.
    std::string last_line() const;

private:
    std::string kept_;
    long long total_ = 0;
};

class run {
public:
    explicit run(settings s) : s_(std::move(s)) {}
    int go();
    void abandon();

private:
    void cleanup();
    void pause_until(long long deadline);
    void kill_all();
    void stop(const char* why);
    void finish(const sigset_t& chld);
    bool reap();
    void program_ends(pid_t pid, int status);
    bool never_started() const;
    void stopped(pid_t pid, int status);
    bool may_fail(pid_t pid, unsigned long long growth) const;
    void read_huge(pid_t pid);
    void note_refused(const std::string& name);
    long long cpu_so_far(long long* pages = nullptr) const;
    void sample(long long now);

    settings s_;
    group group_;
    box box_;
    stderr_tail tail_;
    int err_ = -1, chld_fd_ = -1;
    pid_t main_ = 0, program_ = 0;
    bool main_done_ = false, program_done_ = false, options_set_ = false;
    bool command_execed_ = false;  // the command's own exec, seen by the tracer
    bool blind_ = false, blind_checked_ = false;
    int main_status_ = 0, enomem_ = 0, enomem_beyond_ = 0, left_ = 0;
    int execs_ = 0;  // by processes other than the command's own, before the program's
    long long start_ = 0, wall_ = 0, reading_ = 0, huge_ = -1, group_sampled_ = -1;
    long long net_sampled_ = 0;  // the group's memory less the box's, sampled
    long long cpu_base_ = 0;  // the wrapper's CPU time before the program's exec
    long long refused_ = 0;
    std::vector<std::string> refused_names_;  // the first different ones
    long long tick_ns_ = 10000000, page_kib_ = 4, run_rss_kib_ = 0;
    unsigned long long grantable_ = 0;
    const char* stopped_ = "none";
    std::set<pid_t> seen_, wrappers_;
    std::map<pid_t, unsigned long long> pending_;  // the growth each allocation asks for
};

}  // namespace launch

#endif  // __linux__
#endif  // LAUNCH_LAUNCH_H
