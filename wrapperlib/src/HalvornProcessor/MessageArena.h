#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * The payload store of one slot's message output queue: the audio thread copies the bytes of an
 * engine message here instead of allocating, and the message thread releases them in the order
 * they were queued. A 32,768-byte ring with 8,192 bytes of overhang (so that a payload starting in
 * the ring never needs to be split), plus one byte.
 *
 * Allocation (audio thread) with r the read and w the write position, s the size:
 * - w >= r and w <= 32,768: the payload goes at w, w becomes w + s;
 * - w >= r and w > 32,768: when r > s it goes at 0 and w becomes s, else there is no room;
 * - w < r: when w <= 32,768 and w + s < r it goes at w, else there is no room.
 * Payloads above 8,192 bytes never go here.
 *
 * Release (message thread): the released payload must be the oldest one, which starts at r while
 * r <= 32,768 and at 0 once r has passed the ring (the writer wrapped). Then r advances by the size
 * (or becomes the size after a wrap), published with release order.
 *
 * Lives inside the manager's zero-filled queue block and is never copied. Threads: Allocate on
 * the producer (audio) thread of the slot; ExpectedAddress, Release and Resync on the consumer
 * (message) thread; Reset only while neither runs.
 */
class MessageArena
{
public:
    static constexpr uint64_t kRingBytes = 32768;
    static constexpr uint64_t kOverhangBytes = 8192;
    static constexpr uint64_t kTotalBytes = kRingBytes + kOverhangBytes + 1;
    /** Largest payload the arena takes. */
    static constexpr uint64_t kMaxPayload = kOverhangBytes;

    /** Outcome of a release. */
    enum class ReleaseResult
    {
        kOk,
        kInvalidFree, // a null payload
        kOutOfOrder,  // not the oldest payload, or not from this arena
    };

    MessageArena() = default;
    MessageArena(const MessageArena&) = delete;
    MessageArena& operator=(const MessageArena&) = delete;

    /** Room for `size` bytes by the rules above, or null (no room, or larger than kMaxPayload). Audio thread. */
    uint8_t* Allocate(uint64_t size) noexcept;

    /** Where the oldest unreleased payload must start. Message thread. */
    const uint8_t* ExpectedAddress() const noexcept;

    /** Whether `payload` points into this arena. Any thread. */
    bool Contains(const void* payload) const noexcept;

    /** Releases the oldest payload, which must be `payload` of `size` bytes; nothing changes on failure. Message
     * thread. */
    ReleaseResult Release(const void* payload, uint64_t size) noexcept;

    /**
     * Repairs the order after a failed release: takes `payload` (of this arena) as released, so that
     * the read position continues right after it. Message thread.
     */
    void Resync(const void* payload, uint64_t size) noexcept;

    /** Read and write positions back to 0. Only while neither thread uses the arena. */
    void Reset() noexcept;

    /** Current positions (for checks). */
    uint64_t GetReadPosition() const noexcept { return mRead.load(std::memory_order_acquire); }
    uint64_t GetWritePosition() const noexcept { return mWrite; }

private:
    std::atomic<uint64_t> mRead { 0 };
    uint64_t mWrite = 0;
    uint8_t mBytes[kTotalBytes];
};

} // namespace Halvorn::WrapperLib
