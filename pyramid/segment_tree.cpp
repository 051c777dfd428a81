#include "segment_tree.h"

#include "batch/task_files.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {
// The smallest power of two >= n (1 for n <= 1), for n <= max_coordinates.
int span_for(int n) {
    int s = 1;
    while (s < n) s *= 2;
    return s;
}

// Array index of a node: node numbers are positive and below 2^31.
constexpr std::size_t index_of(int node) { return static_cast<std::size_t>(node); }

using task_files::prefer_huge_pages;
}  // namespace

std::uint64_t segment_tree::bytes_for(int n) {
    if (n > max_coordinates) throw std::length_error("segment_tree: more than 2^30 coordinates");
    const std::uint64_t entries = 2 * static_cast<std::uint64_t>(span_for(n)) + 1;
    return entries * (sizeof(std::int64_t) + sizeof(std::int32_t));
}

segment_tree::segment_tree(int n, std::size_t requests) : size(0) {
    // Above 2^30 the doubling would overflow; refuse rather than guess.
    if (n > max_coordinates) throw std::length_error("segment_tree: more than 2^30 coordinates");
    const int s = span_for(n);
    // 2*s + 1 exceeds the int range at s = 2^30, so count in size_t.
    const std::size_t entries = 2 * static_cast<std::size_t>(s) + 1;
    sum.resize(entries);
    add.resize(entries);
    // Huge pages only for a tree dense in requests, at most 512 entries (one
    // 4 KiB page of sums) per request: its runs touch most pages anyway, and
    // run faster on huge pages for more resident memory.  Pyramid test 39
    // (2^24 entries, 100004 intervals crowded at the top of the range), with
    // MALLOC_PERTURB_ set on a machine at a load of about 50 on 8 cores
    // (2026-12-17, five runs each): the whole tree on huge pages took 0.1-0.2
    // s of user time and 0.03-1.2 s of system time, the kernel zeroing 196 MB
    // of fresh pages; on 4 KiB pages, 0.8-1.1 s of user time (a TLB miss at
    // almost every deep node) and 0.4-0.6 s of system time for the 70 MB
    // touched; with huge pages for the top eighth of each array only, 0.3-1.1
    // s of user time.  A sparse tree touches a few 4 KiB pages per request,
    // and each would grow to 2 MiB, many times the memory and the time.
    // bench/run measures both kinds, with and without the hint (its "sparse"
    // and "random" tree inputs), and bench/conditions the largest tests under
    // a judge's conditions.
    constexpr std::size_t entries_per_request = 512;
    if (entries / entries_per_request <= requests) {
        prefer_huge_pages(sum.data(), entries * sizeof(std::int64_t));
        prefer_huge_pages(add.data(), entries * sizeof(std::int32_t));
    }
    size = s;
}

bool segment_tree::is_node(int node, int lo, int hi) const {
    if (node < 1 || lo < 0 || hi > size || lo >= hi) return false;
    const int span = hi - lo;
    // Nodes first..2*first-1 span `span` coordinates each, from 0 upwards.
    const int first = size / span;
    return (span & (span - 1)) == 0 && first <= node && node - first < first &&
           lo == (node - first) * span;
}

void segment_tree::fold_leaf(std::size_t i) {
    sum[i] += add[i];
    add[i] = 0;
}

void segment_tree::recompute(std::size_t i, int lo, int hi) {
    sum[i] = sum[2 * i] + sum[2 * i + 1] + static_cast<std::int64_t>(hi - lo) * add[i];
}

// Both operations descend only through nodes the request overlaps in part,
// at most two per level; such a node is never a leaf, since a leaf that meets
// the request lies inside it.
void segment_tree::update(int node, int qlo, int qhi, int lo, int hi) {
    assert(is_node(node, lo, hi) && "node, lo and hi are a node and its range");
    const std::size_t i = index_of(node);
    const bool leaf = hi == lo + 1;
    if (leaf) fold_leaf(i);
    if (qhi <= lo || hi <= qlo) return;
    if (qlo <= lo && hi <= qhi) {
        if (leaf) {
            sum[i] += 1;
        } else {
            add[i] += 1;
        }
    } else {
        update_halves(node, qlo, qhi, lo, hi);
    }
    if (!leaf) recompute(i, lo, hi);
}

void segment_tree::update_halves(int node, int qlo, int qhi, int lo, int hi) {
    const std::size_t i = index_of(node);
    // Pushed down unconditionally, like the rest of the walk: the path then
    // depends on the coordinates alone, and no branch waits for a load from a
    // cold line.  lo + hi <= 2^31 - 1.
    const int mid = (lo + hi) / 2;
    add[2 * i] += add[i];
    add[2 * i + 1] += add[i];
    add[i] = 0;
    update(2 * node, qlo, qhi, lo, mid);
    update(2 * node + 1, qlo, qhi, mid, hi);
}

std::int64_t segment_tree::get(int node, int qlo, int qhi, int lo, int hi) {
    assert(qlo < qhi && "a request is non-empty");
    assert(is_node(node, lo, hi) && "node, lo and hi are a node and its range");
    const std::size_t i = index_of(node);
    if (hi == lo + 1) fold_leaf(i);
    if (qhi <= lo || hi <= qlo) return 0;
    // The whole node is covered and the request meets it: no need to descend.
    if (add[i] > 0) return 1;
    if (qlo <= lo && hi <= qhi) return sum[i];
    // Partial overlap, and no pending add (it would have answered 1): nothing
    // to push down.
    return get_halves(node, qlo, qhi, lo, hi);
}

std::int64_t segment_tree::get_halves(int node, int qlo, int qhi, int lo, int hi) {
    const int mid = (lo + hi) / 2;
    const std::int64_t left = get(2 * node, qlo, qhi, lo, mid);
    const std::int64_t right = get(2 * node + 1, qlo, qhi, mid, hi);
    recompute(index_of(node), lo, hi);
    return left + right;
}
