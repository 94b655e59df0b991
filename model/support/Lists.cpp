// The model's lists: integer lists and their sorting, raw block lists, index errors.

#include "model/support/Lists.h"

#include <algorithm>
#include <cstring>
#include <new>

EListError::EListError(std::int64_t index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"), m_index(index)
{
}

// Returns -1, 0 or 1 by comparing rather than subtracting, as a - b overflows for far-apart values
// such as INT32_MIN and 1.
int CompareIntegers(std::int32_t a, std::int32_t b)
{
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}

// TIntegerList

void TIntegerList::CheckIndex(int index) const
{
    // Valid indexes are 0..Count()-1; Get, Put and Delete all throw EListError outside them, an
    // empty list rejecting every index.
    if (index < 0 || index >= Count())
        throw EListError(index);
}

std::int32_t TIntegerList::Get(int index) const
{
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)];
}

void TIntegerList::Put(int index, std::int32_t value)
{
    CheckIndex(index);
    m_items[static_cast<std::size_t>(index)] = value;
}

int TIntegerList::Add(std::int32_t value)
{
    m_items.push_back(value);
    // The index of the new item, always the last one.
    return Count() - 1;
}

int TIntegerList::IndexOf(std::int32_t value) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), value);
    // The first match when the value occurs more than once.
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TIntegerList::Insert(int index, std::int32_t value)
{
    // Checked here rather than by CheckIndex because index == Count() is allowed and appends.
    if (index < 0 || index > Count())
        throw EListError(index);
    m_items.insert(m_items.begin() + index, value);
}

void TIntegerList::Delete(int index)
{
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
}

void TIntegerList::Sort()
{
    // Ascending order.
    std::sort(m_items.begin(), m_items.end(),
              [](std::int32_t a, std::int32_t b) { return CompareIntegers(a, b) < 0; });
}

bool TIntegerList::Equals(const TIntegerList &other) const
{
    return m_items == other.m_items;
}

bool TIntegerList::Equals(const TIntegerList *other) const
{
    // A null list equals nothing, not even an empty one.
    return other != nullptr && Equals(*other);
}

// TGenericList

std::byte *TGenericList::AddBlock(std::int64_t size)
{
    // A negative size adds nothing and returns null; size 0 still adds a slot with a zero-length
    // block.
    if (size < 0)
        return nullptr;
    Slot slot;
    try {
        // The trailing () zero-fills the block, so a fresh block reads as all zero bytes.
        slot.data.reset(new std::byte[static_cast<std::size_t>(size)]());
        slot.size = size;
        m_blocks.push_back(std::move(slot));
    } catch (const std::bad_alloc &) {
        // A failed append frees the block again (slot goes out of scope).
        return nullptr;
    }
    return m_blocks.back().data.get();
}

const TGenericList::Slot &TGenericList::SlotAt(int index) const
{
    // The one bounds check that Block and BlockSize rely on.
    if (index < 0 || index >= Count())
        throw EListError(index);
    return m_blocks[static_cast<std::size_t>(index)];
}

std::byte *TGenericList::Block(int index)
{
    return SlotAt(index).data.get();
}

const std::byte *TGenericList::Block(int index) const
{
    return SlotAt(index).data.get();
}

std::int64_t TGenericList::BlockSize(int index) const
{
    return SlotAt(index).size;
}

void TGenericList::Clear()
{
    // Frees every block before the slots themselves are dropped.
    for (auto &slot : m_blocks)
        slot.data.reset();
    m_blocks.clear();
}

// TDoubleList

double TDoubleList::Get(int index) const
{
    const std::byte *block = Block(index);
    // A block shorter than a double, such as one added elsewhere with size 4, is refused like a
    // bad index.
    if (block == nullptr || BlockSize(index) < static_cast<std::int64_t>(sizeof(double)))
        throw EListError(index);
    double value;
    // Copied bytewise, so the block needs no particular alignment.
    std::memcpy(&value, block, sizeof value);
    return value;
}

bool TDoubleList::Add(double value)
{
    std::byte *block = AddBlock(sizeof value);
    // On failed allocation nothing is added and the list keeps its count.
    if (block == nullptr)
        return false;
    std::memcpy(block, &value, sizeof value);
    return true;
}
