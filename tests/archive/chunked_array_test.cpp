/*
 * Checks an array that stores its elements in blocks of 64 slots. Growth must add blocks without
 * moving what is already stored, so pointers from GetItem stay valid while elements are added.
 * Clearing resets the count but keeps the blocks and their contents. A type that counts its live
 * instances shows that whole blocks are constructed at once and destroyed with the array.
 */
#include "archive/chunked_array.h"

#include <gtest/gtest.h>
#include <string>

namespace tarnwick {
namespace {

// Counts the live instances, so that the array's destruction can be checked slot by slot.
struct Counted {
    static inline int live = 0;
    Counted() { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    // Assignment leaves the count alone, since it fills a slot that is already counted.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
    int value = 0;
};

TEST(ChunkedArray, GrowsOneBlockAtATimeWithoutMovingElements) {
    Vorn_CSDinamic_Array<std::string> array;
    EXPECT_EQ(array.BlockSize(), 64);
    EXPECT_EQ(array.Capacity(), 0);
    std::vector<const std::string*> addresses;
    for (int i = 0; i < 64 * 3 + 1; ++i) {
        ASSERT_EQ(array.Add(std::to_string(i)), 0);
        addresses.push_back(array.GetItem(i));
        EXPECT_EQ(array.BlockCount(), i / 64 + 1);
        EXPECT_EQ(array.Capacity(), array.BlockCount() * 64);
    }
    EXPECT_EQ(array.Count(), 64 * 3 + 1);
    for (int i = 0; i < array.Count(); ++i) {
        EXPECT_EQ(array.GetItem(i), addresses[i]);
        EXPECT_EQ(*array.GetItem(i), std::to_string(i));
    }
}

TEST(ChunkedArray, ClearKeepsBlocksForReuse) {
    Vorn_CSDinamic_Array<std::string> array;
    for (int i = 0; i < 70; ++i) array.Add("x");
    const std::string* first = array.GetItem(0);
    array.Clear();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), 128);
    ASSERT_EQ(array.Add("again"), 0);
    EXPECT_EQ(array.GetItem(0), first);
    EXPECT_EQ(*array.GetItem(0), "again");
    EXPECT_EQ(*array.GetItem(1), "x");  // old contents stay until overwritten
}

TEST(ChunkedArray, DestroysEverySlot) {
    {
        // The inner scope ends the array's life before the last check reads the counter.
        Vorn_CSDinamic_Array<Counted> array;
        for (int i = 0; i < 65; ++i) array.Add(Counted{});
        EXPECT_EQ(Counted::live, 128);  // all slots of both blocks are constructed
        array.Clear();
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(ChunkedArray, ReserveAddsWholeBlocksOnly) {
    Vorn_CSDinamic_Array<int> array;
    array.Add(1);
    // Reserve takes the room wanted beyond the current count: 1 + 63 = 64 still fits one block, 1
    // + 64 = 65 needs a second.
    ASSERT_TRUE(array.Reserve(63));
    EXPECT_EQ(array.BlockCount(), 1);
    ASSERT_TRUE(array.Reserve(64));
    EXPECT_EQ(array.BlockCount(), 2);
    EXPECT_EQ(array.Count(), 1);
}

}  // namespace
}  // namespace tarnwick
