#include "segment_tree.h"

#include "batch/task_files.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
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

// A call from the root writes only nodes of its request's visiting set,
// which depends on the range alone: the root, and at each lower level the
// two children of each of the at most two nodes of the level above that the
// range overlaps partially (get() visits part of that set, update() all of
// it).  Two children are adjacent entries, 2k and 2k + 1, and calloc aligns
// its blocks for std::max_align_t: where that is a multiple of two entries, a
// pair never straddles a page.  So each array's level d, entries 2^d to
// 2^(d+1) - 1, has at most two pairs written per range, and never more pages
// than the level spans.
std::uint64_t segment_tree::most_bytes_written(int n, std::uint64_t ranges,
                                               std::uint64_t page_bytes) {
    static_cast<void>(bytes_for(n));  // refuses n above max_coordinates
    const std::uint64_t s = static_cast<std::uint64_t>(span_for(n));
    std::uint64_t total = 0;
    for (const std::uint64_t entry : {sizeof(std::int64_t), sizeof(std::int32_t)}) {
        const std::uint64_t pages_per_pair = alignof(std::max_align_t) % (2 * entry) == 0 ? 1 : 2;
        std::uint64_t pages = 0;
        for (std::uint64_t level = 1; level <= s; level *= 2) {
            // A run of level * entry bytes meets at most this many pages.
            const std::uint64_t spanned = level * entry / page_bytes + 2;
            pages += std::min(spanned, 2 * pages_per_pair * std::min(ranges, spanned));
        }
        const std::uint64_t whole = (2 * s + 1) * entry / page_bytes + 2;
        total += std::min(pages, whole) * page_bytes;
    }
    return total;
}

std::uint64_t segment_tree::bytes_written_by(const std::vector<std::pair<int, int>>& requests,
                                             std::uint64_t page_bytes) const {
    // Per array: its first page, and which of its pages a visit reaches.
    struct pages {
        std::uintptr_t start;
        std::size_t entry;
        std::uintptr_t first;
        std::vector<bool> seen;
        std::uint64_t count;
    };
    const auto pages_of = [&](const void* data, std::size_t entry, std::size_t entries) {
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
        const std::uintptr_t first = start / page_bytes;
        const std::uintptr_t last = (start + entries * entry - 1) / page_bytes;
        return pages{start, entry, first, std::vector<bool>(last - first + 1), 0};
    };
    pages arrays[] = {pages_of(sum.data(), sizeof(sum[0]), sum.size()),
                      pages_of(add.data(), sizeof(add[0]), add.size())};
    const auto visit = [&](std::size_t node) {
        for (pages& a : arrays) {
            const std::uintptr_t page = (a.start + node * a.entry) / page_bytes - a.first;
            if (!a.seen[page]) {
                a.seen[page] = true;
                ++a.count;
            }
        }
    };
    for (const auto& [first, last] : requests) {
        visit(1);
        // The request clipped to the tree; 64 bits, as last + 1 may not fit.
        const std::int64_t qlo = std::max<std::int64_t>(first, 0);
        const std::int64_t qhi = std::min<std::int64_t>(std::int64_t{last} + 1, size);
        if (qlo >= qhi) continue;
        // A node the request overlaps partially holds one of its ends, qlo or
        // qhi - 1 (both, at times: it is then seen twice); the visit goes on
        // to both its children.
        for (std::int64_t span = size; span > 1; span /= 2) {
            for (const std::int64_t end : {qlo, qhi - 1}) {
                const std::int64_t lo = end / span * span;
                if (lo < qlo || lo + span > qhi) {
                    const std::size_t node = static_cast<std::size_t>(size / span + lo / span);
                    visit(2 * node);
                    visit(2 * node + 1);
                }
            }
        }
    }
    return (arrays[0].count + arrays[1].count) * page_bytes;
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
    // 4 KiB page of sums) per request: its runs touch nearly every page
    // anyway, and run faster on huge pages for little more resident memory.
    // A sparse tree touches a few 4 KiB pages per request, and each would
    // grow to 2 MiB, many times the memory and the time.  bench/run measures
    // both kinds, with and without the hint (its "sparse" and "random" tree
    // inputs).
    constexpr std::size_t entries_per_request = 512;
    if (entries / entries_per_request <= requests) {
        prefer_huge_pages(sum.data(), entries * sizeof(std::int64_t));
        prefer_huge_pages(add.data(), entries * sizeof(std::int32_t));
    }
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

bool segment_tree::is_node(int node, int lo, int hi) const {
    if (node < 1 || lo < 0 || hi > size || lo >= hi) return false;
    const int span = hi - lo;
    // Nodes first..2*first-1 span `span` coordinates each, from 0 upwards.
    const int first = size / span;
    return (span & (span - 1)) == 0 && first <= node && node - first < first &&
           lo == (node - first) * span;
}

void segment_tree::update(int node, int qlo, int qhi, int lo, int hi) {
    assert(is_node(node, lo, hi) && "node, lo and hi are a node and its range");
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
    assert(qlo < qhi && "a request is non-empty");
    assert(is_node(node, lo, hi) && "node, lo and hi are a node and its range");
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
