#include "HalvornProcessor/SlotThread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <string>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

/** Counts its runs and notes where and how it ran. */
class RecordingRunner : public ISlotRunner
{
public:
    void RunSlotOnThread(uint32_t mixerSlot) override
    {
        mRuns.fetch_add(1);
        mSlot = mixerSlot;
        mThread = std::this_thread::get_id();
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        mName = name;
        sched_param param {};
        pthread_getschedparam(pthread_self(), &mPolicy, &param);
        mPriority = param.sched_priority;
    }

    std::atomic<int> mRuns { 0 };
    uint32_t mSlot = 0;
    std::thread::id mThread;
    std::string mName;
    int mPolicy = -1;
    int mPriority = -1;
};

TEST(SlotThreadTest, EachWakeRunsAnActiveSlotOnceOnTheNamedThread)
{
    for (const auto& [mixerSlot, name] : { std::pair { 1u, "Slot A" }, std::pair { 2u, "Slot B" } })
    {
        MixerSlot slot;
        RecordingRunner runner;
        SlotThread thread(runner, slot, mixerSlot);
        ASSERT_TRUE(thread.Start());
        EXPECT_TRUE(thread.IsRunning());
        EXPECT_EQ(slot.mDone.load(), 1);

        slot.mActive.store(true);
        for (int block = 0; block < 100; ++block)
        {
            slot.Wake();
            slot.WaitUntilDone();
        }
        EXPECT_EQ(runner.mRuns.load(), 100);
        EXPECT_EQ(runner.mSlot, mixerSlot);
        EXPECT_NE(runner.mThread, std::this_thread::get_id());
        EXPECT_EQ(runner.mName, name);
        // Real-time scheduling when the system allows it, normal priority otherwise.
        if (runner.mPolicy == SCHED_RR)
            EXPECT_EQ(runner.mPriority, SlotThread::GetRealTimePriority());
        else
            EXPECT_EQ(runner.mPolicy, SCHED_OTHER);

        // An inactive slot is handed back without running.
        slot.mActive.store(false);
        slot.Wake();
        slot.WaitUntilDone();
        EXPECT_EQ(runner.mRuns.load(), 100);

        thread.Stop();
        EXPECT_FALSE(thread.IsRunning());
    }
}

TEST(SlotThreadTest, AStopWhileTheThreadWaitsEndsItWithoutProcessing)
{
    MixerSlot slot;
    RecordingRunner runner;
    SlotThread thread(runner, slot, 2);
    ASSERT_TRUE(thread.Start());
    slot.mActive.store(true);
    thread.Stop();
    EXPECT_EQ(runner.mRuns.load(), 0);
    EXPECT_EQ(slot.mDone.load(), 1);

    // It can be started again afterwards.
    ASSERT_TRUE(thread.Start());
    slot.Wake();
    slot.WaitUntilDone();
    EXPECT_EQ(runner.mRuns.load(), 1);
}

} // namespace
} // namespace Halvorn::WrapperLib
