#include "model/kinds/ColumnStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::size_t Block = TBlockVector<std::int32_t>::BlockSize;

// Every value, read through the indexes and through the runs.
template <class T> void ExpectSame(const TBlockVector<T> &blocks, const std::vector<T> &flat)
{
    ASSERT_EQ(blocks.size(), flat.size());
    std::vector<T> indexed(blocks.size());
    for (std::size_t i = 0; i < indexed.size(); ++i)
        indexed[i] = blocks[i];
    ASSERT_TRUE(indexed == flat);
    std::vector<T> runs;
    blocks.ForEachRun(0, blocks.size(), [&runs](const T *values, std::size_t n) {
        runs.insert(runs.end(), values, values + n);
    });
    ASSERT_TRUE(runs == flat);
}

} // namespace

// A seeded run of every edit the columns make, checked against a flat vector after each one.
TEST(BlockVector, EveryEditKeepsTheValuesAFlatVectorWouldHold)
{
    std::mt19937 random(20260515);
    TBlockVector<std::int32_t> blocks;
    std::vector<std::int32_t> flat;
    std::int32_t next = 1;
    const auto below = [&random](std::size_t n) {
        return n == 0 ? 0 : std::size_t(random() % n);
    };
    for (int step = 0; step < 250; ++step) {
        SCOPED_TRACE(step);
        switch (random() % 9) {
        case 0: { // a batch appended, across block ends
            const std::size_t n = below(2 * Block);
            std::vector<std::int32_t> values(n);
            for (auto &value : values)
                value = next++;
            blocks.append(values.data(), n);
            flat.insert(flat.end(), values.begin(), values.end());
            break;
        }
        case 1:
            blocks.push_back(next);
            flat.push_back(next++);
            break;
        case 2: { // one inserted anywhere, the end included
            const std::size_t at = below(flat.size() + 1);
            blocks.insert(at, next);
            flat.insert(flat.begin() + std::ptrdiff_t(at), next++);
            break;
        }
        case 3:
        case 4: { // one to three erased, or a long range
            if (flat.empty())
                break;
            const std::size_t at = below(flat.size());
            const std::size_t n = std::min(flat.size() - at, random() % 4 == 0
                                                                 ? below(flat.size() - at) + 1
                                                                 : 1 + below(3));
            blocks.erase(at, at + n);
            flat.erase(flat.begin() + std::ptrdiff_t(at), flat.begin() + std::ptrdiff_t(at + n));
            break;
        }
        case 5: { // cut or grown with a fill value
            const std::size_t n = below(flat.size() + Block);
            blocks.resize(n, -7);
            flat.resize(n, -7);
            break;
        }
        case 6: // a value written in place
            if (!flat.empty()) {
                const std::size_t at = below(flat.size());
                blocks[at] = next;
                flat[at] = next++;
            }
            break;
        case 7: { // a copy edited apart leaves the original alone
            TBlockVector<std::int32_t> copy = blocks;
            copy.push_back(0);
            if (!copy.empty())
                copy[0] = -1;
            break;
        }
        default:
            if (random() % 20 == 0) {
                blocks.clear();
                flat.clear();
            }
            break;
        }
        ExpectSame(blocks, flat);
        if (flat.size() > 3 * Block) {
            blocks.resize(Block + 5);
            flat.resize(Block + 5);
        }
    }
}

// Single inserts and deletions move the values on the shorter side of their place; many of them
// at random places turn every block's ring round and round.
TEST(BlockVector, SingleEditsAnywhereKeepTheValuesInOrder)
{
    std::mt19937 random(42);
    TBlockVector<double> blocks;
    std::vector<double> flat;
    for (std::size_t i = 0; i < 2 * Block + Block / 3; ++i) {
        blocks.push_back(double(i));
        flat.push_back(double(i));
    }
    double next = -1;
    for (int step = 0; step < 4000; ++step) {
        // Near a block's ends as often as anywhere else.
        std::size_t at = random() % (flat.size() + 1);
        if (random() % 2 == 0)
            at = std::min(flat.size(), (at & ~(Block - 1)) + (random() % 2 == 0 ? random() % 3 : Block - 1 - random() % 3));
        if (random() % 2 == 0 && at < flat.size()) {
            blocks.erase(at, at + 1);
            flat.erase(flat.begin() + std::ptrdiff_t(at));
        } else {
            blocks.insert(at, next);
            flat.insert(flat.begin() + std::ptrdiff_t(at), next);
            next -= 1;
        }
        if (step % 200 == 0)
            ExpectSame(blocks, flat);
    }
    ExpectSame(blocks, flat);
}

TEST(BlockVector, RunsOfAPartCoverExactlyThatPart)
{
    TBlockVector<double> blocks;
    for (std::size_t i = 0; i < 3 * Block + 5; ++i)
        blocks.push_back(double(i));
    blocks.insert(10, -1.0); // the first block's ring now starts mid-way
    blocks.erase(0, 1);
    std::vector<double> seen;
    blocks.ForEachRun(Block - 3, 2 * Block + 4, [&seen](const double *values, std::size_t n) {
        seen.insert(seen.end(), values, values + n);
    });
    ASSERT_EQ(seen.size(), Block + 7);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], blocks[Block - 3 + i]);
}

// Listed records read their own values: a run across blocks whose rings start mid-way, records
// with gaps, a single record, and records outside the vector.
TEST(BlockVector, ListedRecordsReadTheirValuesOrTheOutsideValue)
{
    TBlockVector<double> blocks;
    for (std::size_t i = 0; i < 3 * Block + 5; ++i)
        blocks.push_back(double(i));
    blocks.insert(10, -1.0);
    blocks.erase(0, 1);
    const auto first = std::int32_t(Block - 3);
    std::vector<std::int32_t> run(Block + 7);
    for (std::size_t i = 0; i < run.size(); ++i)
        run[i] = first + std::int32_t(i);
    const std::vector<std::vector<std::int32_t>> lists = {
        run, {0, 2, 5, std::int32_t(Block) + 1}, {7}, {-1, 3, std::int32_t(3 * Block + 4),
                                                       std::int32_t(3 * Block + 5)}};
    for (const std::vector<std::int32_t> &records : lists) {
        std::vector<double> seen(records.size(), 0.0);
        blocks.ForListedRecords(records.data(), int(records.size()), -7.0,
                                [&seen](int i, double value) { seen[std::size_t(i)] = value; });
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::int32_t record = records[i];
            const bool inside = record >= 0 && std::size_t(record) < blocks.size();
            EXPECT_EQ(seen[i], inside ? blocks[std::size_t(record)] : -7.0) << record;
        }
    }
    EXPECT_TRUE(blocks.HoldsRun(run.data(), int(run.size())));
    EXPECT_FALSE(blocks.HoldsRun(lists[1].data(), int(lists[1].size())));
    EXPECT_FALSE(blocks.HoldsRun(lists[3].data(), int(lists[3].size())));
}

TEST(BlockVector, AFillThatRefusesARunStopsTheAppendAfterTheRunsBefore)
{
    TBlockVector<std::uint8_t> blocks;
    int runs = 0;
    const bool filled = blocks.AppendRuns(3 * Block, [&runs](std::uint8_t *out, std::size_t n) {
        std::fill(out, out + n, std::uint8_t(7));
        return ++runs < 3;
    });
    EXPECT_FALSE(filled);
    EXPECT_EQ(runs, 3);
    const std::size_t kept = blocks.size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 3 * Block);
    blocks.push_back(9);
    EXPECT_EQ(blocks.size(), kept + 1);
    EXPECT_EQ(blocks.back(), 9);
    EXPECT_EQ(blocks[0], 7);
}
