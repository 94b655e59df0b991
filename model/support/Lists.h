#pragma once

// The lists the model is built on: integers, raw blocks, doubles and owning object lists, with the
// index error they raise.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// Index error of the lists: raised for an index outside 0..Count-1 (0..Count for an insert).
class EListError : public std::out_of_range
{
public:
    explicit EListError(std::int64_t index);
    std::int64_t Index() const { return m_index; }

private:
    std::int64_t m_index;
};

// Signed comparison for sorting: 0 when equal, -1 when a < b, 1 when a > b.
int CompareIntegers(std::int32_t a, std::int32_t b);

// List of 32-bit integers: record indexes, variable indexes, code numbers.
class TIntegerList
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }

    std::int32_t Get(int index) const;
    void Put(int index, std::int32_t value);
    // Index of the new item.
    int Add(std::int32_t value);
    // First index holding the value, -1 when absent.
    int IndexOf(std::int32_t value) const;
    // Inserts before the index; Count appends.
    void Insert(int index, std::int32_t value);
    void Delete(int index);
    void Clear() { m_items.clear(); }
    void Sort();
    // Same count and the same integers in the same order; a missing list is never equal.
    bool Equals(const TIntegerList &other) const;
    bool Equals(const TIntegerList *other) const;

    std::vector<std::int32_t>::const_iterator begin() const { return m_items.begin(); }
    std::vector<std::int32_t>::const_iterator end() const { return m_items.end(); }

private:
    void CheckIndex(int index) const;

    std::vector<std::int32_t> m_items;
};

// List of owned raw blocks. Callers take a block with AddBlock, fill it in place and read it
// back through Block. A slot may hold no block.
class TGenericList
{
public:
    TGenericList() = default;
    TGenericList(const TGenericList &) = delete;
    TGenericList &operator=(const TGenericList &) = delete;
    virtual ~TGenericList() = default;

    int Count() const { return static_cast<int>(m_blocks.size()); }

    // A new zero-filled block of the size, appended; nullptr (and the list unchanged) when the
    // size is negative or the memory cannot be had.
    std::byte *AddBlock(std::int64_t size);
    // The block at the index (nullptr for an empty slot); EListError outside 0..Count-1.
    std::byte *Block(int index);
    const std::byte *Block(int index) const;
    // Size in bytes of the block at the index (0 for an empty slot); EListError out of range.
    std::int64_t BlockSize(int index) const;
    // Frees every block and empties the list.
    void Clear();

private:
    struct Slot
    {
        std::unique_ptr<std::byte[]> data;
        std::int64_t size = 0;
    };

    const Slot &SlotAt(int index) const;

    std::vector<Slot> m_blocks;
};

// List of doubles, one 8-byte block each.
class TDoubleList : public TGenericList
{
public:
    // The value at the index; EListError outside 0..Count-1 or for a slot that holds no double.
    double Get(int index) const;
    // Appends the value; false (and the list unchanged) when no block could be had.
    bool Add(double value);
};

// Owning list of objects, the base of the typed lists of codes and rules. A slot may be empty
// (nullptr). Every access to an item from inside goes through the virtual GetItem, so that a
// derived list can check or narrow what it hands out.
template <class T> class TObjectList
{
public:
    TObjectList() = default;
    TObjectList(const TObjectList &) = delete;
    TObjectList &operator=(const TObjectList &) = delete;
    // A derived list that must see its items go calls its own Clear in its destructor.
    virtual ~TObjectList() { FreeAll(); }

    int Count() const { return static_cast<int>(m_items.size()); }

    // The item at the index (may be nullptr); EListError outside 0..Count-1.
    virtual T *GetItem(int index) const
    {
        CheckIndex(index);
        return m_items[static_cast<std::size_t>(index)].get();
    }

    // Frees the current item at the index, then stores the new one; EListError out of range.
    virtual void SetItem(int index, std::unique_ptr<T> item)
    {
        CheckIndex(index);
        m_items[static_cast<std::size_t>(index)] = std::move(item);
    }

    // Appends. False when the append failed; the object then stays with the caller.
    bool Add(std::unique_ptr<T> &&item)
    {
        try {
            m_items.push_back(std::move(item));
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

    // Inserts before the index (Count appends); EListError outside 0..Count.
    void Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0 || index > Count())
            throw EListError(index);
        m_items.insert(m_items.begin() + index, std::move(item));
    }

    // Index of the slot holding the object, -1 when absent.
    int IndexOf(const T *item) const
    {
        for (int i = 0; i < Count(); ++i) {
            if (GetItem(i) == item)
                return i;
        }
        return -1;
    }

    // Frees the item at the index and removes the slot; EListError out of range.
    void Delete(int index)
    {
        CheckIndex(index);
        m_items[static_cast<std::size_t>(index)].reset();
        m_items.erase(m_items.begin() + index);
    }

    // Frees every item from index 0 upwards, then empties the list.
    virtual void Clear() { FreeAll(); }

protected:
    void CheckIndex(int index) const
    {
        if (index < 0 || index >= Count())
            throw EListError(index);
    }

private:
    void FreeAll()
    {
        for (auto &item : m_items)
            item.reset();
        m_items.clear();
    }

    std::vector<std::unique_ptr<T>> m_items;
};
