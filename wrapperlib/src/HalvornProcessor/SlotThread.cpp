#include "HalvornProcessor/SlotThread.h"

#include "Log.h"
#include "PathUtils.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>

namespace Halvorn::WrapperLib
{

SlotThread::SlotThread(ISlotRunner& runner, MixerSlot& slot, uint32_t mixerSlot)
    : mRunner(runner), mSlot(slot), mMixerSlot(mixerSlot)
{
}

SlotThread::~SlotThread()
{
    Stop();
}

int SlotThread::GetRealTimePriority()
{
    const int low = sched_get_priority_min(SCHED_RR);
    const int high = sched_get_priority_max(SCHED_RR);
    return low + (high - low) * 9 / 10;
}

bool SlotThread::RaiseCurrentThreadPriority()
{
    int policy = 0;
    sched_param param {};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return false;
    param.sched_priority = GetRealTimePriority();
    return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
}

bool SlotThread::Start()
{
    if (mThread.joinable())
        return true;
    mStop.store(false);
    // The handshake before the thread exists only marks the slot busy; the new thread marks it
    // idle again once it runs, which is what the starter waits for.
    mSlot.Wake();
    try
    {
        mThread = std::thread([this] { Main(); });
    }
    catch (const std::system_error& error)
    {
        mSlot.mDone.store(1);
        CLog::GetInstance()->LogIfEnabled("init", CLog::kError,
                                          "PlugInsMixer : could not start the slot thread: ", error.what());
        return false;
    }
    mSlot.WaitUntilDone();
    return true;
}

void SlotThread::Stop()
{
    if (!mThread.joinable())
        return;
    mStop.store(true);
    mSlot.Wake();
    mThread.join();
    mThread = std::thread();
}

void SlotThread::Main()
{
    // Without the right to real-time scheduling the thread still works, at normal priority.
    RaiseCurrentThreadPriority();
    const char* name = mMixerSlot == 1 ? "Slot A" : "Slot B";
    SetCurrentThreadName(name, 6);
    mSlot.mDone.store(1);
    while (!mStop.load())
    {
        mSlot.SleepUntilWoken();
        if (mStop.load())
            break;
        if (mSlot.mActive.load())
        {
            mSlot.mThreadFailed = false;
            try
            {
                mRunner.RunSlotOnThread(mMixerSlot);
            }
            catch (...)
            {
                // Nothing may escape a thread body; the audio thread sees the flag and silences the slot.
                mSlot.mThreadFailed = true;
            }
        }
        mSlot.mDone.store(1);
    }
    mSlot.mDone.store(1);
}

} // namespace Halvorn::WrapperLib
