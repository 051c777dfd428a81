// alloc_fault: a shim preloaded by the end-to-end runner (LD_PRELOAD) around
// the allocation functions, so that a test can make the k-th allocation of a
// run fail, as memory that runs out at that moment would, or every one from
// the k-th on, as a tight limit would.
//
// Counts the allocations made once main has started (malloc, calloc,
// realloc, the aligned C allocations, every form of operator new and new[],
// and the program's own anonymous mmap calls, which take memory from the
// kernel directly); the one numbered ALLOC_FAULT_AT (from 1) fails, and with
// ALLOC_FAULT_FROM set, every one from that number on fails: the C functions
// return null with errno ENOMEM (posix_memalign returns ENOMEM, mmap
// MAP_FAILED), as the C library's own do, a throwing operator new throws
// std::bad_alloc, a nothrow one returns null.  The C library's own mappings
// (malloc's large blocks) are made inside it and never reach this mmap.
// Every other allocation is passed on.  When ALLOC_FAULT_REPORT names a file,
// the count reached is written there at exit, so a table can tell that its k
// covered the whole run.
//
// Calls between the shim and the next allocator count once: operator new
// passed on to the C++ library reaches malloc again, which is then not
// counted.  The next functions are looked up with dlsym, which may itself
// allocate before they are known; such requests are served from a small
// static block that is never freed.  The programs are single-threaded, so
// the counters are plain statics (a thread-local would allocate).
//
//   ALLOC_FAULT_AT=3 LD_PRELOAD=.../liballoc_fault.so tree_solver
//   ALLOC_FAULT_FROM=3 LD_PRELOAD=.../liballoc_fault.so tree_solver
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/types.h>

namespace {

using malloc_function = void* (*)(std::size_t);
using calloc_function = void* (*)(std::size_t, std::size_t);
using realloc_function = void* (*)(void*, std::size_t);
using free_function = void (*)(void*);
using main_function = int (*)(int, char**, char**);
using start_function = int (*)(main_function, int, char**, void (*)(), void (*)(), void (*)(),
                               void*);

malloc_function next_malloc = nullptr;
calloc_function next_calloc = nullptr;
realloc_function next_realloc = nullptr;
free_function next_free = nullptr;

// Room for what dlsym asks before the next functions are known.
alignas(std::max_align_t) char bootstrap[4096];
std::size_t bootstrap_used = 0;
bool resolving = false;

bool armed = false;     // main has started
bool passing = false;   // inside a call passed on from operator new
long long counted = 0;  // allocations counted so far
long long fail_at = 0;  // the one that fails; 0 for none
long long fail_from = 0;  // the first of those that all fail; 0 for none
main_function real_main = nullptr;

bool from_bootstrap(const void* p) {
    const char* c = static_cast<const char*>(p);
    return c >= bootstrap && c < bootstrap + sizeof bootstrap;
}

void* bootstrap_block(std::size_t bytes) {
    const std::size_t align = alignof(std::max_align_t);
    const std::size_t rounded = (bytes + align - 1) / align * align;
    if (rounded > sizeof bootstrap - bootstrap_used) return nullptr;
    void* p = bootstrap + bootstrap_used;
    bootstrap_used += rounded;
    return p;  // static storage: already zero
}

void resolve() {
    if (next_free != nullptr || resolving) return;
    resolving = true;
    next_malloc = reinterpret_cast<malloc_function>(dlsym(RTLD_NEXT, "malloc"));
    next_calloc = reinterpret_cast<calloc_function>(dlsym(RTLD_NEXT, "calloc"));
    next_realloc = reinterpret_cast<realloc_function>(dlsym(RTLD_NEXT, "realloc"));
    next_free = reinterpret_cast<free_function>(dlsym(RTLD_NEXT, "free"));
    resolving = false;
}

// True when this allocation is one that fails.
bool fails() {
    if (!armed || passing) return false;
    ++counted;
    return counted == fail_at || (fail_from != 0 && counted >= fail_from);
}

// A failed C allocation: null, with the reason the C library gives.
void* failed() {
    errno = ENOMEM;
    return nullptr;
}

void report() {
    const char* path = std::getenv("ALLOC_FAULT_REPORT");
    armed = false;
    if (path == nullptr) return;
    if (std::FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%lld\n", counted);
        std::fclose(f);
    }
}

int counting_main(int argc, char** argv, char** env) {
    const char* at = std::getenv("ALLOC_FAULT_AT");
    fail_at = at != nullptr ? std::atoll(at) : 0;
    const char* from = std::getenv("ALLOC_FAULT_FROM");
    fail_from = from != nullptr ? std::atoll(from) : 0;
    std::atexit(report);
    armed = true;
    return real_main(argc, argv, env);
}

// operator new and new[] in every form: counted here, then passed on to the
// next one (the C++ library's, or a sanitizer's) with the C functions
// uncounted.
template <class Next>
void* pass_on(Next next) {
    passing = true;
    void* p = next();
    passing = false;
    return p;
}

template <class Signature>
Signature next_symbol(const char* name) {
    return reinterpret_cast<Signature>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// Wraps main, so that what the loader and the libraries' start-up allocate is
// not counted.
int __libc_start_main(main_function main, int argc, char** argv, void (*init)(),
                      void (*fini)(), void (*rtld_fini)(), void* stack_end) {
    static const start_function next = next_symbol<start_function>("__libc_start_main");
    real_main = main;
    return next(counting_main, argc, argv, init, fini, rtld_fini, stack_end);
}

void* malloc(std::size_t bytes) {
    resolve();
    if (next_malloc == nullptr) return bootstrap_block(bytes);
    return fails() ? failed() : next_malloc(bytes);
}

void* calloc(std::size_t count, std::size_t size) {
    resolve();
    if (next_calloc == nullptr) {
        return size != 0 && count > sizeof bootstrap / size ? nullptr
                                                            : bootstrap_block(count * size);
    }
    return fails() ? failed() : next_calloc(count, size);
}

void* realloc(void* p, std::size_t bytes) {
    resolve();
    if (from_bootstrap(p) || next_realloc == nullptr) {
        // The old size is not kept: copy what the static block can hold.
        void* q = malloc(bytes);
        if (q != nullptr && from_bootstrap(p)) {
            const std::size_t held = static_cast<std::size_t>(
                bootstrap + sizeof bootstrap - static_cast<const char*>(p));
            std::memcpy(q, p, bytes < held ? bytes : held);
        }
        return q;
    }
    return fails() ? failed() : next_realloc(p, bytes);
}

// The aligned C allocations, counted like the others (no program of the
// project asks for them today; a library call that does is still covered).
int posix_memalign(void** p, std::size_t align, std::size_t bytes) {
    static const auto next =
        next_symbol<int (*)(void**, std::size_t, std::size_t)>("posix_memalign");
    return fails() ? ENOMEM : next(p, align, bytes);
}

void* aligned_alloc(std::size_t align, std::size_t bytes) {
    static const auto next = next_symbol<void* (*)(std::size_t, std::size_t)>("aligned_alloc");
    return fails() ? failed() : next(align, bytes);
}

void* memalign(std::size_t align, std::size_t bytes) {
    static const auto next = next_symbol<void* (*)(std::size_t, std::size_t)>("memalign");
    return fails() ? failed() : next(align, bytes);
}

// A mapping of a file is not an allocation and passes uncounted.
void* mmap(void* address, std::size_t bytes, int protection, int flags, int fd, off_t offset) {
    static const auto next =
        next_symbol<void* (*)(void*, std::size_t, int, int, int, off_t)>("mmap");
    if ((flags & MAP_ANONYMOUS) != 0 && fails()) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return next(address, bytes, protection, flags, fd, offset);
}

void free(void* p) {
    if (p == nullptr || from_bootstrap(p)) return;
    resolve();
    next_free(p);
}

}  // extern "C"

void* operator new(std::size_t bytes) {
    static const auto next = next_symbol<void* (*)(std::size_t)>("_Znwm");
    if (fails()) throw std::bad_alloc();
    return pass_on([&] { return next(bytes); });
}

void* operator new[](std::size_t bytes) {
    static const auto next = next_symbol<void* (*)(std::size_t)>("_Znam");
    if (fails()) throw std::bad_alloc();
    return pass_on([&] { return next(bytes); });
}

void* operator new(std::size_t bytes, const std::nothrow_t& tag) noexcept {
    static const auto next =
        next_symbol<void* (*)(std::size_t, const std::nothrow_t&)>("_ZnwmRKSt9nothrow_t");
    if (fails()) return nullptr;
    return pass_on([&] { return next(bytes, tag); });
}

void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
    static const auto next =
        next_symbol<void* (*)(std::size_t, const std::nothrow_t&)>("_ZnamRKSt9nothrow_t");
    if (fails()) return nullptr;
    return pass_on([&] { return next(bytes, tag); });
}

void* operator new(std::size_t bytes, std::align_val_t align) {
    static const auto next =
        next_symbol<void* (*)(std::size_t, std::align_val_t)>("_ZnwmSt11align_val_t");
    if (fails()) throw std::bad_alloc();
    return pass_on([&] { return next(bytes, align); });
}

void* operator new[](std::size_t bytes, std::align_val_t align) {
    static const auto next =
        next_symbol<void* (*)(std::size_t, std::align_val_t)>("_ZnamSt11align_val_t");
    if (fails()) throw std::bad_alloc();
    return pass_on([&] { return next(bytes, align); });
}
