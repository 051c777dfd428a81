#include "segment_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

std::int64_t get(segment_tree& t, int qlo, int qhi) { return t.get(1, qlo, qhi, 0, t.size); }
void update(segment_tree& t, int qlo, int qhi) { t.update(1, qlo, qhi, 0, t.size); }

// A non-empty request [qlo, qhi) inside [-margin, size + margin).
std::pair<int, int> random_request(std::mt19937& rng, int size, int margin) {
    const auto span = static_cast<unsigned>(size + 2 * margin);
    int qlo = static_cast<int>(rng() % span) - margin;
    int qhi = static_cast<int>(rng() % span) - margin;
    if (qlo > qhi) std::swap(qlo, qhi);
    if (qlo == qhi) ++qhi;
    return {qlo, qhi};
}

TEST(SegmentTree, ConstructorRoundsUpToAPowerOfTwo) {
    const struct {
        int n;
        int size;
    } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16},
                 {1 << 20, 1 << 20}, {(1 << 20) + 1, 1 << 21}};
    for (const auto& c : cases) {
        segment_tree t(c.n);
        EXPECT_EQ(t.size, c.size) << "n = " << c.n;
        const std::size_t entries = 2 * static_cast<std::size_t>(c.size) + 1;
        EXPECT_EQ(t.sum.size(), entries) << "n = " << c.n;
        EXPECT_EQ(t.add.size(), entries) << "n = " << c.n;
        EXPECT_EQ(segment_tree::bytes_for(c.n),
                  t.sum.size() * sizeof(t.sum[0]) + t.add.size() * sizeof(t.add[0]))
            << "n = " << c.n;
        EXPECT_EQ(t.sum, std::vector<std::int64_t>(entries, 0)) << "n = " << c.n;
        EXPECT_EQ(std::vector<std::int32_t>(entries, 0), t.add) << "n = " << c.n;
    }
}

TEST(SegmentTree, ArraysCompareWithPlainVectors) {
    segment_tree t(2);
    t.update(1, 0, 1, 0, t.size);
    EXPECT_NE(t.sum, std::vector<std::int64_t>(5, 0));
    EXPECT_NE(std::vector<std::int64_t>(5, 0), t.sum);
    EXPECT_NE(t.add, std::vector<std::int32_t>(4, 0));  // sizes differ
}

TEST(SegmentTree, BytesForTheLargestTree) {
    EXPECT_EQ(segment_tree::max_coordinates, 1 << 30);
    EXPECT_EQ(segment_tree::bytes_for(segment_tree::max_coordinates),
              12 * ((std::uint64_t{1} << 31) + 1));
}

TEST(SegmentTree, ConstructorRefusesMoreThan2To30Coordinates) {
    EXPECT_THROW(segment_tree((1 << 30) + 1), std::length_error);
    EXPECT_THROW(segment_tree(2147483647), std::length_error);
    EXPECT_THROW(segment_tree::bytes_for((1 << 30) + 1), std::length_error);
    EXPECT_THROW(segment_tree::bytes_for(2147483647), std::length_error);
}

TEST(SegmentTree, QueriesAfterOnePartialUpdate) {
    segment_tree t(8);
    update(t, 2, 5);
    const struct {
        int qlo, qhi;
        bool covered;
    } cases[] = {{4, 5, true},  {1, 3, true},  {-4, 3, true}, {2, 5, true},  {0, 8, true},
                 {4, 100, true}, {5, 8, false}, {0, 2, false}, {8, 12, false}, {-5, 0, false},
                 {5, 6, false}, {7, 8, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(get(t, c.qlo, c.qhi) > 0, c.covered) << "[" << c.qlo << ", " << c.qhi << ")";
        EXPECT_GE(get(t, c.qlo, c.qhi), 0);
    }
}

TEST(SegmentTree, FullyCoveredRootAnswersOne) {
    segment_tree t(8);
    update(t, 0, 8);
    for (const auto& [qlo, qhi] : {std::pair{0, 8}, {3, 4}, {-10, 1}, {7, 20}, {2, 6}}) {
        EXPECT_EQ(get(t, qlo, qhi), 1) << "[" << qlo << ", " << qhi << ")";
    }
}

TEST(SegmentTree, UpdatesOutsideTheTreeChangeNothing) {
    segment_tree t(8);
    update(t, 8, 12);
    update(t, -4, 0);
    EXPECT_EQ(get(t, 0, 8), 0);
    EXPECT_EQ(get(t, -100, 100), 0);
}

// An empty or reversed request covers nothing (get is not defined for one,
// so the coverage is read with non-empty requests).
TEST(SegmentTree, EmptyOrReversedUpdatesCoverNothing) {
    segment_tree t(8);
    const std::pair<int, int> requests[] = {{3, 3}, {5, 2}, {8, 0}, {0, 0}, {7, 1}};
    for (const auto& [qlo, qhi] : requests) t.update(1, qlo, qhi, 0, t.size);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(get(t, c, c + 1), 0) << "coordinate " << c;
    EXPECT_EQ(get(t, 0, 8), 0);
}

TEST(SegmentTree, SumsGrowPast32Bits) {
    segment_tree t(1 << 20);
    for (int k = 0; k < 4097; ++k) update(t, 0, 1 << 19);
    // The root's sum is 4097 * 2^19 > 2^31; a 32-bit sum would turn negative.
    EXPECT_GT(get(t, 0, 1 << 20), 0);
    EXPECT_GT(get(t, (1 << 19) - 1, (1 << 19) + 5), 0);
    EXPECT_EQ(get(t, 1 << 19, 1 << 20), 0);
}

TEST(SegmentTree, RepeatedLeafVisitsKeepTheLeafCovered) {
    segment_tree t(8);
    update(t, 0, 8);   // pending at the root
    update(t, 5, 6);   // pushes down towards leaf 5
    const int leaf = 8 + 5;
    EXPECT_GT(get(t, 5, 6), 0);
    const std::int64_t folded = t.sum[leaf];
    for (int k = 0; k < 10; ++k) {
        EXPECT_GT(get(t, 5, 6), 0);
        EXPECT_GT(get(t, 4, 7), 0);
    }
    EXPECT_EQ(t.sum[leaf], folded);
    EXPECT_EQ(t.add[leaf], 0);
}

// Random updates and gets against a per-coordinate count: get is positive
// exactly when some coordinate of the request, clipped to the tree, is covered.
TEST(SegmentTree, MatchesPerCoordinateCount) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 300; ++round) {
        const int n = static_cast<int>(rng() % 70);
        segment_tree t(n);
        std::vector<int> count(static_cast<std::size_t>(t.size), 0);
        for (int op = 0; op < 60; ++op) {
            const auto [qlo, qhi] = random_request(rng, t.size, 3);
            const int lo = std::max(qlo, 0);
            const int hi = std::min(qhi, t.size);
            if (rng() % 3 == 0) {
                update(t, qlo, qhi);
                for (int x = lo; x < hi; ++x) ++count[static_cast<std::size_t>(x)];
            } else {
                bool covered = false;
                for (int x = lo; x < hi; ++x) covered |= count[static_cast<std::size_t>(x)] > 0;
                const std::int64_t got = get(t, qlo, qhi);
                ASSERT_GE(got, 0);
                ASSERT_EQ(got > 0, covered) << "round " << round << " op " << op << ": ["
                                            << qlo << ", " << qhi << ") size " << t.size;
            }
        }
        // Entries 0 and 2*size are never used.
        EXPECT_EQ(t.sum.front(), 0);
        EXPECT_EQ(t.sum.back(), 0);
        EXPECT_EQ(t.add.front(), 0);
        EXPECT_EQ(t.add.back(), 0);
    }
}

// The operations' steps written out plainly, one recursive call per child:
// the tree's sums and pending adds must match these exactly after every call,
// whatever shortcuts the tree takes on its way.
struct plain_tree {
    int size = 1;
    std::vector<std::int64_t> sum;
    std::vector<std::int32_t> add;

    explicit plain_tree(int n) {
        while (size < n) size *= 2;
        sum.assign(2 * static_cast<std::size_t>(size) + 1, 0);
        add.assign(2 * static_cast<std::size_t>(size) + 1, 0);
    }

    void fold_leaf(std::size_t k, int lo, int hi) {
        if (hi != lo + 1) return;
        sum[k] += add[k];
        add[k] = 0;
    }
    void recompute(std::size_t k, int lo, int hi) {
        sum[k] = sum[2 * k] + sum[2 * k + 1] + static_cast<std::int64_t>(hi - lo) * add[k];
    }

    void update(std::size_t k, int qlo, int qhi, int lo, int hi) {
        fold_leaf(k, lo, hi);
        if (qhi <= lo || hi <= qlo) return;
        if (qlo <= lo && hi <= qhi) {
            if (hi == lo + 1) {
                sum[k] += 1;
            } else {
                add[k] += 1;
            }
        } else {
            const int mid = (lo + hi) / 2;
            add[2 * k] += add[k];
            add[2 * k + 1] += add[k];
            add[k] = 0;
            update(2 * k, qlo, qhi, lo, mid);
            update(2 * k + 1, qlo, qhi, mid, hi);
        }
        if (hi != lo + 1) recompute(k, lo, hi);
    }

    std::int64_t get(std::size_t k, int qlo, int qhi, int lo, int hi) {
        fold_leaf(k, lo, hi);
        if (qhi <= lo || hi <= qlo) return 0;
        if (add[k] > 0) return 1;
        if (qlo <= lo && hi <= qhi) return sum[k];
        const int mid = (lo + hi) / 2;
        const std::int64_t left = get(2 * k, qlo, qhi, lo, mid);
        const std::int64_t right = get(2 * k + 1, qlo, qhi, mid, hi);
        recompute(k, lo, hi);
        return left + right;
    }
};

// Random updates and gets, many of them reaching past the tree's ends: every
// result and every entry of both arrays equal the plain steps' after each call.
TEST(SegmentTree, KeepsTheSameArraysAsThePlainSteps) {
    std::mt19937 rng(7);
    for (const int n : {1, 2, 3, 5, 8, 13, 64, 100, 1000}) {
        segment_tree t(n);
        plain_tree p(n);
        ASSERT_EQ(t.size, p.size);
        for (int op = 0; op < 4000; ++op) {
            auto [qlo, qhi] = random_request(rng, t.size, 4);
            // Short requests too, so that leaves and their neighbours are often visited.
            if (rng() % 2 == 0) qhi = qlo + 1 + static_cast<int>(rng() % 3);
            if (rng() % 3 == 0) {
                update(t, qlo, qhi);
                p.update(1, qlo, qhi, 0, p.size);
            } else {
                ASSERT_EQ(get(t, qlo, qhi), p.get(1, qlo, qhi, 0, p.size))
                    << "n " << n << " op " << op << ": [" << qlo << ", " << qhi << ")";
            }
            ASSERT_TRUE(t.sum == p.sum && t.add == p.add) << "n " << n << " op " << op;
        }
    }
}

// Every sequence of three operations on trees of 1, 2 and 4 leaves, over
// every non-empty request from one coordinate below the tree to one past it:
// the root is a leaf, a parent of leaves or neither, and each request covers
// it, meets it in part or misses it.  Results and arrays equal the plain
// steps' after every call.
TEST(SegmentTree, EveryShortSequenceOnTheSmallestTrees) {
    for (const int n : {1, 2, 4}) {
        std::vector<std::pair<int, int>> requests;
        for (int qlo = -1; qlo <= n; ++qlo) {
            for (int qhi = qlo + 1; qhi <= n + 1; ++qhi) requests.emplace_back(qlo, qhi);
        }
        // An operation is a request and whether it is an update.
        const std::size_t kinds = 2 * requests.size();
        for (std::size_t code = 0; code < kinds * kinds * kinds; ++code) {
            segment_tree t(n);
            plain_tree p(n);
            std::size_t rest = code;
            for (int op = 0; op < 3; ++op, rest /= kinds) {
                const auto [qlo, qhi] = requests[rest % kinds / 2];
                if (rest % 2 == 1) {
                    update(t, qlo, qhi);
                    p.update(1, qlo, qhi, 0, p.size);
                } else {
                    ASSERT_EQ(get(t, qlo, qhi), p.get(1, qlo, qhi, 0, p.size))
                        << "n " << n << " sequence " << code << " op " << op;
                }
                ASSERT_TRUE(t.sum == p.sum && t.add == p.add)
                    << "n " << n << " sequence " << code << " op " << op;
            }
        }
    }
}

// Updates at the root of the smallest trees, and the arrays they leave: a
// root leaf counts a request that holds it in its sum, an internal root that
// lies inside a request holds it as its pending add over its whole length.
TEST(SegmentTree, UpdatesAtTheRootOfTheSmallestTrees) {
    const struct {
        int n;
        std::vector<std::pair<int, int>> updates;
        std::vector<std::int64_t> sum;
        std::vector<std::int32_t> add;
    } cases[] = {
        {1, {{0, 1}}, {0, 1, 0}, {0, 0, 0}},
        {1, {{-3, 5}, {0, 1}}, {0, 2, 0}, {0, 0, 0}},
        {1, {{1, 2}, {-2, 0}}, {0, 0, 0}, {0, 0, 0}},
        {2, {{0, 2}}, {0, 2, 0, 0, 0}, {0, 1, 0, 0, 0}},
        {2, {{-1, 9}, {0, 2}}, {0, 4, 0, 0, 0}, {0, 2, 0, 0, 0}},
        {2, {{1, 5}}, {0, 1, 0, 1, 0}, {0, 0, 0, 0, 0}},
        // The root's pending add goes down to both leaves, and each visited
        // leaf folds it into its sum; the one inside the request counts it too.
        {2, {{0, 2}, {0, 1}}, {0, 3, 2, 1, 0}, {0, 0, 0, 0, 0}},
        {8, {{0, 8}}, {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        segment_tree t(c.n);
        for (const auto& [qlo, qhi] : c.updates) update(t, qlo, qhi);
        EXPECT_EQ(t.sum, c.sum) << "n " << c.n << ", " << c.updates.size() << " updates";
        EXPECT_EQ(t.add, c.add) << "n " << c.n << ", " << c.updates.size() << " updates";
    }
}

#ifndef NDEBUG
// Builds with assertions (the sanitizer build) stop on a broken precondition.
TEST(SegmentTreeDeathTest, BrokenPreconditionsStopTheRun) {
    segment_tree t(8);
    EXPECT_DEATH(t.get(1, 3, 3, 0, t.size), "non-empty");
    EXPECT_DEATH(t.get(1, 0, 1, 0, 4), "a node and its range");
    EXPECT_DEATH(t.update(2, 0, 1, 4, 8), "a node and its range");
    EXPECT_DEATH(t.get(0, 0, 1, 0, t.size), "a node and its range");
}
#endif

// The request estimate only decides whether the arrays are put on huge pages
// (a tree of 2^21 + 1 entries is asked for them from 4096 requests on): with
// any estimate the tree starts all zero and answers and stores exactly what
// a tree without one does.  The first tree gets fresh pages from the system.
TEST(SegmentTree, RequestEstimateChangesNoResult) {
    const int n = 1 << 20;
    for (const std::size_t requests : {std::size_t{1} << 30, std::size_t{4096}, std::size_t{1}}) {
        segment_tree t(n, requests);
        segment_tree plain(n);
        ASSERT_EQ(t.size, plain.size);
        EXPECT_TRUE(std::all_of(t.sum.begin(), t.sum.end(), [](auto v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(t.add.begin(), t.add.end(), [](auto v) { return v == 0; }));
        std::mt19937 rng(11);
        for (int op = 0; op < 2000; ++op) {
            const auto [qlo, qhi] = random_request(rng, t.size, 4);
            if (rng() % 3 == 0) {
                update(t, qlo, qhi);
                update(plain, qlo, qhi);
            } else {
                ASSERT_EQ(get(t, qlo, qhi), get(plain, qlo, qhi))
                    << "requests " << requests << " op " << op;
            }
        }
        EXPECT_TRUE(t.sum == plain.sum) << "requests " << requests;
        EXPECT_TRUE(t.add == plain.add) << "requests " << requests;
    }
}

}  // namespace
