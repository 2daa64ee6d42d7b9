#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace Halvorn::WrapperLib
{

/**
 * The spin flag through which the host's audio thread and other threads share one engine
 * instance of a processor slot (a primary or a transition instance).
 *
 * The audio thread never waits: once per block it tries one compare-and-swap from free to
 * "audio" and skips the instance when that fails or when a writer is waiting. A writer (the
 * controller swapping an instance, applying a default state, or calling the engine directly)
 * first raises the waiting byte, so the audio thread stops taking the flag, then retries its own
 * compare-and-swap with a 1 ms sleep; it therefore gets the flag at the latest after the block
 * that is running. All operations are sequentially consistent.
 *
 * Threads: `TryTakeForAudio` / `ReleaseFromAudio` on the audio thread; `TakeForWriter` /
 * `ReleaseFromWriter` on any other thread (one writer at a time per flag; writers of one flag
 * serialise among themselves with their own lock if there can be several).
 */
class MixerSlotFlag
{
public:
    static constexpr int32_t kFree = 0;
    static constexpr int32_t kAudio = 1;
    static constexpr int32_t kWriter = 2;

    /** One attempt, never waiting: false while a writer waits or holds the flag. Audio thread. */
    bool TryTakeForAudio() noexcept
    {
        if (mWaiting.load() != 0)
            return false;
        int32_t expected = kFree;
        return mBusy.compare_exchange_strong(expected, kAudio);
    }

    /** Releases the flag when the audio thread holds it; a writer's flag is left alone. Audio thread. */
    void ReleaseFromAudio() noexcept
    {
        int32_t expected = kAudio;
        mBusy.compare_exchange_strong(expected, kFree);
    }

    /** Takes the flag for a writer, sleeping 1 ms between attempts. Any thread but the audio thread. */
    void TakeForWriter()
    {
        AnnounceWriter();
        WaitForWriter();
    }

    /**
     * The two halves of TakeForWriter: raise the waiting byte (from then on the audio thread no
     * longer takes the flag), then wait for the block in progress to release it.
     */
    void AnnounceWriter() noexcept { mWaiting.store(1); }
    void WaitForWriter()
    {
        int32_t expected = kFree;
        while (!mBusy.compare_exchange_strong(expected, kWriter))
        {
            expected = kFree;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        mWaiting.store(0);
    }

    /** One attempt for a writer, without waiting. Any thread but the audio thread. */
    bool TryTakeForWriter() noexcept
    {
        int32_t expected = kFree;
        return mBusy.compare_exchange_strong(expected, kWriter);
    }

    /** Releases a writer's flag. The writer that holds it. */
    void ReleaseFromWriter() noexcept { mBusy.store(kFree); }

    /** The current holder: kFree, kAudio or kWriter. Any thread (a snapshot). */
    int32_t GetValue() const noexcept { return mBusy.load(); }

    /** Whether a writer waits for the flag. Any thread (a snapshot). */
    bool IsWriterWaiting() const noexcept { return mWaiting.load() != 0; }

private:
    std::atomic<int32_t> mBusy { kFree };
    std::atomic<uint8_t> mWaiting { 0 };
};

/** Holds a slot flag for a writer for the lifetime of the object. Any thread but the audio thread. */
class MixerSlotWriterLock
{
public:
    explicit MixerSlotWriterLock(MixerSlotFlag& flag) : mFlag(flag) { mFlag.TakeForWriter(); }
    ~MixerSlotWriterLock() { mFlag.ReleaseFromWriter(); }

    MixerSlotWriterLock(const MixerSlotWriterLock&) = delete;
    MixerSlotWriterLock& operator=(const MixerSlotWriterLock&) = delete;

private:
    MixerSlotFlag& mFlag;
};

} // namespace Halvorn::WrapperLib
