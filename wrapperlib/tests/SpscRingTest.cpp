#include "HalvornProcessor/SpscRing.h"
#include "HalvornProcessor/ProcessDataManagerQueues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

/** An entry whose fields must always be seen together (a torn read breaks the relation). */
struct Triple
{
    uint64_t mA = 0;
    uint64_t mB = 0;
    uint64_t mC = 0;
};

template <size_t N>
void ExpectHoldsOneLessThanItsSize()
{
    auto ring = std::make_unique<SpscRing<int, N>>();
    for (size_t i = 0; i + 1 < N; ++i)
        ASSERT_TRUE(ring->Push(static_cast<int>(i))) << "N=" << N << " push " << i;
    EXPECT_FALSE(ring->Push(-1)) << "N=" << N;
    EXPECT_EQ(ring->Size(), N - 1);
    EXPECT_EQ(ring->FreeCount(), 0u);
    int value = -2;
    for (size_t i = 0; i + 1 < N; ++i)
    {
        ASSERT_TRUE(ring->Pop(value));
        EXPECT_EQ(value, static_cast<int>(i)) << "N=" << N << ": the refused push must not have changed anything";
    }
    EXPECT_FALSE(ring->Pop(value));
    EXPECT_TRUE(ring->IsEmpty());
}

TEST(SpscRingTest, ARingOfNEntriesTakesNMinusOneAndRefusesTheNextWithoutChange)
{
    ExpectHoldsOneLessThanItsSize<2>();
    ExpectHoldsOneLessThanItsSize<3>();
    ExpectHoldsOneLessThanItsSize<513>();
    ExpectHoldsOneLessThanItsSize<4097>();
}

TEST(SpscRingTest, WrapsAroundAndClearDropsWhatWasPublished)
{
    SpscRing<int, 4> ring;
    int value = 0;
    for (int round = 0; round < 10; ++round)
    {
        ASSERT_TRUE(ring.Push(round));
        ASSERT_TRUE(ring.Push(round + 100));
        ASSERT_TRUE(ring.Pop(value));
        EXPECT_EQ(value, round);
        ASSERT_NE(ring.Peek(), nullptr);
        EXPECT_EQ(*ring.Peek(), round + 100);
        ASSERT_TRUE(ring.Pop(value));
    }
    ring.Push(1);
    ring.Push(2);
    ring.Clear();
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(ring.FreeCount(), 3u);
    EXPECT_EQ(ring.Peek(), nullptr);
}

TEST(SpscRingTest, IndicesAndEntriesStartOnTheirOwnCacheLines)
{
    static_assert(alignof(SpscRing<char, 2>) == 64);
    // write index line, read index line, then the entries.
    EXPECT_EQ(sizeof(SpscRing<char, 64>), 64u * 3);
    EXPECT_EQ(sizeof(SpscRing<char, 65>), 64u * 4);
}

TEST(SpscRingTest, EveryQueueOfEverySlotLivesInOneBlockOfAboutTwoMegabytes)
{
    EXPECT_GT(sizeof(QueueBlock), 2'000'000u);
    EXPECT_LT(sizeof(QueueBlock), 2'500'000u);
    auto block = std::make_unique<QueueBlock>();
    EXPECT_EQ(block->mParamInputQueue[3].FreeCount(), 16384u);
    EXPECT_EQ(block->mCrossSlotQueue[0].FreeCount(), 1792u);
    EXPECT_EQ(block->mKeyboardMidi[1].FreeCount(), 1024u);
    EXPECT_EQ(block->mMessageOutputQueue[2].mRing.FreeCount(), 512u);
    EXPECT_EQ(block->mBuffersToFree[3].FreeCount(), 4096u);
}

/** One producer and one consumer thread: every entry arrives once, in order and whole. */
template <size_t N>
void RunTwoThreads(uint64_t count)
{
    auto ring = std::make_unique<SpscRing<Triple, N>>();
    std::thread producer(
        [&]
        {
            for (uint64_t i = 0; i < count;)
                if (ring->Push({ i, ~i, i * 3 }))
                    ++i;
                else
                    std::this_thread::yield();
        });
    uint64_t expected = 0;
    bool intact = true;
    while (expected < count)
    {
        Triple entry;
        if (!ring->Pop(entry))
        {
            std::this_thread::yield();
            continue;
        }
        intact = intact && entry.mA == expected && entry.mB == ~expected && entry.mC == expected * 3;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(intact) << "N=" << N;
    EXPECT_TRUE(ring->IsEmpty());
}

TEST(SpscRingTest, TwoThreadsTransferEveryEntryInOrderAndWhole)
{
    RunTwoThreads<2>(20'000);     // one usable entry: producer and consumer take turns
    RunTwoThreads<8>(200'000);    // mostly full or empty
    RunTwoThreads<1025>(200'000); // the MIDI ring size
}

} // namespace
} // namespace Halvorn::WrapperLib
