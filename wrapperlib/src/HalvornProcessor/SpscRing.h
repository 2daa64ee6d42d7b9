#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * A fixed ring of N entries of which N - 1 can be used, for exactly one producer thread and one
 * consumer thread. The write index (owned by the producer) and the read index (owned by the
 * consumer) each sit on their own 64-byte cache line, the entries follow; the ring is empty when
 * the indices are equal and full when advancing the write index would make it equal to the read
 * index. Nothing allocates, nothing blocks: a full ring refuses the push, an empty ring the pop.
 *
 * The producer writes the entry before it publishes the new write index with release order; the
 * consumer reads the write index with acquire order before it reads the entry, and publishes its
 * read index the same way, so an entry slot is never reused while it is being read.
 *
 * Rings live inside one zero-filled block (several rings per allocation) and are never copied or
 * moved. `T` must be trivially copyable.
 *
 * Threads: Push and FreeCount on the producer thread; Pop, Peek, Clear and IsEmpty on the consumer
 * thread; Size from either (a snapshot).
 */
template <typename T, size_t N>
class SpscRing
{
    static_assert(N >= 2, "a ring needs at least two entries");

public:
    /** Entries of the ring, and how many of them can hold values at once. */
    static constexpr size_t kEntries = N;
    static constexpr size_t kCapacity = N - 1;

    SpscRing() = default;
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    /** Writes `entry` unless the ring is full; false (nothing changed) when it is. Producer. */
    bool Push(const T& entry) noexcept
    {
        const uint32_t write = mWrite.load(std::memory_order_relaxed);
        const uint32_t next = Next(write);
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mEntries[write] = entry;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    /** Copies the oldest entry into `out` and removes it; false when the ring is empty. Consumer. */
    bool Pop(T& out) noexcept
    {
        const uint32_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        out = mEntries[read];
        mRead.store(Next(read), std::memory_order_release);
        return true;
    }

    /** The oldest entry without removing it, or null when the ring is empty. Consumer. */
    const T* Peek() const noexcept
    {
        const uint32_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return nullptr;
        return &mEntries[read];
    }

    /** Drops every entry the producer has published so far (the read index jumps to the write index). Consumer. */
    void Clear() noexcept { mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }

    /** Whether nothing is waiting. Consumer (a snapshot elsewhere). */
    bool IsEmpty() const noexcept
    {
        return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire);
    }

    /** Number of entries waiting: exact for the consumer's and the producer's own view, a snapshot otherwise. */
    size_t Size() const noexcept
    {
        const uint32_t write = mWrite.load(std::memory_order_acquire);
        const uint32_t read = mRead.load(std::memory_order_acquire);
        return write >= read ? write - read : N - read + write;
    }

    /** Entries that can still be pushed; never fewer than the producer will find at its next push. Producer. */
    size_t FreeCount() const noexcept { return kCapacity - Size(); }

private:
    static constexpr uint32_t Next(uint32_t index) noexcept { return index + 1 == N ? 0 : index + 1; }

    alignas(64) std::atomic<uint32_t> mWrite { 0 };
    alignas(64) std::atomic<uint32_t> mRead { 0 };
    alignas(64) T mEntries[N];
};

} // namespace Halvorn::WrapperLib
