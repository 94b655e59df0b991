#pragma once

// The storage under the value columns: TBlockVector (values in blocks of rings, so a record
// inserted or deleted moves one block) and TColumnLengths (the count of column length changes).

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// The capacity a column read from a file takes for its n records: room to grow, so that the
// first records appended or the first longer texts stored after an open never copy the whole
// column. Pages never touched cost no memory.
constexpr std::size_t WithGrowthHeadroom(std::size_t n)
{
    return n + n / 4 + 256;
}

// Changes whenever a value column anywhere changes its length. A study keeps its record count
// (the length of its longest column) and counts again only when this number or its variable
// list changed, so that asking for the count costs the same however many variables it has. One
// number for every column: a column does not know its study, and a change of another study's
// columns only makes a study count once more.
class TColumnLengths
{
public:
    static std::uint64_t Stamp() { return s_Stamp.load(std::memory_order_relaxed); }
    // A plain increment: columns change on one thread at a time, and a change lost to a race
    // with another thread would still have moved the number past what a study saw before it.
    static void Changed()
    {
        s_Stamp.store(s_Stamp.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

private:
    static inline std::atomic<std::uint64_t> s_Stamp{0};
};

// The store of one value per record behind the value columns: a sequence of plain values kept
// in blocks of BlockSize values. Every block but the last is full, so a read finds its block by
// a shift, as fast as a flat vector. Each block is a ring (its first value at Head), so that
// inserting or deleting one record moves the values of one block and then one value per later
// block: the cost grows with the number of blocks, not of records. Appending never copies more
// than the last block.
//
// The interface is what the columns need: indexed reads and writes, append, resize, insert and
// erase, and runs of contiguous values for reading and writing files in bulk.
template <class T> class TBlockVector
{
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

public:
    static constexpr int BlockShift = 14;
    static constexpr std::size_t BlockSize = std::size_t(1) << BlockShift;
    static constexpr std::size_t OffsetMask = BlockSize - 1;

    TBlockVector() = default;
    TBlockVector(const TBlockVector &other) { *this = other; }
    TBlockVector &operator=(const TBlockVector &other)
    {
        if (this == &other)
            return *this;
        clear();
        other.ForEachRun(0, other.size(), [this](const T *values, std::size_t count) {
            append(values, count);
        });
        return *this;
    }
    // The moved-from vector is left empty.
    TBlockVector(TBlockVector &&other) noexcept
        : m_blocks(std::move(other.m_blocks)), m_size(std::exchange(other.m_size, 0))
    {
        other.m_blocks.clear();
        TColumnLengths::Changed();
    }
    TBlockVector &operator=(TBlockVector &&other) noexcept
    {
        if (this != &other) {
            m_blocks = std::move(other.m_blocks);
            m_size = std::exchange(other.m_size, 0);
            other.m_blocks.clear();
            TColumnLengths::Changed();
        }
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // index < size().
    const T &operator[](std::size_t index) const
    {
        const TBlock &block = m_blocks[index >> BlockShift];
        return block.Values[(block.Head + (index & OffsetMask)) & block.Mask];
    }
    T &operator[](std::size_t index)
    {
        TBlock &block = m_blocks[index >> BlockShift];
        return block.Values[(block.Head + (index & OffsetMask)) & block.Mask];
    }
    const T &back() const { return (*this)[m_size - 1]; }

    void clear()
    {
        m_blocks.clear();
        m_size = 0;
        TColumnLengths::Changed();
    }

    // Values are taken by copy: one may be a value of this very vector, which may move.
    void push_back(T value)
    {
        TBlock &block = RoomForOneMore();
        block.Values[(block.Head + (m_size & OffsetMask)) & block.Mask] = value;
        ++m_size;
        TColumnLengths::Changed();
    }

    // Appends count values copied from a contiguous array.
    void append(const T *values, std::size_t count)
    {
        AppendRuns(count, [&values](T *out, std::size_t n) {
            std::memcpy(out, values, n * sizeof(T));
            values += n;
            return true;
        });
    }

    // Appends count values written by fill(T *out, std::size_t n) into the raw memory of the
    // new values, a run at a time; stops at the first run it refuses (returns false), leaving
    // only the runs filled before. True when every run was filled.
    template <class Fill> bool AppendRuns(std::size_t count, Fill fill)
    {
        while (count > 0) {
            TBlock &block = RoomForOneMore();
            const std::size_t offset = m_size & OffsetMask;
            // The last block's free slots after its last value, up to its capacity.
            const std::size_t slot = (block.Head + offset) & block.Mask;
            const std::size_t run =
                std::min({count, std::size_t(block.Mask) + 1 - offset, std::size_t(block.Mask) + 1 - slot});
            if (!fill(block.Values.get() + slot, run))
                return false;
            m_size += run;
            count -= run;
            TColumnLengths::Changed();
        }
        return true;
    }

    // Grows with copies of value or cuts to n values.
    void resize(std::size_t n, T value = T())
    {
        if (n <= m_size) {
            m_size = n;
            m_blocks.resize((n + OffsetMask) >> BlockShift);
            TColumnLengths::Changed();
            return;
        }
        AppendRuns(n - m_size, [&value](T *out, std::size_t count) {
            std::fill(out, out + count, value);
            return true;
        });
    }

    // Puts value at index (0..size()), the values from there on moving one place on.
    void insert(std::size_t index, T value)
    {
        if (index >= m_size) {
            push_back(value);
            return;
        }
        RoomForOneMore();
        T carry = value;
        const std::size_t first = index >> BlockShift;
        const std::size_t last = m_size >> BlockShift; // the block the new value ends in
        for (std::size_t b = first; b <= last; ++b) {
            TBlock &block = m_blocks[b];
            const std::size_t from = b == first ? (index & OffsetMask) : 0;
            const std::size_t count = b == last ? (m_size & OffsetMask) + 1 : BlockSize;
            // The last block's last slot is the new one, which holds no value yet.
            const T out = b < last ? At(block, count - 1) : T();
            if (from < count - 1 - from) {
                // Fewer values before the place: they move one back, into the slot before the
                // head (the last value's, given on, or a free one).
                block.Head = (block.Head - 1) & block.Mask;
                ShiftTowardsFront(block, 1, from + 1);
            } else {
                ShiftTowardsBack(block, from, count - 1);
            }
            At(block, from) = carry;
            carry = out;
        }
        ++m_size;
        TColumnLengths::Changed();
    }

    // Removes the values first..last-1, the later ones moving back.
    void erase(std::size_t first, std::size_t last)
    {
        last = std::min(last, m_size);
        if (first >= last)
            return;
        const std::size_t count = last - first;
        // One value at a time while that costs less than copying the values that stay.
        if (count == 1 || count * (BlockSize + m_blocks.size()) <= m_size) {
            for (std::size_t i = 0; i < count; ++i)
                EraseOne(first);
            return;
        }
        TBlockVector kept;
        ForEachRun(0, first, [&kept](const T *values, std::size_t n) { kept.append(values, n); });
        ForEachRun(last, m_size, [&kept](const T *values, std::size_t n) { kept.append(values, n); });
        *this = std::move(kept);
    }

    // Calls run(const T *values, std::size_t count) over the values first..last-1 in order, a
    // contiguous run at a time.
    template <class Run> void ForEachRun(std::size_t first, std::size_t last, Run run) const
    {
        const_cast<TBlockVector *>(this)->ForEachMutableRun(
            first, last, [&run](T *values, std::size_t count) { run(values, count); });
    }
    // Calls each(i, value) with the value of records[i] for i in 0..count-1, the records listed
    // in increasing order; a record outside the vector gives `outside`. Consecutive records
    // inside the vector are read a run at a time.
    template <class Each>
    void ForListedRecords(const std::int32_t *records, int count, T outside, Each each) const
    {
        if (count <= 0)
            return;
        if (count > 1 && HoldsRun(records, count)) {
            int i = 0;
            const auto first = static_cast<std::size_t>(records[0]);
            ForEachRun(first, first + static_cast<std::size_t>(count),
                       [&](const T *values, std::size_t n) {
                           for (std::size_t k = 0; k < n; ++k)
                               each(i++, values[k]);
                       });
            return;
        }
        for (int i = 0; i < count; ++i) {
            const std::int32_t record = records[i];
            each(i, record >= 0 && static_cast<std::size_t>(record) < m_size
                        ? (*this)[static_cast<std::size_t>(record)]
                        : outside);
        }
    }

    // Whether the records, listed in increasing order, are consecutive and inside the vector.
    bool HoldsRun(const std::int32_t *records, int count) const
    {
        return count > 0 && records[0] >= 0 &&
               static_cast<std::int64_t>(records[count - 1]) < static_cast<std::int64_t>(m_size) &&
               static_cast<std::int64_t>(records[count - 1]) - records[0] == count - 1;
    }

    // The same with the values writable.
    template <class Run> void ForEachMutableRun(std::size_t first, std::size_t last, Run run)
    {
        last = std::min(last, m_size);
        while (first < last) {
            TBlock &block = m_blocks[first >> BlockShift];
            const std::size_t offset = first & OffsetMask;
            const std::size_t blockEnd = std::min(last - first, BlockSize - offset);
            const std::size_t slot = (block.Head + offset) & block.Mask;
            const std::size_t count = std::min(blockEnd, std::size_t(block.Mask) + 1 - slot);
            run(block.Values.get() + slot, count);
            first += count;
        }
    }

private:
    struct TBlock
    {
        std::unique_ptr<T[]> Values;
        std::size_t Head = 0;
        std::size_t Mask = 0; // capacity - 1; the capacity is a power of two
    };

    static T &At(TBlock &block, std::size_t offset)
    {
        return block.Values[(block.Head + offset) & block.Mask];
    }

    // The block the next appended value goes to, with room for it.
    TBlock &RoomForOneMore()
    {
        const std::size_t offset = m_size & OffsetMask;
        if (offset == 0 && (m_size >> BlockShift) == m_blocks.size()) {
            // Only a first block starts small: a column of a few records stays small.
            // Left unfilled: a block's slots are written before they are read, and a column
            // read from a file is written once, not zeroed first.
            const std::size_t capacity = m_blocks.empty() ? 16 : BlockSize;
            m_blocks.push_back(TBlock{std::make_unique_for_overwrite<T[]>(capacity), 0, capacity - 1});
            return m_blocks.back();
        }
        TBlock &block = m_blocks.back();
        if (offset > block.Mask) {
            // A small first block doubles, its values put in order.
            const std::size_t capacity = 2 * (block.Mask + 1);
            auto values = std::make_unique_for_overwrite<T[]>(capacity);
            for (std::size_t i = 0; i < offset; ++i)
                values[i] = At(block, i);
            block = TBlock{std::move(values), 0, capacity - 1};
        }
        return block;
    }

    // Moves the values at first..last-1 of a block one place towards its front, the value at
    // first-1 written over: a memmove for each stretch that does not wrap around the ring.
    static void ShiftTowardsFront(TBlock &block, std::size_t first, std::size_t last)
    {
        const std::size_t capacity = block.Mask + 1;
        while (first < last) {
            const std::size_t slot = (block.Head + first) & block.Mask;
            if (slot == 0) {
                block.Values[capacity - 1] = block.Values[0];
                ++first;
                continue;
            }
            const std::size_t run = std::min(last - first, capacity - slot);
            std::memmove(&block.Values[slot - 1], &block.Values[slot], run * sizeof(T));
            first += run;
        }
    }
    // Moves the values at first..last-1 of a block one place towards its back, the value at
    // last written over.
    static void ShiftTowardsBack(TBlock &block, std::size_t first, std::size_t last)
    {
        const std::size_t capacity = block.Mask + 1;
        while (first < last) {
            const std::size_t slot = (block.Head + last - 1) & block.Mask;
            if (slot == capacity - 1) {
                block.Values[0] = block.Values[capacity - 1];
                --last;
                continue;
            }
            const std::size_t run = std::min(last - first, slot + 1);
            std::memmove(&block.Values[slot + 2 - run], &block.Values[slot + 1 - run], run * sizeof(T));
            last -= run;
        }
    }

    void EraseOne(std::size_t index)
    {
        const std::size_t first = index >> BlockShift;
        const std::size_t last = (m_size - 1) >> BlockShift;
        for (std::size_t b = first; b <= last; ++b) {
            TBlock &block = m_blocks[b];
            const std::size_t from = b == first ? (index & OffsetMask) : 0;
            const std::size_t count = b == last ? ((m_size - 1) & OffsetMask) + 1 : BlockSize;
            if (from < count - 1 - from) {
                // Fewer values before the place: they move one on, and the head past the first.
                ShiftTowardsBack(block, 0, from);
                block.Head = (block.Head + 1) & block.Mask;
            } else {
                ShiftTowardsFront(block, from + 1, count);
            }
            if (b < last)
                At(block, count - 1) = At(m_blocks[b + 1], 0);
        }
        --m_size;
        if ((m_size & OffsetMask) == 0 && m_blocks.size() > (m_size >> BlockShift))
            m_blocks.pop_back();
        TColumnLengths::Changed();
    }

    std::vector<TBlock> m_blocks;
    std::size_t m_size = 0;
};
