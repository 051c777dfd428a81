#include "segment_tree.h"

#include <cassert>
#include <cstddef>

namespace {
constexpr int max_size = 1 << 30;
}

segment_tree::segment_tree(int n) : size(0) {
    assert(n <= max_size);
    int s = 1;
    while (s < n) s *= 2;
    // 2*s + 1 exceeds the int range at s = 2^30, so count in size_t.
    const std::size_t entries = 2 * static_cast<std::size_t>(s) + 1;
    sum.assign(entries, 0);
    add.assign(entries, 0);
    size = s;
}

void segment_tree::update(int node, int qlo, int qhi, int lo, int hi) {
    const bool leaf = hi == lo + 1;
    if (leaf) {
        sum[node] += add[node];
        add[node] = 0;
    }
    if (qhi <= lo || hi <= qlo) return;
    if (qlo <= lo && hi <= qhi) {
        if (leaf) {
            sum[node] += 1;
        } else {
            add[node] += 1;
        }
    } else {
        // Partial overlap, so this is not a leaf.  lo + hi <= 2^31 - 1.
        const int mid = (lo + hi) / 2;
        add[2 * node] += add[node];
        add[2 * node + 1] += add[node];
        add[node] = 0;
        update(2 * node, qlo, qhi, lo, mid);
        update(2 * node + 1, qlo, qhi, mid, hi);
    }
    if (!leaf) {
        sum[node] = sum[2 * node] + sum[2 * node + 1] +
                    static_cast<std::int64_t>(hi - lo) * add[node];
    }
}

std::int64_t segment_tree::get(int node, int qlo, int qhi, int lo, int hi) {
    const bool leaf = hi == lo + 1;
    if (leaf) {
        sum[node] += add[node];
        add[node] = 0;
    }
    if (qhi <= lo || hi <= qlo) return 0;
    // The whole node is covered and the request meets it: no need to descend.
    if (add[node] > 0) return 1;
    if (qlo <= lo && hi <= qhi) return sum[node];
    // Partial overlap: not a leaf, and the pending add is 0, so nothing to push.
    const int mid = (lo + hi) / 2;
    const std::int64_t left = get(2 * node, qlo, qhi, lo, mid);
    const std::int64_t right = get(2 * node + 1, qlo, qhi, mid, hi);
    sum[node] = sum[2 * node] + sum[2 * node + 1] +
                static_cast<std::int64_t>(hi - lo) * add[node];
    return left + right;
}
