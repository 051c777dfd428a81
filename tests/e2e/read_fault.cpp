// read_fault: a shim preloaded by the end-to-end runner (LD_PRELOAD) around
// read(2), so that a test can make reading the input fail part-way, as a
// failing disk would.
//
// Reads from a descriptor open on the file named by READ_FAULT_FILE (a path
// from the working directory; the same device and inode) return its bytes up
// to the offset READ_FAULT_AFTER, then fail with EIO.  Every other read is
// passed on untouched.
//
//   READ_FAULT_FILE=pyramid.in READ_FAULT_AFTER=8 LD_PRELOAD=.../libread_fault.so tree_solver
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using read_function = ssize_t (*)(int, void*, std::size_t);

bool watched(int fd) {
    const char* name = std::getenv("READ_FAULT_FILE");
    struct stat opened {};
    struct stat named {};
    return name != nullptr && fstat(fd, &opened) == 0 && stat(name, &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
    static const read_function next_read =
        reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read"));
    if (!watched(fd)) return next_read(fd, buffer, count);
    const char* after_text = std::getenv("READ_FAULT_AFTER");
    const long long after = after_text != nullptr ? std::atoll(after_text) : 0;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || at >= after) {
        errno = EIO;
        return -1;
    }
    const auto left = static_cast<unsigned long long>(after - at);
    return next_read(fd, buffer, static_cast<std::size_t>(std::min<unsigned long long>(count, left)));
}
