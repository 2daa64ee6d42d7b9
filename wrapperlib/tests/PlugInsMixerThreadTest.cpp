// The mixer against other threads: a writer swapping engine instances while the audio thread
// processes, and the slot thread under many blocks. Meant to run under ThreadSanitizer too.

#include "HalvornProcessor/PlugInsMixer.h"
#include "Log.h"
#include "PlugInsMixerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::FakeMixerPlugIns;
using Testing::FakeMixerProcessData;
using Testing::LevelHandler;
using Testing::TestHostBlock;

/** What a block left in the host's first channels: one level everywhere, or a mixture. */
float UniformLevel(const TestHostBlock& host, uint32_t frames, bool& uniform)
{
    const float left = host.mLeft[0];
    uniform = true;
    for (uint32_t i = 0; i < frames; ++i)
        if (host.mLeft[i] != left || host.mRight[i] != 2.0f * left)
            uniform = false;
    return left;
}

TEST(PlugInsMixerThreadTest, AWriterSwappingInstancesNeverBlocksTheAudioThread)
{
    CLog::DestroyInstance();
    constexpr uint32_t kFrames = 64;
    constexpr int kSwaps = 200;
    constexpr int kHeldBlocks = 3;
    LevelHandler first(0.25f);
    LevelHandler second(0.5f);
    FakeMixerPlugIns plugIns;
    plugIns.mPrimary[0] = &first;
    FakeMixerProcessData data;
    SlotTransitionState state;
    TestHostBlock host(kFrames);
    PlugInsMixer mixer;
    ASSERT_TRUE(mixer.Init(&plugIns, &data));

    std::atomic<int> blocks { 0 };
    std::atomic<bool> writerDone { false };
    std::atomic<int> mostRenderedAfterAnnounce { 0 };
    std::thread writer(
        [&]
        {
            MixerSlotFlag& flag = plugIns.mPrimaryFlags[0];
            for (int swap = 0; swap < kSwaps; ++swap)
            {
                flag.AnnounceWriter();
                // From here on the audio thread no longer takes the slot; only a block already
                // running may still render it.
                const int before = first.mBlocks.load() + second.mBlocks.load();
                flag.WaitForWriter();
                const int rendered = first.mBlocks.load() + second.mBlocks.load() - before;
                mostRenderedAfterAnnounce.store(std::max(mostRenderedAfterAnnounce.load(), rendered));
                plugIns.mPrimary[0] = plugIns.mPrimary[0] == &first ? &second : &first;
                // Hold the flag while the audio thread goes on with its blocks.
                const int start = blocks.load();
                while (blocks.load() < start + kHeldBlocks)
                    std::this_thread::yield();
                flag.ReleaseFromWriter();
            }
            writerDone.store(true);
        });

    int skipped = 0;
    int rendered = 0;
    int mixtures = 0;
    while (!writerDone.load())
    {
        const bool processed = mixer.Process(host.Block(kFrames), state);
        bool uniform = false;
        const float level = UniformLevel(host, kFrames, uniform);
        if (!uniform || (processed ? (level != 0.25f && level != 0.5f) : level != 0.0f))
            ++mixtures;
        (processed ? rendered : skipped) += 1;
        blocks.fetch_add(1);
    }
    writer.join();

    EXPECT_EQ(mixtures, 0);
    EXPECT_GE(skipped, kSwaps * kHeldBlocks);
    EXPECT_GT(rendered, 0);
    EXPECT_LE(mostRenderedAfterAnnounce.load(), 1);
    EXPECT_EQ(plugIns.mPrimaryFlags[0].GetValue(), MixerSlotFlag::kFree);
    CLog::DestroyInstance();
}

TEST(PlugInsMixerThreadTest, TheSlotThreadRendersSlotTwoBlockAfterBlock)
{
    CLog::DestroyInstance();
    LevelHandler handlers[3] = { LevelHandler(0.25f, 2), LevelHandler(0.5f), LevelHandler(0.0625f) };
    FakeMixerPlugIns plugIns;
    plugIns.mSlotCount = 3;
    for (uint32_t i = 0; i < 3; ++i)
        plugIns.mPrimary[i] = &handlers[i];
    FakeMixerProcessData data;
    SlotTransitionState state;
    state.mParallel = true;
    TestHostBlock host(256);
    {
        PlugInsMixer mixer;
        ASSERT_TRUE(mixer.Init(&plugIns, &data));
        mixer.SetSlotThreadsActive(true);
        ASSERT_TRUE(mixer.IsSlotThreadStarted());
        int wrong = 0;
        for (int block = 0; block < 500; ++block)
        {
            ASSERT_TRUE(mixer.Process(host.Block(256), state));
            // Slot 0 hears slot 1 on its first input pair.
            if (host.mLeft[255] != 0.25f + 0.5f)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(handlers[2].mBlocks.load(), 500);
        EXPECT_NE(handlers[2].mLastThread, std::this_thread::get_id());
        // Destroying the mixer stops and joins the thread.
    }
    CLog::DestroyInstance();
}

} // namespace
} // namespace Halvorn::WrapperLib
