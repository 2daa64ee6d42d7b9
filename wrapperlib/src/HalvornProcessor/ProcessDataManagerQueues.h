#pragma once

#include "HalvornProcessor/MessageArena.h"
#include "HalvornProcessor/ProcessData.h"
#include "HalvornProcessor/SpscRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Halvorn::WrapperLib
{

using ParameterPacketList = Halvorn::Processor::ParameterPacketList;
using DataPacketList = Halvorn::Processor::DataPacketList;

/**
 * A data message between the message thread and the engine: {parameter id, arena flag, size,
 * payload}, the layout of a data change of the process-data record (24 bytes). The arena flag is 1
 * when the payload lies in the slot's message arena and 0 when it was allocated with malloc.
 */
using MessageEntry = DataPacket;

/** A value pushed by the UI: {instrument id, parameter id, value}. */
struct ParamInputEntry
{
    int32_t mInstrumentId = 0;
    int32_t mParamId = 0;
    float mValue = 0.0f;
};

/** A value produced while processing one slot for another slot: {parameter id, value, sample offset}. */
struct CrossSlotEntry
{
    int32_t mParamId = 0;
    float mValue = 0.0f;
    int32_t mSampleOffset = 0;
};

static_assert(sizeof(MessageEntry) == 24 && sizeof(ParamInputEntry) == 12 && sizeof(CrossSlotEntry) == 12);

/** Ring sizes (entries; one fewer can be used). */
namespace QueueSizes
{
constexpr size_t kMessageInput = 4097;
constexpr size_t kParamInput = 16385;
constexpr size_t kCrossSlot = 1793;
constexpr size_t kMidi = 1025;
constexpr size_t kMessageOutput = 513;
constexpr size_t kParamOutput = 4097;
constexpr size_t kBuffersToFree = 4097;
} // namespace QueueSizes

/** A slot's message output queue with the arena that holds its payloads. */
struct MessageOutputQueue
{
    SpscRing<MessageEntry, QueueSizes::kMessageOutput> mRing;
    MessageArena mArena;
};

/**
 * 200 ms of one engine feedback channel (meters, scopes): the audio thread writes what the engine
 * produced, a reader takes it out. Changing the sample rate rebuilds the ring under the spin flag.
 *
 * Threads: Write on the slot's audio thread (without the spin flag); Read on one reader thread
 * under the spin flag; SetSampleRate on the message thread, only while the slot is not processed.
 */
class FeedbackStream
{
public:
    FeedbackStream() = default;
    FeedbackStream(const FeedbackStream&) = delete;
    FeedbackStream& operator=(const FeedbackStream&) = delete;

    /** A different rate rebuilds the ring ((rate * 0.2) + 1 samples) under the spin flag; the same rate keeps it. */
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mRate; }
    bool HasRing() const { return mCapacity != 0; }
    /** Samples the ring holds at once. */
    uint32_t GetUsableSize() const { return mCapacity == 0 ? 0 : mCapacity - 1; }

    /** Copies min(free space, frames) samples in, wrapping; answers how many. Audio thread, real-time. */
    uint32_t Write(const float* samples, uint32_t frames) noexcept;

    /** Takes up to `max` samples out, oldest first; answers how many. Reader thread. */
    uint32_t Read(float* out, uint32_t max);

private:
    void Lock();
    void Unlock() { mSpin.clear(std::memory_order_release); }

    std::atomic_flag mSpin = ATOMIC_FLAG_INIT;
    std::unique_ptr<float[]> mRing;
    uint32_t mCapacity = 0;
    std::atomic<uint32_t> mWrite { 0 };
    std::atomic<uint32_t> mRead { 0 };
    float mRate = 0.0f;
};

/**
 * The current values of one slot's parameters, host-visible and internal by index, for the audio
 * thread (channel filter, relative controllers, macros). Relaxed atomics: any thread may write a
 * value, the last write wins. Sized on the message thread while the slot is not processed.
 */
class SlotValueCache
{
public:
    /** Sizes both tables (values 0). */
    void Resize(size_t vstCount, size_t internalCount);
    /** The cached value of a local id (bit 31: internal); 0 beyond the tables. */
    float Get(uint32_t localId) const noexcept;
    /** Stores a value for a local id; ignored beyond the tables. */
    void Set(uint32_t localId, float value) noexcept;
    size_t GetVstCount() const { return mVstCount; }
    size_t GetInternalCount() const { return mInternalCount; }

private:
    std::atomic<float>* Find(uint32_t localId) const noexcept;

    std::unique_ptr<std::atomic<float>[]> mVst;
    std::unique_ptr<std::atomic<float>[]> mInternal;
    size_t mVstCount = 0;
    size_t mInternalCount = 0;
};

/**
 * Every queue of every slot in one allocation (about 2 MB), in the order: message input, parameter
 * input, cross-slot parameters, keyboard MIDI, held-back MIDI, message output (with its arena),
 * parameter output, buffers to free; each kind four times (slot index 0-3). Then the feedback
 * streams of each slot. Created zero-filled once (`new QueueBlock()`) and never reallocated.
 */
struct QueueBlock
{
    static constexpr uint32_t kSlots = 4;

    SpscRing<MessageEntry, QueueSizes::kMessageInput> mMessageInputQueue[kSlots];
    SpscRing<ParamInputEntry, QueueSizes::kParamInput> mParamInputQueue[kSlots];
    SpscRing<CrossSlotEntry, QueueSizes::kCrossSlot> mCrossSlotQueue[kSlots];
    SpscRing<MIDIPacket, QueueSizes::kMidi> mKeyboardMidi[kSlots];
    SpscRing<MIDIPacket, QueueSizes::kMidi> mHeldBackMidi[kSlots];
    MessageOutputQueue mMessageOutputQueue[kSlots];
    SpscRing<ParameterPacket, QueueSizes::kParamOutput> mParamOutputQueue[kSlots];
    SpscRing<MessageEntry, QueueSizes::kBuffersToFree> mBuffersToFree[kSlots];
    std::vector<std::unique_ptr<FeedbackStream>> mFeedbackStreams[kSlots];
};

} // namespace Halvorn::WrapperLib
