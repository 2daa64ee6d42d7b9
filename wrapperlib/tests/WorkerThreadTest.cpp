#include "HalvornProcessor/WorkerThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

/**
 * A worker whose step takes every pending item. Its first step can be held until the test lets
 * it go, to make requests while the worker is busy.
 */
class ListWorker : public WorkerThread<ListWorker>
{
public:
    ~ListWorker() override { Stop(); }

    void Add(int item)
    {
        std::lock_guard lock(mMutex);
        mPending.push_back(item);
    }

    void DoWork()
    {
        std::unique_lock lock(mMutex);
        ++mSteps;
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        mNames.emplace_back(name);
        mDone.insert(mDone.end(), mPending.begin(), mPending.end());
        mPending.clear();
        mChanged.notify_all();
        if (mHoldFirstStep && mSteps == 1)
            mChanged.wait(lock, [this] { return !mHoldFirstStep; });
    }

    /** Waits until `steps` steps have run. */
    void WaitForSteps(int steps)
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [&] { return mSteps >= steps; });
    }

    void LetFirstStepGo()
    {
        std::lock_guard lock(mMutex);
        mHoldFirstStep = false;
        mChanged.notify_all();
    }

    void Stop() { WorkerThread<ListWorker>::Stop(); }

    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHoldFirstStep = false;
    int mSteps = 0;
    std::vector<int> mPending;
    std::vector<int> mDone;
    std::vector<std::string> mNames;
};

TEST(WorkerThreadTest, ANotifyWakesTheWorkerOnItsNamedThread)
{
    ListWorker worker;
    EXPECT_FALSE(worker.IsRunning());
    worker.Start("PluginGC");
    EXPECT_TRUE(worker.IsRunning());
    worker.Add(1);
    worker.Notify();
    worker.WaitForSteps(1);
    std::lock_guard lock(worker.mMutex);
    EXPECT_EQ(worker.mDone, std::vector<int> { 1 });
    EXPECT_EQ(worker.mNames.front(), "PluginGC");
}

TEST(WorkerThreadTest, RequestsMadeWhileTheWorkerIsBusyAreNotLost)
{
    ListWorker worker;
    worker.mHoldFirstStep = true;
    worker.Start("Worker");
    worker.Notify();
    worker.WaitForSteps(1);
    worker.Add(2);
    worker.Notify();
    worker.Add(3);
    worker.Notify();
    worker.LetFirstStepGo();
    worker.WaitForSteps(2);
    {
        std::lock_guard lock(worker.mMutex);
        EXPECT_EQ(worker.mDone, (std::vector<int> { 2, 3 }));
    }
    // Both requests were taken by one step; stopping runs one last step.
    worker.Stop();
    EXPECT_EQ(worker.mSteps, 3);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkerThreadTest, DestroyingAWorkerRunsItsPendingWorkOnce)
{
    std::vector<int> done;
    {
        ListWorker worker;
        worker.Start("Worker");
        worker.Add(7);
        worker.Add(8);
        worker.Stop();
        done = worker.mDone;
        EXPECT_EQ(worker.mSteps, 1);
    }
    EXPECT_EQ(done, (std::vector<int> { 7, 8 }));
}

TEST(WorkerThreadTest, StartingARunningWorkerStopsTheOldThreadFirst)
{
    ListWorker worker;
    worker.Start("First");
    worker.Notify();
    worker.WaitForSteps(1);
    worker.Add(1);
    worker.Start("Second"); // the old thread ends with a last step that takes item 1
    {
        std::lock_guard lock(worker.mMutex);
        EXPECT_EQ(worker.mDone, std::vector<int> { 1 });
        EXPECT_EQ(worker.mNames, (std::vector<std::string> { "First", "First" }));
    }
    worker.Add(2);
    worker.Notify();
    worker.WaitForSteps(3);
    std::lock_guard lock(worker.mMutex);
    EXPECT_EQ(worker.mNames.back(), "Second");
}

/** A worker whose destructor forgets to stop: the base class must not run the step on it. */
class ForgetfulWorker : public WorkerThread<ForgetfulWorker>
{
public:
    explicit ForgetfulWorker(std::atomic<int>& steps) : mSteps(steps) {}
    void DoWork() { mSteps.fetch_add(1); }
    std::atomic<int>& mSteps;
};

TEST(WorkerThreadTest, AWorkerDestroyedWithoutStopEndsWithoutALastStep)
{
    std::atomic<int> steps { 0 };
    {
        ForgetfulWorker worker(steps);
        worker.Start("Worker");
    }
    EXPECT_EQ(steps.load(), 0);
}

} // namespace
} // namespace Halvorn::WrapperLib
