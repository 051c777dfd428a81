// The box: the one folder a sandboxed command may write.  As root, a tmpfs
// mounted on the empty folder given, owned by the run's user, with the
// quotas asked for, removed by unmounting it; else the folder as it is,
// emptied entry by entry at the end.  The files given are copied in before
// the run; after it, the collected name is copied out only when it is a
// regular file within the output limit, never following a link or opening
// a special file.  As root, the box belongs to the run's user alone (0700),
// and each run holds a box id of its own (claim_box_id).
#include "launch.h"

#if defined(__linux__)

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace launch {
namespace {

// Copies `from` to `to`; at most `most` bytes when it is not 0.
bool pump(int from, int to, unsigned long long most) {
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

bool copy(int dir, const std::string& name, const std::string& dest) {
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

// Empties a folder the run wrote, without recursion: it walks down one
// folder at a time (opened without following a link), keeping only the
// names of the way down, and removes every entry once nothing is below.
// Only folders are ever opened.  The run may have taken the rights to
// one away (mode 000, or no write right): each is given back to its
// owner before it is entered, and a folder that still cannot be opened
// or removed is left, once, so that the walk always ends.
void empty(const std::string& top) {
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

// The folder of the box ids' locks: root's alone, never a link.
constexpr const char* lock_dir = "/run/launch";

bool lock_dir_ready() {
    if (mkdir(lock_dir, 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    return lstat(lock_dir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == 0 &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The descriptor holding box `id`'s lock, or -1 when another run holds it.
int lock_box(int id) {
    const std::string path = std::string(lock_dir) + "/box-" + std::to_string(id);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    close(fd);
    return -1;
}

}  // namespace

// The id's lock is an flock on a file of a root-owned folder: one holder at
// a time, across PID namespaces that share the folder, dropped by the
// kernel however the launcher ends (the descriptor is never inherited: the
// child closes every descriptor above 2).  The lock files stay, never
// unlinked: a run could lock a file another had just removed.  An id whose
// user already runs a process (a run that lost its launcher, a stranger) is
// passed over.
bool claim_box_id(settings& s) {
    const bool needed = s.box_id >= 0 || s.box_user;
    if (!needed || geteuid() != 0) {
        if (s.box_user) s.switch_user = false;  // without root, --user goes
        return true;
    }
    if (!lock_dir_ready()) {
        std::fprintf(stderr, "launch: %s is not a folder of root's alone\n", lock_dir);
        return false;
    }
    const std::set<uid_t> busy = users_running();
    const int first = s.box_id >= 0 ? s.box_id : 0, last = s.box_id >= 0 ? s.box_id : box_ids - 1;
    for (int id = first; id <= last; ++id) {
        const uid_t uid = first_box_uid + static_cast<uid_t>(id);
        if (busy.count(uid) != 0) continue;
        if (lock_box(id) < 0) continue;
        // Kept open to the launcher's end.
        s.box_id = id;
        if (s.box_user) {
            s.uid = uid;
            s.gid = static_cast<gid_t>(uid);
        }
        return true;
    }
    if (s.box_id >= 0)
        std::fprintf(stderr, "launch: box %d is in use\n", s.box_id);
    else
        std::fprintf(stderr, "launch: every box id is in use\n");
    return false;
}

// "none", "tmpfs" or "dir"; false (with a message) when it cannot be used.
bool box::make(const settings& s) {
    if (s.box.empty()) return true;
    path_ = s.box;
    kind_ = "dir";
    if (geteuid() == 0) {
        // 0700 to the run's user: no other run, no other user of the host
        // (the old shared run user, say) reaches it.
        std::string options = s.switch_user ? "mode=0700" : "mode=0755";
        if (s.box_size != 0) options += ",size=" + std::to_string(s.box_size);
        if (s.box_inodes != 0) options += ",nr_inodes=" + std::to_string(s.box_inodes);
        if (s.switch_user)
            options += ",uid=" + std::to_string(s.uid) + ",gid=" + std::to_string(s.gid);
        if (mount("launch-box", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            kind_ = "tmpfs";
        else if (s.switch_user &&
                 (chown(path_.c_str(), s.uid, s.gid) != 0 || chmod(path_.c_str(), 0700) != 0))
            return complain("cannot hand over " + path_);
    }
    for (const auto& [src, name] : s.box_files)
        if (!copy_in(src, name)) return false;
    copied_kib_ = space_kib();
    return true;
}

// The space the run added to the box.  The files copied in are left
// out: the launcher wrote them, so the run's group was never charged
// for their pages.
long long box::used_kib() const { return std::max(0LL, space_kib() - copied_kib_); }

// What NAME is, copied to DEST when it is a regular file within `limit`.
// No process of the run is left by then, so nothing changes under it.
std::pair<const char*, long long> box::collect(const std::string& name, const std::string& dest,
                                               unsigned long long limit) const {
    const int dir = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return {"none", 0};
    struct stat info {};
    std::pair<const char*, long long> found{"none", 0};
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        found = {"other", 0};
        if (S_ISREG(info.st_mode)) {
            found = {"file", static_cast<long long>(info.st_size)};
            // What it holds of the box's memory: its blocks, at most its
            // size in pages (space reserved past its end is not the answer).
            const long long page = 4096;
            const long long sized = (static_cast<long long>(info.st_size) + page - 1) / page * page;
            output_kib_ = std::min(static_cast<long long>(info.st_blocks) * 512, sized) / 1024;
            if (limit != 0 && static_cast<unsigned long long>(info.st_size) > limit)
                found.first = "large";
            else if (!copy(dir, name, dest))
                found.first = "other";
        }
    }
    close(dir);
    return found;
}

void box::remove() {
    if (path_.empty()) return;
    if (std::strcmp(kind_, "tmpfs") == 0) umount2(path_.c_str(), MNT_DETACH);
    else empty(path_);
    path_.clear();
}

long long box::space_kib() const {
    struct statvfs fs {};
    if (std::strcmp(kind_, "tmpfs") != 0 || statvfs(path_.c_str(), &fs) != 0) return 0;
    return static_cast<long long>((fs.f_blocks - fs.f_bfree) * fs.f_frsize / 1024);
}

bool box::complain(const std::string& why) {
    std::fprintf(stderr, "launch: %s: %s\n", why.c_str(), std::strerror(errno));
    return false;
}

bool box::copy_in(const std::string& src, const std::string& name) {
    const int from = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string to_path = path_ + "/" + name;
    const int to =
        open(to_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool done = from >= 0 && to >= 0 && pump(from, to, 0);
    if (from >= 0) close(from);
    if (to >= 0) done = close(to) == 0 && done;
    return done || complain("cannot copy " + src + " into the box");
}

}  // namespace launch

#endif  // __linux__
