#pragma once

#include "PathUtils.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Halvorn::WrapperLib
{

/**
 * A named background thread that sleeps until it is given work and then runs its owner's work
 * step. `T` derives from `WorkerThread<T>` and provides `void DoWork()` (public, or with
 * `WorkerThread<T>` as a friend); the step runs on the worker thread only.
 *
 * A request made while the worker is busy is not lost: `Notify` sets the work flag under the
 * worker's mutex, and the worker checks the flag under the same mutex before it sleeps. Several
 * requests made while the worker is busy run the step once more, not once per request, so the
 * step must take all the work there is (the owner guards its own data with its own mutex,
 * released before `Notify`).
 *
 * Stopping runs the work step one last time, so that work requested before the stop is done.
 * Because the base class is destroyed after `T`, `T`'s destructor must call `Stop()` first, while
 * its data still exists; if it does not, the base destructor stops the thread without that last
 * step rather than run it on a destroyed owner.
 *
 * Threads: `Start`, `Stop` and destruction from one owning thread (not real-time); `Notify` from
 * any thread but a real-time one (it locks a mutex).
 */
template <typename T>
class WorkerThread
{
public:
    WorkerThread() = default;

    /** Stops and joins the worker, without a last work step (see the class comment). Owner thread. */
    virtual ~WorkerThread() { StopThread(false); }

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /** (Re)starts the worker as a thread called `name`; a running worker is stopped and joined first. Owner thread. */
    void Start(const std::string& name)
    {
        StopThread(true);
        mStop.store(false);
        mThread = std::thread([this, name] { Run(name); });
    }

    /** Asks the worker to run its work step. Any non-real-time thread. */
    void Notify()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mWork.store(true);
        }
        mCondition.notify_one();
    }

    /** Whether a worker thread exists (started and not yet stopped). Owner thread. */
    bool IsRunning() const { return mThread.joinable(); }

protected:
    /** Stops the worker after one last work step and joins it; nothing when no worker runs. Owner thread. */
    void Stop() { StopThread(true); }

    /** Whether a stop has been requested; a long work step may poll it. Worker thread. */
    bool IsStopRequested() const { return mStop.load(); }

private:
    void StopThread(bool lastStep)
    {
        if (!mThread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop.store(true);
            mRunLastStep.store(lastStep);
            mWork.store(true);
        }
        mCondition.notify_one();
        mThread.join();
        mThread = std::thread();
        mRunLastStep.store(true);
    }

    void Run(const std::string& name)
    {
        SetCurrentThreadName(name.data(), name.size());
        std::unique_lock<std::mutex> lock(mMutex);
        // A stop always comes with a work request, so the worker wakes on the work flag alone
        // and runs the step once more before it leaves, even when the stop came before the
        // thread got here: work handed over right after Start is never left undone.
        for (;;)
        {
            if (!mWork.load())
            {
                mCondition.wait(lock);
                continue;
            }
            mWork.store(false);
            const bool runStep = !mStop.load() || mRunLastStep.load();
            lock.unlock();
            if (runStep)
                static_cast<T*>(this)->DoWork();
            lock.lock();
            // A stop that came during the step left a work request: one more step takes it.
            if (mStop.load() && !mWork.load())
                break;
        }
    }

    std::thread mThread;
    std::atomic<bool> mStop { false };
    std::atomic<bool> mRunLastStep { true };
    std::mutex mMutex;
    std::condition_variable mCondition;
    std::atomic<bool> mWork { false };
};

} // namespace Halvorn::WrapperLib
