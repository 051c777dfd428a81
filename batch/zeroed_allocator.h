#pragma once
// zeroed_allocator: an allocator for arrays that start out all zero, whose
// large blocks no one writes before the program does.
//
// Constructing an entry without a value writes nothing: the storage is zero
// already.  So an array resized from empty holds zeros that were never
// written, and pages no operation reaches are never touched.  Growing a
// vector again after shrinking it would leave the old values in place
// instead of zeros, so such a vector is only ever resized from empty (it may
// grow by insertions, which write their values).
//   std::vector<int, zeroed_allocator<int>> v;  v.resize(3);  // {0, 0, 0}
//
// Blocks of mapped_bytes and more are taken from the kernel as an anonymous
// private mapping: zero pages, written first by the program.  The C
// library's allocator would write them itself under a debugging setting:
// glibc's calloc and malloc, with MALLOC_PERTURB_ set (as BAPCtools runs a
// submission), fill every block they hand out, so all of a large table the
// program mostly leaves alone would be written before its first use.  Where
// the mapping is not available or fails, calloc stands in.  A mapped block
// begins at the mapping's start, page-aligned, so that advice on its pages
// (prefer_huge_pages in batch/task_files.h) reaches its first entries.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// mmap is POSIX; where it or an anonymous mapping is missing, calloc serves
// every block.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
#if defined(MAP_ANONYMOUS) && defined(MAP_FAILED)
#define ZEROED_ALLOCATOR_MMAP 1
#else
#define ZEROED_ALLOCATOR_MMAP 0
#endif

namespace zeroed_blocks {

// The smallest block taken from the kernel; smaller ones come from calloc,
// whose filling them under MALLOC_PERTURB_ costs little.
constexpr std::size_t mapped_bytes = std::size_t{1} << 20;
// A large block is followed by a record of how it was obtained: the length
// of its mapping, or 0 for calloc.
constexpr std::size_t record_bytes = sizeof(std::size_t);
constexpr std::size_t record_align = alignof(std::max_align_t);
// Mappings are whole 2 MiB pages, so that a kernel that places large
// anonymous mappings on 2 MiB boundaries does so, and huge pages can hold the
// block from its first entry.
constexpr std::size_t mapping_unit = std::size_t{1} << 21;

inline std::size_t record_offset(std::size_t bytes) {
    return (bytes + record_align - 1) / record_align * record_align;
}

// A zeroed block of `bytes` >= mapped_bytes, or null.
inline void* take(std::size_t bytes) noexcept {
    const std::size_t offset = record_offset(bytes);
    if (offset < bytes || offset > static_cast<std::size_t>(-1) - record_bytes - mapping_unit) {
        return nullptr;
    }
    const std::size_t whole = offset + record_bytes;
    char* block = nullptr;
    std::size_t mapped = 0;
#if ZEROED_ALLOCATOR_MMAP
    const std::size_t length = (whole + mapping_unit - 1) / mapping_unit * mapping_unit;
    void* const m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
    if (m != MAP_FAILED) {
        block = static_cast<char*>(m);
        mapped = length;
    }
#endif
    if (block == nullptr) block = static_cast<char*>(std::calloc(whole, 1));
    if (block == nullptr) return nullptr;
    std::memcpy(block + offset, &mapped, record_bytes);
    return block;
}

// Gives back a block that take(bytes) returned.
inline void give_back(void* block, std::size_t bytes) noexcept {
    std::size_t mapped = 0;
    std::memcpy(&mapped, static_cast<char*>(block) + record_offset(bytes), record_bytes);
#if ZEROED_ALLOCATOR_MMAP
    if (mapped != 0) {
        munmap(block, mapped);
        return;
    }
#endif
    std::free(block);
}

}  // namespace zeroed_blocks

template <class T>
struct zeroed_allocator {
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t),
                  "calloc's blocks hold an entry at their start");

    zeroed_allocator() noexcept = default;
    template <class U>
    zeroed_allocator(const zeroed_allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        void* const p = bytes >= zeroed_blocks::mapped_bytes ? zeroed_blocks::take(bytes)
                                                             : std::calloc(n, sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) >= zeroed_blocks::mapped_bytes) {
            zeroed_blocks::give_back(p, n * sizeof(T));
        } else {
            std::free(p);
        }
    }

    // What resize() asks for a new entry: nothing is done.  The storage
    // holds objects of a trivial type already, with the value of its bytes,
    // 0; a placement new would give them an indeterminate value instead.
    template <class U>
    void construct(U*) noexcept {
        static_assert(std::is_trivially_default_constructible<U>::value &&
                          std::is_trivially_destructible<U>::value,
                      "only entries of a trivial type can be left as the zeroed storage holds them");
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    // Every instance can free what another allocated.
    friend bool operator==(const zeroed_allocator&, const zeroed_allocator&) noexcept {
        return true;
    }
    friend bool operator!=(const zeroed_allocator&, const zeroed_allocator&) noexcept {
        return false;
    }
};

// An array with this allocator is a growable array of values like any
// std::vector: one equals a standard vector holding the same values.
template <class T>
bool operator==(const std::vector<T, zeroed_allocator<T>>& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
template <class T>
bool operator==(const std::vector<T>& a, const std::vector<T, zeroed_allocator<T>>& b) {
    return b == a;
}
template <class T>
bool operator!=(const std::vector<T, zeroed_allocator<T>>& a, const std::vector<T>& b) {
    return !(a == b);
}
template <class T>
bool operator!=(const std::vector<T>& a, const std::vector<T, zeroed_allocator<T>>& b) {
    return !(b == a);
}
