// The model's lists: integer lists and their sorting, raw block lists, index errors.

#include "model/support/Lists.h"

#include <algorithm>
#include <cstring>
#include <new>

EListError::EListError(std::int64_t index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"), index_(index)
{
}

int CompareIntegers(std::int32_t a, std::int32_t b)
{
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}

// TIntegerList

void TIntegerList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
}

std::int32_t TIntegerList::Get(int index) const
{
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)];
}

void TIntegerList::Put(int index, std::int32_t value)
{
    CheckIndex(index);
    items_[static_cast<std::size_t>(index)] = value;
}

int TIntegerList::Add(std::int32_t value)
{
    items_.push_back(value);
    return Count() - 1;
}

int TIntegerList::IndexOf(std::int32_t value) const
{
    const auto it = std::find(items_.begin(), items_.end(), value);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TIntegerList::Insert(int index, std::int32_t value)
{
    if (index < 0 || index > Count())
        throw EListError(index);
    items_.insert(items_.begin() + index, value);
}

void TIntegerList::Delete(int index)
{
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

void TIntegerList::Sort()
{
    std::sort(items_.begin(), items_.end(),
              [](std::int32_t a, std::int32_t b) { return CompareIntegers(a, b) < 0; });
}

bool TIntegerList::Equals(const TIntegerList &other) const
{
    return items_ == other.items_;
}

bool TIntegerList::Equals(const TIntegerList *other) const
{
    return other != nullptr && Equals(*other);
}

// TGenericList

std::byte *TGenericList::AddBlock(std::int64_t size)
{
    if (size < 0)
        return nullptr;
    Slot slot;
    try {
        slot.data.reset(new std::byte[static_cast<std::size_t>(size)]());
        slot.size = size;
        blocks_.push_back(std::move(slot));
    } catch (const std::bad_alloc &) {
        // A failed append frees the block again (slot goes out of scope).
        return nullptr;
    }
    return blocks_.back().data.get();
}

const TGenericList::Slot &TGenericList::SlotAt(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return blocks_[static_cast<std::size_t>(index)];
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
    for (auto &slot : blocks_)
        slot.data.reset();
    blocks_.clear();
}

// TDoubleList

double TDoubleList::Get(int index) const
{
    const std::byte *block = Block(index);
    if (block == nullptr || BlockSize(index) < static_cast<std::int64_t>(sizeof(double)))
        throw EListError(index);
    double value;
    std::memcpy(&value, block, sizeof value);
    return value;
}

bool TDoubleList::Add(double value)
{
    std::byte *block = AddBlock(sizeof value);
    if (block == nullptr)
        return false;
    std::memcpy(block, &value, sizeof value);
    return true;
}
