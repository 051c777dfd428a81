#include "segment_tree.h"

#include <cstddef>
#include <stdexcept>

namespace {
constexpr int max_size = 1 << 30;

// Array index of a node: node numbers are positive and below 2^31.
constexpr std::size_t index_of(int node) { return static_cast<std::size_t>(node); }
}

segment_tree::segment_tree(int n) : size(0) {
    // Above 2^30 the doubling below would overflow; refuse rather than guess.
    if (n > max_size) throw std::length_error("segment_tree: more than 2^30 coordinates");
    int s = 1;
    while (s < n) s *= 2;
    // 2*s + 1 exceeds the int range at s = 2^30, so count in size_t.
    const std::size_t entries = 2 * static_cast<std::size_t>(s) + 1;
    sum.resize(entries);
    add.resize(entries);
    size = s;
}

// Both operations descend only through nodes the request overlaps partially.
// The children of such a node are visited by update_child() / get_child(),
// which carry out a visit of a leaf, of a node outside the request and of a
// node inside it in place, so the recursion follows the (at most two) paths
// of partially overlapped nodes.  A partially overlapped node is never a leaf
// and holds no pending add once its children are visited (update pushes it
// down, get has returned 1 before), so its recomputed sum is the children's
// total.

void segment_tree::update(int node, int qlo, int qhi, int lo, int hi) {
    const std::size_t i = index_of(node), l = 2 * i, r = l + 1;
    const bool leaf = hi == lo + 1;
    if (leaf) {
        sum[i] += add[i];
        add[i] = 0;
    }
    if (qhi <= lo || hi <= qlo) return;
    if (qlo <= lo && hi <= qhi) {
        if (leaf) {
            sum[i] += 1;
        } else {
            add[i] += 1;
            sum[i] = sum[l] + sum[r] + static_cast<std::int64_t>(hi - lo) * add[i];
        }
        return;
    }
    // Partial overlap, so this is not a leaf.  lo + hi <= 2^31 - 1.
    const int mid = (lo + hi) / 2;
    // Unconditional, like the rest of the walk: the path then depends on the
    // coordinates alone, and no branch waits for a load from a cold line.
    add[l] += add[i];
    add[r] += add[i];
    add[i] = 0;
    update_child(2 * node, qlo, qhi, lo, mid);
    update_child(2 * node + 1, qlo, qhi, mid, hi);
    sum[i] = sum[l] + sum[r];
}

inline void segment_tree::update_child(int node, int qlo, int qhi, int lo, int hi) {
    const std::size_t i = index_of(node), l = 2 * i, r = l + 1;
    if (hi == lo + 1) {
        // A leaf: fold, then count it when the request holds its coordinate
        // (for a leaf, overlapping the request and lying inside it coincide).
        std::int64_t s = sum[i] + add[i];
        add[i] = 0;
        if (qlo <= lo && lo < qhi) s += 1;
        sum[i] = s;
        return;
    }
    if (qhi <= lo || hi <= qlo) return;
    if (qlo <= lo && hi <= qhi) {
        add[i] += 1;
        sum[i] = sum[l] + sum[r] + static_cast<std::int64_t>(hi - lo) * add[i];
        return;
    }
    update(node, qlo, qhi, lo, hi);
}

std::int64_t segment_tree::get(int node, int qlo, int qhi, int lo, int hi) {
    const std::size_t i = index_of(node), l = 2 * i, r = l + 1;
    const bool leaf = hi == lo + 1;
    if (leaf) {
        sum[i] += add[i];
        add[i] = 0;
    }
    if (qhi <= lo || hi <= qlo) return 0;
    // The whole node is covered and the request meets it: no need to descend.
    if (add[i] > 0) return 1;
    if (qlo <= lo && hi <= qhi) return sum[i];
    // Partial overlap: not a leaf, and the pending add is 0, so nothing to push.
    const int mid = (lo + hi) / 2;
    const std::int64_t left = get_child(2 * node, qlo, qhi, lo, mid);
    const std::int64_t right = get_child(2 * node + 1, qlo, qhi, mid, hi);
    sum[i] = sum[l] + sum[r];
    return left + right;
}

inline std::int64_t segment_tree::get_child(int node, int qlo, int qhi, int lo, int hi) {
    const std::size_t i = index_of(node);
    if (hi == lo + 1) {
        // A leaf: fold; it then holds no pending add, and it meets the
        // request exactly when it lies inside it.
        const std::int64_t s = sum[i] + add[i];
        add[i] = 0;
        sum[i] = s;
        return qlo <= lo && lo < qhi ? s : 0;
    }
    if (qhi <= lo || hi <= qlo) return 0;
    if (add[i] > 0) return 1;
    if (qlo <= lo && hi <= qhi) return sum[i];
    return get(node, qlo, qhi, lo, hi);
}
