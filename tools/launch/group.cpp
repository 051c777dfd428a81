// The run's own control group, in every hierarchy that holds one of the
// controllers it uses (memory, cpuacct and pids in v1; memory and pids in
// the unified v2 one), made under the launcher's own group, named so that
// no other run in any namespace holds the same name (mkdir fails on one
// that is there; another is taken).  Without root, make() leaves none(),
// with why(), and the launcher measures without it; as root, a group that
// cannot be made or a control file that refuses its value makes make()
// false: the run stops, never measured without its group.  The
// child joins it before the exec; the figures are read from it during and
// after the run, and remove() kills what is left in it and removes it.
#include "launch.h"

#if defined(__linux__)

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <random>
#include <iterator>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace launch {

namespace {

// Writes `text` to a control file that the kernel may not have (swap
// accounting off, say); false when it is there and refuses the value.
bool write_if_present(const std::string& path, const std::string& text) {
    return access(path.c_str(), F_OK) != 0 || write_text(path, text);
}

// A name for the group that no other run in any namespace holds: the box
// id, when there is one, and 64 random bits.  mkdir makes it or fails.
std::string fresh_name(int box_id) {
    std::random_device random;
    const unsigned long long high = random(), low = random();
    const unsigned long long bits = (high << 32) ^ low;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", bits);
    return "launch-" + (box_id >= 0 ? std::to_string(box_id) + "-" : std::string()) + hex;
}

}  // namespace

bool group::make(const settings& s) {
    if (s.group_memory == 0 || geteuid() != 0) {
        why_ = s.group_memory == 0 ? "not asked for" : "not root";
        return true;
    }
    required_ = true;
    const std::string memory = own("memory", "cgroup"), cpu = own("cpuacct", "cgroup");
    std::vector<std::string> parents;
    if (!memory.empty() && !cpu.empty()) {
        version_ = 1;
        for (const std::string& parent : {memory, cpu, own("pids", "cgroup")}) {
            // Controllers mounted together share one folder.
            if (!parent.empty() &&
                std::find(parents.begin(), parents.end(), parent) == parents.end())
                parents.push_back(parent);
        }
    } else {
        const std::string parent = own("", "cgroup2");
        if (parent.empty()) return fail("no memory and cpuacct controllers, no cgroup2");
        version_ = 2;
        parents.push_back(parent);
    }
    // A name some other run holds already (EEXIST) is given up for another.
    std::string name;
    bool made = false;
    for (int attempt = 0; attempt < 8 && !made; ++attempt) {
        name = fresh_name(s.box_id);
        made = make_dirs(parents, name);
        if (!made && errno != EEXIST) return fail("cannot make " + parents.front() + "/" + name);
    }
    if (!made) return fail("no free name for the group under " + parents.front());
    const auto path = [&](const std::string& parent) {
        return parent.empty() ? std::string() : parent + "/" + name;
    };
    if (version_ == 1) {
        memory_ = path(memory);
        cpu_ = path(cpu);
        pids_ = path(own("pids", "cgroup"));
        const std::string limit = std::to_string(s.group_memory);
        if (!write_text(memory_ + "/memory.limit_in_bytes", limit))
            return fail("cannot set memory.limit_in_bytes");
        if (!write_if_present(memory_ + "/memory.memsw.limit_in_bytes", limit))
            return fail("cannot set memory.memsw.limit_in_bytes");
        if (!write_if_present(memory_ + "/memory.swappiness", "0"))
            return fail("cannot set memory.swappiness");
    } else {
        const std::string& parent = parents.front();
        memory_ = cpu_ = pids_ = path(parent);
        if (!has_controllers(memory_)) {
            write_text(parent + "/cgroup.subtree_control", "+memory +pids");
            if (!has_controllers(memory_))
                return fail("cannot enable memory and pids in " + parent);
        }
        if (!write_text(memory_ + "/memory.max", std::to_string(s.group_memory)))
            return fail("cannot set memory.max");
        if (!write_if_present(memory_ + "/memory.swap.max", "0"))
            return fail("cannot set memory.swap.max");
    }
    if (!pids_.empty() && s.pids_limit != 0 &&
        !write_text(pids_ + "/pids.max", std::to_string(s.pids_limit)))
        return fail("cannot set pids.max");
    return true;
}

// Makes NAME under every parent, or none of them (errno of the failure).
bool group::make_dirs(const std::vector<std::string>& parents, const std::string& name) {
    for (const std::string& parent : parents) {
        const std::string dir = parent + "/" + name;
        if (mkdir(dir.c_str(), 0755) != 0) {
            const int why = errno;
            remove();
            errno = why;
            return false;
        }
        dirs_.push_back(dir);
    }
    return true;
}

// In the child: moves it into every hierarchy's group.
bool group::join() const {
    const std::string self = std::to_string(getpid());
    for (const std::string& dir : dirs_)
        if (!write_text(dir + "/cgroup.procs", self)) return false;
    return true;
}

std::vector<pid_t> group::members() const {
    std::vector<pid_t> found;
    std::istringstream procs(read_text(memory_ + "/cgroup.procs"));
    for (pid_t pid; procs >> pid;) found.push_back(pid);
    return found;
}

long long group::cpu_ns() const {
    if (version_ == 1) return number_in(cpu_ + "/cpuacct.usage");
    const long long usec = keyed(read_text(cpu_ + "/cpu.stat"), "usage_usec");
    return usec < 0 ? -1 : usec * 1000;
}

long long group::memory_now() const {
    return number_in(memory_ + (version_ == 1 ? "/memory.usage_in_bytes" : "/memory.current"));
}

// The peak: v1 and newer v2 kernels keep one; else the sampled figure.
long long group::peak(long long sampled) const {
    const long long kept =
        number_in(memory_ + (version_ == 1 ? "/memory.max_usage_in_bytes" : "/memory.peak"));
    return std::max(kept, sampled);
}

// 2: the OOM killer ended a process; 1: the limit was reached; 0 neither.
int group::limit_hit() const {
    if (version_ == 1) {
        if (keyed(read_text(memory_ + "/memory.oom_control"), "oom_kill") > 0) return 2;
        return number_in(memory_ + "/memory.failcnt") > 0 ? 1 : 0;
    }
    const std::string events = read_text(memory_ + "/memory.events");
    if (keyed(events, "oom_kill") > 0) return 2;
    return keyed(events, "max") > 0 ? 1 : 0;
}

long long group::pids_hit() const {
    return pids_.empty() ? 0 : std::max(0LL, keyed(read_text(pids_ + "/pids.events"), "max"));
}

// Kills every member until the group is empty (the caller reaps them).
void group::kill_all() const {
    if (version_ == 2 && write_text(memory_ + "/cgroup.kill", "1")) return;
    for (const pid_t pid : members()) kill(pid, SIGKILL);
}

void group::remove() {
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

// Gives the group up: false when it was required (the run stops).
bool group::fail(const std::string& why) {
    why_ = why;
    remove();
    version_ = 0;
    memory_ = cpu_ = pids_ = "";
    return !required_;
}

bool group::has_controllers(const std::string& path) {
    std::istringstream words(read_text(path + "/cgroup.controllers"));
    std::set<std::string> found{std::istream_iterator<std::string>(words),
                                std::istream_iterator<std::string>()};
    return found.count("memory") != 0 && found.count("pids") != 0;
}

// This process's group in the hierarchy of `controller` (v1) or the
// unified one (cgroup2, controller ""), as a folder, or "".
std::string group::own(const std::string& controller, const std::string& type) {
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

}  // namespace launch

#endif  // __linux__
