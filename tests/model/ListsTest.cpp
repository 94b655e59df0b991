/*
 * Checks the list classes in Lists.h through their public calls. It covers the signed integer
 * list's indexing, insertion, sorting, equality and out-of-range errors, the generic list of
 * zero-filled byte blocks, and the double list built on those blocks. It also covers the owning
 * object list, whose freeing order shows up because each Tracked object appends its value to a
 * shared vector when it is destroyed. A derived list at the end shows that the base's own lookups
 * and Clear dispatch through the derived overrides.
 */
#include "model/support/Lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Appends the values in order, so index i holds the i-th value given; an empty initializer gives
// an empty list.
TIntegerList MakeList(std::initializer_list<std::int32_t> values)
{
    TIntegerList list;
    for (std::int32_t v : values)
        list.Add(v);
    return list;
}

// Copies the items through begin/end, so a test can compare the whole contents in one EXPECT_EQ.
std::vector<std::int32_t> Values(const TIntegerList &list)
{
    return {list.begin(), list.end()};
}

} // namespace

TEST(IntegerList, AddGivesTheNewIndexAndGetPutReadAndReplace)
{
    TIntegerList list;
    // Add returns the index of the new item, which is the count before the call: 0, then 1.
    EXPECT_EQ(list.Add(7), 0);
    EXPECT_EQ(list.Add(-3), 1);
    // Put replaces in place with the largest int32, so any narrowing on storage would show; Count
    // stays at 2.
    list.Put(0, 2147483647);
    EXPECT_EQ(list.Get(0), 2147483647);
    EXPECT_EQ(list.Get(1), -3);
    EXPECT_EQ(list.Count(), 2);
}

TEST(IntegerList, IndexOfGivesTheLowerIndexOfATwiceHeldValueAndMinusOneWhenAbsent)
{
    const TIntegerList list = MakeList({4, 9, 4});
    // 4 sits at indexes 0 and 2, so the search must stop at the first match.
    EXPECT_EQ(list.IndexOf(4), 0);
    EXPECT_EQ(list.IndexOf(9), 1);
    EXPECT_EQ(list.IndexOf(5), -1);
}

TEST(IntegerList, InsertGoesBeforeTheIndexAndCountAppends)
{
    TIntegerList list = MakeList({1, 3});
    // Insert(1, 2) on {1, 3} places 2 before the old index 1, giving {1, 2, 3}; Insert(0, 0) then
    // prepends. Inserting at Count() (here 4) is the one position past the end that is allowed,
    // and it appends.
    list.Insert(1, 2);
    list.Insert(0, 0);
    list.Insert(list.Count(), 4);
    EXPECT_EQ(Values(list), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST(IntegerList, SortIsAscendingAndSignedSoMinusOneComesBeforeZero)
{
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
    // int; the two 5s check that equal values end up next to each other.
    TIntegerList list = MakeList({5, 0, -1, 2147483647, -2147483647 - 1, 5});
    list.Sort();
    EXPECT_EQ(Values(list), (std::vector<std::int32_t>{-2147483647 - 1, -1, 0, 5, 5, 2147483647}));
}

TEST(IntegerList, CompareIntegersIsASignedThreeWayComparison)
{
    EXPECT_EQ(CompareIntegers(3, 3), 0);
    EXPECT_EQ(CompareIntegers(-1, 0), -1);
    // INT32_MAX against INT32_MIN: a difference of the two would overflow int32, so this case pins
    // the result to 1.
    EXPECT_EQ(CompareIntegers(2147483647, -2147483647 - 1), 1);
}

TEST(IntegerList, EqualsNeedsTheSameIntegersInTheSameOrder)
{
    EXPECT_TRUE(TIntegerList().Equals(TIntegerList()));
    EXPECT_TRUE(MakeList({1, 2, 3}).Equals(MakeList({1, 2, 3})));
    EXPECT_FALSE(MakeList({1, 2, 3}).Equals(MakeList({3, 2, 1})));
    EXPECT_FALSE(MakeList({1, 2}).Equals(MakeList({1, 2, 3})));
    EXPECT_FALSE(MakeList({1, 2, 3}).Equals(MakeList({1, 2})));
    // Comparing with nullptr gives false, even for an empty list.
    EXPECT_FALSE(MakeList({}).Equals(nullptr));
}

TEST(IntegerList, DeleteAndClearRemoveItems)
{
    TIntegerList list = MakeList({1, 2, 3});
    // Delete(1) closes the gap, so 3 moves down to index 1.
    list.Delete(1);
    EXPECT_EQ(Values(list), (std::vector<std::int32_t>{1, 3}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(IntegerList, BadIndexesRaiseTheListErrorAndChangeNothing)
{
    TIntegerList list = MakeList({1, 2});
    // -1 and Count() are both out of range for Get and Put; Insert accepts Count() (2) but not 3.
    EXPECT_THROW(list.Get(-1), EListError);
    EXPECT_THROW(list.Get(2), EListError);
    EXPECT_THROW(list.Put(2, 0), EListError);
    EXPECT_THROW(list.Insert(3, 0), EListError);
    EXPECT_THROW(list.Insert(-1, 0), EListError);
    EXPECT_THROW(list.Delete(2), EListError);
    // None of the refused calls may have altered the contents.
    EXPECT_EQ(Values(list), (std::vector<std::int32_t>{1, 2}));
    try {
        list.Get(5);
        FAIL();
    } catch (const EListError &e) {
        // The exception carries the bad index, and its message embeds that index in parentheses.
        EXPECT_EQ(e.Index(), 5);
        EXPECT_EQ(std::string(e.what()), "List index out of bounds (5)");
    }
}

TEST(GenericList, AddBlockGivesAZeroFilledBlockReadBackThroughTheList)
{
    TGenericList list;
    // The returned pointer must be the same address later given by Block(0), so a write through it
    // is seen through the list.
    std::byte *block = list.AddBlock(12);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(block[i], std::byte{0});
    block[11] = std::byte{0x5A};
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Block(0), block);
    EXPECT_EQ(list.Block(0)[11], std::byte{0x5A});
    EXPECT_EQ(list.BlockSize(0), 12);
    // A zero-size block still gives a non-null pointer and counts as an item with BlockSize 0.
    EXPECT_NE(list.AddBlock(0), nullptr);
    EXPECT_EQ(list.BlockSize(1), 0);
}

TEST(GenericList, NegativeSizeGivesNoBlockAndLeavesTheListUnchanged)
{
    TGenericList list;
    list.AddBlock(4);
    // A negative size returns nullptr and adds no item, so Count stays at the 1 from the earlier
    // block.
    EXPECT_EQ(list.AddBlock(-1), nullptr);
    EXPECT_EQ(list.Count(), 1);
}

TEST(GenericList, ClearEmptiesTheListAndBadIndexesRaise)
{
    TGenericList list;
    list.AddBlock(4);
    list.AddBlock(8);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // After Clear, index 0 no longer exists and raises; -1 is always out of range.
    EXPECT_THROW(list.Block(0), EListError);
    EXPECT_THROW(list.BlockSize(-1), EListError);
}

TEST(DoubleList, KeepsEachValueBitForBitInItsOwnEightByteBlock)
{
    TDoubleList list;
    // The largest finite double, a hexadecimal literal and 0.1 (which has no exact binary form)
    // make any loss of bits in storage show as an inequality.
    const std::vector<double> values = {0.0, -1e300, 1.7976931348623157e308,
                                        -0x1.7dc4f1e2d5d4ep+1023, 0.1};
    for (double v : values)
        EXPECT_TRUE(list.Add(v));
    ASSERT_EQ(list.Count(), static_cast<int>(values.size()));
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Get(i), values[static_cast<std::size_t>(i)]);
        EXPECT_EQ(list.BlockSize(i), 8);
    }
    // Index Count() is one past the end and raises.
    EXPECT_THROW(list.Get(static_cast<int>(values.size())), EListError);
}

TEST(DoubleList, ABlockTooSmallForADoubleIsRefusedInsteadOfReadPastItsEnd)
{
    TDoubleList list;
    // A 4-byte block added through the base call is shorter than the 8 bytes a double needs, so
    // Get must throw.
    list.AddBlock(4);
    EXPECT_THROW(list.Get(0), EListError);
}

namespace {

// Counts the objects alive so that ownership is visible.
struct Tracked
{
    // With a log, the destructor appends value, so the order of entries in the vector is the order
    // of destruction; without a log nothing is recorded.
    explicit Tracked(int v, std::vector<int> *freed = nullptr) : value(v), log(freed) {}
    ~Tracked()
    {
        if (log)
            log->push_back(value);
    }
    int value;
    std::vector<int> *log;
};

} // namespace

TEST(ObjectList, AddOwnsTheObjectAndGetItemHandsItOut)
{
    std::vector<int> freed;
    {
        TObjectList<Tracked> list;
        // Add takes the object from the unique_ptr and also accepts an empty slot.
        EXPECT_TRUE(list.Add(std::make_unique<Tracked>(1, &freed)));
        EXPECT_TRUE(list.Add(nullptr));
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.GetItem(0)->value, 1);
        EXPECT_EQ(list.GetItem(1), nullptr);
        EXPECT_TRUE(freed.empty());
    }
    // Leaving the scope destroys the list, which frees its one real object; the empty slot logs
    // nothing.
    EXPECT_EQ(freed, std::vector<int>{1});
}

TEST(ObjectList, SetItemFreesTheOldObjectAndOnAnEmptySlotOnlyStores)
{
    std::vector<int> freed;
    TObjectList<Tracked> list;
    list.Add(std::make_unique<Tracked>(1, &freed));
    list.Add(nullptr);
    // Replacing slot 0 destroys the old object, logging 1 at once; replacing the empty slot 1
    // frees nothing.
    list.SetItem(0, std::make_unique<Tracked>(2, &freed));
    EXPECT_EQ(freed, std::vector<int>{1});
    list.SetItem(1, std::make_unique<Tracked>(3, &freed));
    EXPECT_EQ(freed, std::vector<int>{1});
    EXPECT_EQ(list.GetItem(0)->value, 2);
    EXPECT_EQ(list.GetItem(1)->value, 3);
}

TEST(ObjectList, DeleteFreesTheItemOrJustRemovesAnEmptySlot)
{
    std::vector<int> freed;
    TObjectList<Tracked> list;
    list.Add(std::make_unique<Tracked>(1, &freed));
    list.Add(nullptr);
    list.Add(std::make_unique<Tracked>(3, &freed));
    // Deleting the empty slot frees nothing but still shrinks the list to 2; deleting index 0 then
    // frees 1 and moves 3 down to index 0.
    list.Delete(1);
    EXPECT_TRUE(freed.empty());
    ASSERT_EQ(list.Count(), 2);
    list.Delete(0);
    EXPECT_EQ(freed, std::vector<int>{1});
    EXPECT_EQ(list.GetItem(0)->value, 3);
}

TEST(ObjectList, ClearFreesFromIndexZeroUpwardsSkippingEmptySlots)
{
    std::vector<int> freed;
    TObjectList<Tracked> list;
    list.Add(std::make_unique<Tracked>(1, &freed));
    list.Add(nullptr);
    list.Add(std::make_unique<Tracked>(2, &freed));
    list.Add(std::make_unique<Tracked>(3, &freed));
    list.Clear();
    // The log order 1, 2, 3 shows that Clear walks from index 0 upwards and passes over the empty
    // slot.
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.Count(), 0);
}

TEST(ObjectList, InsertAndIndexOf)
{
    TObjectList<Tracked> list;
    list.Add(std::make_unique<Tracked>(1));
    list.Insert(0, std::make_unique<Tracked>(0));
    list.Insert(2, std::make_unique<Tracked>(2));
    const Tracked *second = list.GetItem(1);
    EXPECT_EQ(second->value, 1);
    // IndexOf matches by pointer; nullptr matches nothing here because every slot holds an object.
    EXPECT_EQ(list.IndexOf(second), 1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    // Count is 3 here, so index 4 is one past the allowed append position.
    EXPECT_THROW(list.Insert(4, nullptr), EListError);
}

TEST(ObjectList, BadIndexesRaiseTheListErrorAndAnObjectRefusedBySetItemIsFreed)
{
    std::vector<int> freed;
    TObjectList<Tracked> list;
    list.Add(std::make_unique<Tracked>(1, &freed));
    EXPECT_THROW(list.GetItem(1), EListError);
    EXPECT_THROW(list.GetItem(-1), EListError);
    EXPECT_THROW(list.Delete(1), EListError);
    // The object passed to a refused SetItem is still destroyed, logging 9, and the list keeps its
    // single item.
    EXPECT_THROW(list.SetItem(1, std::make_unique<Tracked>(9, &freed)), EListError);
    EXPECT_EQ(freed, std::vector<int>{9});
    EXPECT_EQ(list.Count(), 1);
}

namespace {

// A typed list over the base, as the code and rule lists are built.
class TTrackedList : public TObjectList<Tracked>
{
public:
    // Counts each call, so the test can see whether base-class methods route through this
    // override.
    Tracked *GetItem(int index) const override
    {
        ++reads;
        return TObjectList<Tracked>::GetItem(index);
    }
    // Counts calls, so a call through a base reference shows whether Clear is virtual.
    void Clear() override
    {
        ++clears;
        TObjectList<Tracked>::Clear();
    }
    mutable int reads = 0;
    int clears = 0;
};

} // namespace

TEST(ObjectList, InnerAccessGoesThroughTheDerivedGetItemAndClearIsVirtual)
{
    TTrackedList typed;
    typed.Add(std::make_unique<Tracked>(1));
    typed.Add(std::make_unique<Tracked>(2));
    TObjectList<Tracked> &base = typed;
    // The argument is fetched with a qualified call that skips the counter, so both counted reads
    // come from IndexOf visiting indexes 0 and 1 through the override.
    EXPECT_EQ(base.IndexOf(typed.TObjectList<Tracked>::GetItem(1)), 1);
    EXPECT_EQ(typed.reads, 2);
    // Clear called through the base reference reaches the override and still empties the list.
    base.Clear();
    EXPECT_EQ(typed.clears, 1);
    EXPECT_EQ(typed.Count(), 0);
}
