#include "HalvornProcessor/MixerSlot.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Halvorn::WrapperLib
{

namespace
{
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
} // namespace

MixerSlot::MixerSlot()
    : mWakeMutex(std::make_shared<std::mutex>()), mProcessData(std::make_unique<ProcessDataWithBuffers>())
{
}

void MixerSlot::TakeSpin()
{
    while (mSpin.exchange(1) != 0)
        CpuPause();
}

void MixerSlot::ReleaseSpin()
{
    mSpin.store(0);
}

void MixerSlot::Wake()
{
    mDone.store(0);
    TakeSpin();
    {
        std::lock_guard<std::mutex> lock(*mWakeMutex);
    }
    mWakeCondition.notify_one();
    ReleaseSpin();
}

void MixerSlot::WaitUntilDone() const
{
    while (mDone.load() != 1)
        CpuPause();
}

void MixerSlot::SleepUntilWoken()
{
    TakeSpin();
    while (mDone.load() == 1)
    {
        // The reference keeps the mutex alive for the wait even if the record's pointer is replaced.
        std::shared_ptr<std::mutex> mutex = mWakeMutex;
        std::unique_lock<std::mutex> lock(*mutex);
        ReleaseSpin();
        mWakeCondition.wait(lock);
        lock.unlock();
        TakeSpin();
    }
    ReleaseSpin();
}

} // namespace Halvorn::WrapperLib
