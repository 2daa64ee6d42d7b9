// The payload arena of a message output queue: allocation by the audio thread, release in queue
// order by the message thread.

#include "HalvornProcessor/MessageArena.h"

namespace Halvorn::WrapperLib
{

uint8_t* MessageArena::Allocate(uint64_t size) noexcept
{
    if (size > kMaxPayload)
        return nullptr;
    const uint64_t read = mRead.load(std::memory_order_acquire);
    const uint64_t write = mWrite;
    if (write >= read)
    {
        if (write <= kRingBytes)
        {
            mWrite = write + size;
            return mBytes + write;
        }
        // Past the ring: wrap to the start, which needs the reader to have left more than the payload.
        if (read > size)
        {
            mWrite = size;
            return mBytes;
        }
        return nullptr;
    }
    // The writer has wrapped and is behind the reader: the payload must end before the reader.
    if (write <= kRingBytes && write + size < read)
    {
        mWrite = write + size;
        return mBytes + write;
    }
    return nullptr;
}

const uint8_t* MessageArena::ExpectedAddress() const noexcept
{
    const uint64_t read = mRead.load(std::memory_order_relaxed);
    return read <= kRingBytes ? mBytes + read : mBytes;
}

bool MessageArena::Contains(const void* payload) const noexcept
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    return bytes >= mBytes && bytes < mBytes + kTotalBytes;
}

MessageArena::ReleaseResult MessageArena::Release(const void* payload, uint64_t size) noexcept
{
    if (payload == nullptr)
        return ReleaseResult::kInvalidFree;
    if (payload != ExpectedAddress())
        return ReleaseResult::kOutOfOrder;
    const uint64_t read = mRead.load(std::memory_order_relaxed);
    mRead.store(read <= kRingBytes ? read + size : size, std::memory_order_release);
    return ReleaseResult::kOk;
}

void MessageArena::Resync(const void* payload, uint64_t size) noexcept
{
    if (!Contains(payload))
        return;
    const uint64_t offset = static_cast<uint64_t>(static_cast<const uint8_t*>(payload) - mBytes);
    mRead.store(offset + size, std::memory_order_release);
}

void MessageArena::Reset() noexcept
{
    mRead.store(0, std::memory_order_relaxed);
    mWrite = 0;
}

} // namespace Halvorn::WrapperLib
