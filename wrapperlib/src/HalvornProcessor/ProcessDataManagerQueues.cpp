// Feedback streams and value caches of the process-data manager.

#include "HalvornProcessor/ProcessDataManagerQueues.h"

#include "Params/ParamIds.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Halvorn::WrapperLib
{

void FeedbackStream::Lock()
{
    while (mSpin.test_and_set(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FeedbackStream::SetSampleRate(float rate)
{
    if (rate == mRate)
        return;
    const auto capacity = rate > 0.0f ? static_cast<uint32_t>(rate * 0.2f) + 1 : 0u;
    std::unique_ptr<float[]> ring(capacity > 0 ? new float[capacity]() : nullptr);
    Lock();
    mRing.swap(ring);
    mCapacity = capacity;
    mWrite.store(0, std::memory_order_relaxed);
    mRead.store(0, std::memory_order_relaxed);
    mRate = rate;
    Unlock();
}

uint32_t FeedbackStream::Write(const float* samples, uint32_t frames) noexcept
{
    if (mCapacity == 0 || samples == nullptr)
        return 0;
    const uint32_t write = mWrite.load(std::memory_order_relaxed);
    const uint32_t read = mRead.load(std::memory_order_acquire);
    const uint32_t used = write >= read ? write - read : mCapacity - read + write;
    const uint32_t count = std::min(frames, mCapacity - 1 - used);
    const uint32_t first = std::min(count, mCapacity - write);
    std::copy(samples, samples + first, mRing.get() + write);
    std::copy(samples + first, samples + count, mRing.get());
    const uint32_t next = write + count;
    mWrite.store(next >= mCapacity ? next - mCapacity : next, std::memory_order_release);
    return count;
}

uint32_t FeedbackStream::Read(float* out, uint32_t max)
{
    Lock();
    uint32_t taken = 0;
    if (mCapacity != 0)
    {
        uint32_t read = mRead.load(std::memory_order_relaxed);
        const uint32_t write = mWrite.load(std::memory_order_acquire);
        while (taken < max && read != write)
        {
            out[taken++] = mRing[read];
            read = read + 1 == mCapacity ? 0 : read + 1;
        }
        mRead.store(read, std::memory_order_release);
    }
    Unlock();
    return taken;
}

void SlotValueCache::Resize(size_t vstCount, size_t internalCount)
{
    mVst.reset(vstCount > 0 ? new std::atomic<float>[vstCount] : nullptr);
    mInternal.reset(internalCount > 0 ? new std::atomic<float>[internalCount] : nullptr);
    for (size_t i = 0; i < vstCount; ++i)
        mVst[i].store(0.0f, std::memory_order_relaxed);
    for (size_t i = 0; i < internalCount; ++i)
        mInternal[i].store(0.0f, std::memory_order_relaxed);
    mVstCount = vstCount;
    mInternalCount = internalCount;
}

std::atomic<float>* SlotValueCache::Find(uint32_t localId) const noexcept
{
    const uint32_t index = localId & ~ParamIds::kInternalBit;
    if (ParamIds::IsInternal(localId))
        return index < mInternalCount ? &mInternal[index] : nullptr;
    return index < mVstCount ? &mVst[index] : nullptr;
}

float SlotValueCache::Get(uint32_t localId) const noexcept
{
    const std::atomic<float>* value = Find(localId);
    return value != nullptr ? value->load(std::memory_order_relaxed) : 0.0f;
}

void SlotValueCache::Set(uint32_t localId, float value) noexcept
{
    if (std::atomic<float>* slot = Find(localId))
        slot->store(value, std::memory_order_relaxed);
}

} // namespace Halvorn::WrapperLib
