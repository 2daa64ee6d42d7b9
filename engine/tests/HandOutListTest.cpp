#include "HandOutList.h"

#include <gtest/gtest.h>

namespace
{
using Ostrand::FenmarSynth::HandOutList;

struct Entry
{
    int index = -1;
};

TEST(HandOutListTest, EmptyListIsHandedOutAsNullAndZero)
{
    HandOutList<Entry, 2> list;
    Entry dummy;
    Entry* out = &dummy;
    uint32_t count = 9;
    list.HandOut(&out, &count);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(HandOutListTest, EachEntryGoesOutOnceAndStaysReadableUntilTheNextPush)
{
    HandOutList<Entry, 2> list;
    EXPECT_TRUE(list.Push({ 1969 }));
    EXPECT_TRUE(list.Push({ 1970 }));
    EXPECT_FALSE(list.Push({ 1971 })); // full: dropped
    EXPECT_EQ(list.GetCount(), 2u);

    Entry* out = nullptr;
    uint32_t count = 0;
    list.HandOut(&out, &count);
    ASSERT_EQ(count, 2u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0].index, 1969);
    EXPECT_EQ(out[1].index, 1970);

    // The caller may still read (and even rewrite) what it received.
    out[0].index += 1000;
    Entry* again = nullptr;
    list.HandOut(&again, &count);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(out[1].index, 1970);

    // A rewritten, already handed-out entry is not pending any more.
    EXPECT_EQ(list.FindPending([](const Entry& e) { return e.index == 2969; }), nullptr);
    EXPECT_TRUE(list.Push({ 5 }));
    EXPECT_NE(list.FindPending([](const Entry& e) { return e.index == 5; }), nullptr);
}

TEST(HandOutListTest, CapacityIsTheLimitAndClearDropsPendingEntries)
{
    HandOutList<Entry, 128> list;
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_TRUE(list.Push({ i }));
    }
    EXPECT_FALSE(list.Push({ 128 }));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(list.Push({ 0 }));
    EXPECT_EQ(list.GetCapacity(), 128u);
}

} // namespace
