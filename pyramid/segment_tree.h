// segment_tree: which integer coordinates of [0, size) have been covered by
// range updates.
//
// A lazy range-add tree over a power-of-two number of coordinates, with a
// 64-bit sum and a 32-bit pending add per node.  Only whether get() returns 0
// or a positive value means anything: the sums mark coverage, they are not
// exact totals (a push-down moves pending adds to the children without
// raising their sums, and get() answers 1 at the first fully covered node).
//
//   segment_tree t(8);                  // t.size == 8
//   t.update(1, 2, 5, 0, t.size);       // cover [2, 5)
//   t.get(1, 4, 5, 0, t.size) > 0;      // true: 4 is covered
//   t.get(1, 5, 8, 0, t.size) == 0;     // true: 5, 6, 7 are not
//
// Callers pass node 1, lo 0 and hi == size; other node/lo/hi combinations
// occur only in the recursion.  Requests are half-open and non-empty
// (qlo < qhi); the part of a request outside [0, size) is ignored.  get() folds
// pending adds into leaves and recomputes sums, so it needs a mutable tree.
#pragma once

#include "batch/zeroed_allocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The tree's arrays are growable arrays of values like any std::vector, with
// zeroed_allocator: one equals a standard vector holding the same values.
//   segment_tree t(1);  t.sum == std::vector<std::int64_t>(3, 0);  // true
class segment_tree {
public:
    // The number of coordinates the root spans: a power of two in [1, 2^30].
    int size;
    // Per node (index 1 .. 2*size-1; entries 0 and 2*size stay 0): the
    // coverage marker.  A node's sum or its pending add is positive exactly
    // when some coordinate of its range is covered by updates that have
    // reached the node (pending adds still held by its ancestors do not
    // count).  Only zero or positive means anything, not the value.
    std::vector<std::int64_t, zeroed_allocator<std::int64_t>> sum;
    // Per node: updates that covered the node's whole range and have not been
    // passed on to its children.  Never negative.
    std::vector<std::int32_t, zeroed_allocator<std::int32_t>> add;

    // The most coordinates a tree spans.
    static constexpr int max_coordinates = 1 << 30;
    // The bytes of sum and add in a tree built for n <= max_coordinates
    // coordinates: 2 * size + 1 entries of each.  Throws std::length_error
    // above max_coordinates, as the constructor does.
    static std::uint64_t bytes_for(int n);

    // Spans the smallest power of two >= n coordinates (1 for n <= 1).
    // Requires n <= max_coordinates; throws std::length_error above it.  `requests` is
    // how many update() and get() calls the caller expects, an estimate: a
    // tree with few entries per request has its arrays put on huge pages
    // (see the constructor); 0 never asks for them.
    explicit segment_tree(int n, std::size_t requests = 0);
    // Releases add, then sum (reverse declaration order).
    ~segment_tree() = default;

    // Covers the coordinates of [qlo, qhi) inside [lo, hi) once more; an
    // empty or reversed request covers nothing.  Builds without NDEBUG (the
    // sanitizer and fuzz builds) assert that node, lo and hi are a node and
    // its range, and for get() that the request is non-empty.
    void update(int node, int qlo, int qhi, int lo, int hi);
    // 0 when no coordinate of [qlo, qhi) inside [lo, hi) is covered,
    // positive otherwise.
    std::int64_t get(int node, int qlo, int qhi, int lo, int hi);

private:
    // True when [lo, hi) is the range of node `node` in this tree.
    bool is_node(int node, int lo, int hi) const;
    // The steps both operations share: a leaf's pending add moved into its
    // sum, and an internal node's sum recomputed from its children's sums and
    // its own pending add.
    void fold_leaf(std::size_t i);
    void recompute(std::size_t i, int lo, int hi);
    // The last steps on a node that the request overlaps in part: update's
    // push-down and its visits of both halves, get's visits and recompute.
    // Kept out of line, so that the compiler copies update() and get() into
    // them rather than the reverse: a child that is a leaf or that the
    // request holds or misses is then visited without a call.  bench/run,
    // tree_solver on random intervals, n = 10^6, against these steps written
    // inside update() and get() (2026-12-17, two interleaved runs): 0.66 of
    // the time for M = 10^7 (1.63 s against 2.48 s), 0.84 for M = 10^6.
    [[gnu::noinline]] void update_halves(int node, int qlo, int qhi, int lo, int hi);
    [[gnu::noinline]] std::int64_t get_halves(int node, int qlo, int qhi, int lo, int hi);
};
