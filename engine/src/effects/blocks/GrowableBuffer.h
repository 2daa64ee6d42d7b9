#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * A heap block that grows (and optionally shrinks) with headroom, for rate-dependent storage
 * such as delay lines and the resampler's buffers.
 *
 * Growth leaves room for about half the asked size again (between one step and 4 MiB), so a
 * slowly growing user reallocates rarely. When no memory can be had the buffer keeps its
 * previous block and size and returns the old data: callers compare Size() with what they asked.
 * Sized only during set-up, never on the audio thread; one thread at a time.
 */
class GrowableBuffer
{
public:
    /** Reallocation function with the contract of std::realloc (tests inject failing ones). */
    using ReallocFunction = void* (*)(void* block, std::size_t bytes);

    /** An empty buffer; `growthStep` is 4096 for every buffer of the engine. */
    explicit GrowableBuffer(int32_t growthStep = 4096, ReallocFunction reallocate = nullptr) noexcept;
    ~GrowableBuffer();

    GrowableBuffer(const GrowableBuffer&) = delete;
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;

    /**
     * Sets the size in bytes (negative counts as 0) and returns the data (null for size 0).
     * Reallocates only when the size exceeds the capacity or, with `allowShrink`, when it falls
     * well below it; the content up to the smaller of the two sizes is kept. Set-up thread only.
     */
    void* Resize(int32_t newSize, bool allowShrink);

    /** Frees the block; size and capacity become 0. Set-up thread only. */
    void Free() noexcept;

    /** The block (null when none is held). */
    void* Data() const noexcept { return mData; }

    /** The block as an array of T. */
    template <typename T>
    T* As() const noexcept
    {
        return static_cast<T*>(mData);
    }

    /** The recorded size in bytes (what the last successful Resize asked for). */
    int32_t Size() const noexcept { return mSize; }

    /** The bytes the held block can take without reallocating. */
    int32_t Capacity() const noexcept { return mCapacity; }

private:
    void* mData = nullptr;
    int32_t mCapacity = 0;
    int32_t mSize = 0;
    int32_t mGrowthStep;
    ReallocFunction mReallocate;
};

} // namespace Ostrand::FenmarSynth
