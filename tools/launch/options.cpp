// The command line.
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
//                            "left" are that program's (implies tracing); the
//                            wrapper starts with an empty environment (it
//                            sets the program's own)
//     --init                 with --wrapped: the wrapper execs an init first
//                            (launch_init, the sandbox's pid 1), which execs
//                            the program
//     --filter               refuse, in the command, the system calls that
//                            cross runs or reach the kernel's shared state
//                            (filter.cpp): each fails with EPERM, and the
//                            report counts and names them (implies tracing)
//     --filter-fd N          with --wrapped: the wrapper finds that filter,
//                            compiled, on its descriptor N (3 to 1023),
//                            reads it to its end and loads it right before
//                            it execs the program (launch_init --filter-fd
//                            N, after the trace filter), so that its own
//                            setup (mounts, namespaces, netlink) is not
//                            refused; implies --filter, and --trace-fd with
//                            --filter needs it (the refusal filter refuses
//                            any filter set after it)
//     --trace-fd N           with --init: the trace filter (the traps of
//                            --trace-memory and --huge-pages), compiled, on
//                            descriptor N instead of set on the wrapper; the
//                            init sets it on the program right before its
//                            exec (launch_init --trace-fd N), so that the
//                            wrapper's and the init's own calls never stop
//                            for the tracer
//   Run isolation (each used only when launch is root, else ignored):
//     --user UID:GID         the command runs as this user and group, with no
//                            supplementary groups (its capabilities go)
//     --user box             ... as the user and group of the run's box id,
//                            60000 + the id, which no other run holds at once
//     --box-id N             the run's box id (0 to 999), else the first free
//                            one is claimed when --user box asks for one: a
//                            lock (flock) on /run/launch/box-N, held for the
//                            whole run, across PID namespaces; an id whose
//                            user runs a process is never claimed
//     --group-memory BYTES   a control group of the run's own, whose memory
//                            limit is BYTES (swap off where the controller
//                            allows), also counting CPU time and processes;
//                            as root, a group that cannot be made or set up
//                            stops the run (status 2), never measuring it
//                            without
//     --pids-limit N         processes and threads of the run (pids.max, or
//                            RLIMIT_NPROC of --user without a group)
//     --box DIR              a tmpfs mounted on the empty folder DIR, mode
//                            0700 to --user, removed by unmounting it at the end
//                            (without root: DIR as it is, removed entry by
//                            entry, never following a link or opening a file)
//     --box-size BYTES, --box-inodes N   the tmpfs's quotas
//     --box-file SRC NAME    copy SRC into the box as NAME before the run
//     --collect NAME DEST    after the run, copy the box's NAME to DEST when
//                            it is a regular file of at most --output-limit
//                            bytes; a link or special file is never opened
//   Limits of every run: RLIMIT_NOFILE 1024, RLIMIT_MEMLOCK 0, no core dumps,
//   oom_score_adj 0 (a launcher started with a negative one refuses to
//   run: the run would be the last the OOM killer picks), and every
//   descriptor above 2 closed (but --filter-fd's and --trace-fd's, which the
//   wrapper and the init close).
//
// Exit status 0 when the command ran, whatever its outcome; 2 for a bad
// command line or a failure of the launcher itself.
#include "launch.h"

#if defined(__linux__)

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace launch {
namespace {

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
    "  --trace-memory, --huge-pages, --wrapped, --init, --filter, --filter-fd N,\n"
    "  --trace-fd N\n"
    "  --user UID:GID|box, --box-id N, --group-memory BYTES, --pids-limit N   (as root)\n"
    "  --box DIR, --box-size BYTES, --box-inodes N, --box-file SRC NAME,\n"
    "  --collect NAME DEST\n"
    "The header of tools/launch/options.cpp describes each option; report.cpp the report.\n";

// Every option that takes a value, so that an unknown one is named as such
// before any complaint about a missing value.
bool takes_value(const std::string& arg) {
    static const char* const valued[] = {
        "--dir", "--stdin", "--stdout", "--stderr", "--cpu-limit", "--wall-limit",
        "--memory-limit", "--output-limit", "--group-memory", "--pids-limit", "--filter-fd",
        "--trace-fd", "--user", "--box", "--box-id", "--box-size", "--box-inodes", "--box-file",
        "--collect"};
    for (const char* name : valued)
        if (arg == name) return true;
    return false;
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
        usage(std::string("bad count: ") + text);
    return value;
}

int box_id(const char* text) {
    if (std::strcmp(text, "0") == 0) return 0;
    const unsigned long long id = bytes(text);
    if (id >= static_cast<unsigned long long>(box_ids))
        usage("a box id is below " + std::to_string(box_ids) + ": " + text);
    return static_cast<int>(id);
}

void parse_user(settings& s, const std::string& text) {
    s.switch_user = true;
    if (text == "box") {
        s.box_user = true;
        return;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) usage("bad user (UID:GID): " + text);
    const std::string uid = text.substr(0, colon), gid = text.substr(colon + 1);
    s.uid = static_cast<uid_t>(bytes(uid.c_str()));
    s.gid = static_cast<gid_t>(bytes(gid.c_str()));
}

}  // namespace

settings parse(int argc, char** argv) {
    settings s;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--trace-memory" || arg == "--huge-pages" || arg == "--wrapped" ||
            arg == "--init" || arg == "--filter") {
            (arg == "--trace-memory" ? s.trace_memory
             : arg == "--huge-pages" ? s.huge_pages
             : arg == "--wrapped"    ? s.wrapped
             : arg == "--init"       ? s.init
                                     : s.filter) = true;
            continue;
        }
        if (arg == "--help") {
            std::fputs(help, stdout);
            std::exit(0);
        }
        if (!takes_value(arg)) usage("unknown option " + arg.substr(0, arg.find('=')));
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
        else if (arg == "--filter-fd") {
            const unsigned long long fd = bytes(value);
            if (fd < 3 || fd >= 1024) usage(std::string("bad descriptor: ") + value);
            s.filter_fd = static_cast<int>(fd);
            s.filter = true;
        } else if (arg == "--trace-fd") {
            const unsigned long long fd = bytes(value);
            if (fd < 3 || fd >= 1024) usage(std::string("bad descriptor: ") + value);
            s.trace_fd = static_cast<int>(fd);
        }
        else if (arg == "--user") parse_user(s, value);
        else if (arg == "--box") s.box = value;
        else if (arg == "--box-id") s.box_id = box_id(value);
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
    if (s.init && !s.wrapped) usage("--init needs --wrapped");
    if (s.filter_fd >= 0 && !s.wrapped) usage("--filter-fd needs --wrapped");
    if (s.trace_fd >= 0 && !s.init) usage("--trace-fd needs --init");
    if (s.trace_fd >= 0 && s.filter && s.filter_fd < 0)
        usage("--trace-fd with --filter needs --filter-fd: the init sets both filters");
    if (s.trace_fd >= 0 && s.trace_fd == s.filter_fd)
        usage("--trace-fd and --filter-fd need descriptors of their own");
    if (s.filter && !can_refuse()) usage("no system-call filter for this architecture");
    // A wrapped command is followed through ptrace.
    if (s.wrapped) s.trace_memory = true;
    return s;
}

}  // namespace launch

#endif  // __linux__
