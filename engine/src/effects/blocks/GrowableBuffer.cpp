#include "effects/blocks/GrowableBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr int64_t kPage = 4096;
constexpr int64_t kMaxHeadroom = 4 * 1024 * 1024;
// Leaves room for the allocator's own bookkeeping inside whole pages.
constexpr int64_t kAllocatorOverhead = 96;
} // namespace

GrowableBuffer::GrowableBuffer(int32_t growthStep, ReallocFunction reallocate) noexcept
    : mGrowthStep(std::max<int32_t>(growthStep, 1)), mReallocate(reallocate ? reallocate : &std::realloc)
{
}

GrowableBuffer::~GrowableBuffer()
{
    Free();
}

void GrowableBuffer::Free() noexcept
{
    std::free(mData);
    mData = nullptr;
    mCapacity = 0;
    mSize = 0;
}

void* GrowableBuffer::Resize(int32_t newSize, bool allowShrink)
{
    newSize = std::max<int32_t>(newSize, 0);
    if (newSize == mSize)
        return newSize > 0 ? mData : nullptr;

    const int64_t capacity = mCapacity;
    const bool grow = newSize > mCapacity;
    const int64_t shrinkBelow =
        std::max<int64_t>(1, std::min<int64_t>(capacity / 2, capacity - 4 * int64_t(mGrowthStep)));
    const bool shrink = allowShrink && newSize < shrinkBelow;
    if (!grow && !shrink)
    {
        mSize = newSize;
        return newSize > 0 ? mData : nullptr;
    }

    if (newSize == 0)
    {
        Free();
        return nullptr;
    }

    int64_t headroom = std::max<int64_t>(newSize / 2, mGrowthStep) / kPage * kPage;
    if (headroom == 0)
        headroom = kPage;
    headroom = std::min(headroom, kMaxHeadroom);
    const int64_t newCapacity = (int64_t(newSize) + headroom + kAllocatorOverhead) / kPage * kPage - kAllocatorOverhead;
    if (newCapacity > std::numeric_limits<int32_t>::max())
        return mData;

    void* block = mReallocate(mData, static_cast<std::size_t>(newCapacity));
    if (block == nullptr)
        return mData;

    mData = block;
    mCapacity = static_cast<int32_t>(newCapacity);
    mSize = newSize;
    return mData;
}

} // namespace Ostrand::FenmarSynth
