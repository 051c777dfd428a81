// libFuzzer target for segment_tree: a byte string becomes a tree size and a
// sequence of updates and gets; every get is checked against a count of how
// often each coordinate was covered, and the tree's shape and invariants are
// checked after every operation.  Any mismatch aborts.
//
// Layout of the input (little-endian, missing bytes read as 0):
//   bytes 0-1   n = value % 1100 - 3, so -3 .. 1096 (size 1 for n <= 1)
//   then per operation, 5 bytes:
//     byte 0    bit 0: 1 = update, 0 = get;
//               bit 1: qlo far below 0; bit 2: qhi far past the tree
//     bytes 1-2 qlo, bytes 3-4 qhi, each mapped into -4 .. size + 4
//   An empty or reversed request is turned into a non-empty one, since the
//   tree's callers never pass one.
//
//   {0x05, 0x00,  0x01, 0x06, 0x00, 0x09, 0x00,  0x00, 0x08, 0x00, 0x09, 0x00}
//   n = 2, so size 2: update [2, 5) (clipped: nothing), then get [4, 5) == 0.
#include "segment_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

class byte_source {
public:
    byte_source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    std::uint32_t u8() { return pos_ < size_ ? data_[pos_++] : 0u; }

    std::uint32_t u16() {
        const std::uint32_t low = u8();
        return low | (u8() << 8);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

[[noreturn]] void fail(const char* what, int qlo, int qhi) {
    std::fprintf(stderr, "segment_tree_fuzz: %s (request [%d, %d))\n", what, qlo, qhi);
    std::abort();
}

void check(bool holds, const char* what, int qlo = 0, int qhi = 0) {
    if (!holds) fail(what, qlo, qhi);
}

// The shape the constructor promises and invariant 1 (pending adds >= 0).
void check_shape(const segment_tree& tree, int n) {
    const std::size_t entries = 2 * static_cast<std::size_t>(tree.size) + 1;
    check(tree.size >= 1 && (tree.size & (tree.size - 1)) == 0, "size is not a power of two");
    check(tree.size >= n && (tree.size == 1 || tree.size / 2 < n),
          "size is not the smallest power of two >= n");
    check(tree.sum.size() == entries && tree.add.size() == entries, "array sizes");
    check(tree.sum[0] == 0 && tree.add[0] == 0, "entry 0 was written");
    check(tree.sum[entries - 1] == 0 && tree.add[entries - 1] == 0, "entry 2*size was written");
    for (const std::int32_t pending : tree.add) check(pending >= 0, "negative pending add");
    for (const std::int64_t total : tree.sum) check(total >= 0, "negative sum");
}

// Invariant 3, node by node: a node's sum or pending add is positive exactly
// when some coordinate of its range has been covered by updates that reached
// the node.  An update that covers a coordinate and has not reached the node
// is held as a pending add by one of its ancestors, so a coordinate covered
// c times has c - held of them reached, where held is the pending adds of the
// node's ancestors, the same for every coordinate of the range.
// `most` and `held` are scratch space of 2 * size entries, kept across calls.
void check_coverage(const segment_tree& tree, const std::vector<int>& covered,
                    std::vector<std::int64_t>& most, std::vector<std::int64_t>& held) {
    const std::size_t leaves = static_cast<std::size_t>(tree.size);
    // most[k]: the most often any coordinate of node k's range is covered;
    // held[k]: the pending adds of node k's ancestors.
    for (std::size_t k = 2 * leaves - 1; k >= 1; --k) {
        most[k] = k >= leaves ? covered[k - leaves] : std::max(most[2 * k], most[2 * k + 1]);
    }
    held[1] = 0;
    for (std::size_t k = 2; k < 2 * leaves; ++k) held[k] = held[k / 2] + tree.add[k / 2];
    for (std::size_t k = 1; k < 2 * leaves; ++k) {
        check(most[k] >= held[k], "a node holds more pending adds than its coverage");
        check((tree.sum[k] > 0 || tree.add[k] > 0) == (most[k] > held[k]),
              "a node's marker disagrees with the coverage that reached it");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    byte_source in(data, size);
    const int n = static_cast<int>(in.u16() % 1100) - 3;
    segment_tree tree(n);
    check_shape(tree, n);

    // covered[x]: how many updates covered coordinate x.
    std::vector<int> covered(static_cast<std::size_t>(tree.size), 0);
    std::vector<std::int64_t> most(2 * covered.size()), held(2 * covered.size());
    const std::uint32_t span = static_cast<std::uint32_t>(tree.size) + 9;
    constexpr int far_low = std::numeric_limits<int>::min();
    constexpr int far_high = std::numeric_limits<int>::max();

    while (!in.empty()) {
        const std::uint32_t op = in.u8();
        const std::uint32_t raw_lo = in.u16();
        const std::uint32_t raw_hi = in.u16();
        int qlo = static_cast<int>(raw_lo % span) - 4;
        int qhi = static_cast<int>(raw_hi % span) - 4;
        if ((op & 2u) != 0) qlo = far_low + static_cast<int>(raw_lo);
        if ((op & 4u) != 0) qhi = far_high - static_cast<int>(raw_hi);
        if (qlo > qhi) std::swap(qlo, qhi);
        if (qlo == qhi) ++qhi;  // qhi <= size + 4 here, far from overflow

        const int from = std::max(qlo, 0);
        const int to = std::min(qhi, tree.size);
        if ((op & 1u) != 0) {
            tree.update(1, qlo, qhi, 0, tree.size);
            for (int x = from; x < to; ++x) ++covered[static_cast<std::size_t>(x)];
        } else {
            const std::int64_t got = tree.get(1, qlo, qhi, 0, tree.size);
            bool any = false;
            for (int x = from; x < to && !any; ++x) any = covered[static_cast<std::size_t>(x)] > 0;
            check(got >= 0, "get returned a negative value", qlo, qhi);
            check((got > 0) == any, any ? "get missed a covered coordinate"
                                        : "get found coverage where there is none",
                  qlo, qhi);
        }
        check_shape(tree, n);
        // After every operation on the small trees, where the root's own
        // steps are often the ones taken; on a large one the check would cost
        // several times the operations, so it comes once, at the end.
        if (tree.size <= 64) check_coverage(tree, covered, most, held);
    }
    check_coverage(tree, covered, most, held);

    // Every coordinate, one at a time: the tree agrees with the count.
    for (int x = 0; x < tree.size; ++x) {
        const bool any = covered[static_cast<std::size_t>(x)] > 0;
        check((tree.get(1, x, x + 1, 0, tree.size) > 0) == any, "final single-coordinate get",
              x, x + 1);
    }
    return 0;
}
