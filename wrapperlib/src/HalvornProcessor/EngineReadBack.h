#pragma once

#include "Params/ParamValue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Halvorn::WrapperLib
{

class IParametersModifier;
class ParameterDescriptors;
class PlugInHandler;

/** One parameter whose value the engine changes itself, read back from the engine. */
struct ReadBackEntry
{
    /** Local id of the plug-in parameter (bit 31 set for an internal one); the slot offset is the reader's. */
    int32_t paramIndex = -1;
    /** Engine parameter id the value is read from. */
    int32_t engineId = -1;
    /** The last value read (engine scale), or the parameter's value when the list was built. */
    ParamValue value;
    /** The engine's step count for the parameter, to convert the value back. */
    int32_t stepCount = 0;

    // Data values are read into this buffer on the audio thread (which must not allocate) and
    // copied into `value` when the lists are swapped on the message thread.
    std::vector<uint8_t> dataBuffer;
    /** The size asked of the engine: its declared data size, else the buffer's size. */
    uint32_t dataRequest = 0;
    /** The size the engine answered at the last read. */
    uint32_t dataSize = 0;
    /** The buffer holds a read that `value` does not have yet. */
    bool dataFresh = false;
};

/** The read-back lists of one processor slot. */
struct ReadBackItem
{
    /** Parameters saved in the state, a preset or the preference file. */
    std::vector<ReadBackEntry> saved;
    /** All other bound parameters; read only when the controller asks for the slot. */
    std::vector<ReadBackEntry> other;
    /** Processor the lists were built for (-1: none). */
    int32_t processorId = -1;
};

/**
 * Brings engine-changed values (parameters flagged `enginelistener`) back to the plug-in: about
 * every 30 ms of audio the audio thread reads the engine values of each slot's lists into a back
 * copy; the message thread swaps the copies and publishes the front one.
 *
 * One lock per slot (0 free, 1 audio thread or builder, 2 swapper) and one fresh-values flag. The
 * audio thread tries its slot's lock once and skips the read when it is taken, so it never waits;
 * the builder and the swapper take every slot's lock (ascending) and yield while waiting.
 *
 * Threads: `Read` on the audio thread (no allocation, no lock, no wait); `Swap` on the message
 * thread; `Install` on the message thread or the preset loader; `Resize` and `ResetLocks` while no
 * reader runs.
 */
class EngineReadBack
{
public:
    /** Processor slots the locks cover. */
    static constexpr uint32_t kMaxSlots = 3;

    /** Sizes both copies to `slotCount` items (new items empty, processor -1). No reader may run. */
    void Resize(size_t slotCount);
    /** Stores 0 in every lock. No reader may run. */
    void ResetLocks();
    /** Number of slot items. */
    size_t GetSlotCount() const { return mFront.size(); }

    /** The processor a slot's lists were built for (-1: none). Message thread or preset loader. */
    int32_t GetBuiltProcessorId(uint32_t slot) const;

    /**
     * Builds a slot's lists from the instrument's engine-listener parameters: entries whose engine
     * name is set and whose engine id is above 0, with the parameter's current value (from
     * `owner`, else the default) and the engine's step count. Message thread or preset loader.
     */
    static ReadBackItem BuildItem(const ParameterDescriptors& descriptors, uint32_t slot, const PlugInHandler& handler,
                                  IParametersModifier* owner, int32_t processorId);

    /** Puts a slot's lists into both copies, under every slot's lock. Message thread or preset loader. */
    void Install(uint32_t slot, const ReadBackItem& item);

    /**
     * Reads the engine values of a slot's saved list, and of its other list when `readOther`, into
     * the back copy. False without reading when the slot is out of range or its lock is taken.
     * Audio thread; never waits or allocates.
     */
    bool Read(uint32_t slot, PlugInHandler& handler, bool readOther);

    /**
     * Publishes the values read since the last swap (nothing when there are none) and answers the
     * front copy, valid until the next swap or install. Message thread.
     */
    const std::vector<ReadBackItem>& Swap();

    /** The front copy without swapping. Message thread. */
    const std::vector<ReadBackItem>& GetFront() const { return mFront; }

private:
    /** Takes every lock with `value`, yielding between attempts. */
    void LockAll(int32_t value);
    void UnlockAll();

    std::vector<ReadBackItem> mFront;
    std::vector<ReadBackItem> mBack;
    std::array<std::atomic<int32_t>, kMaxSlots> mLocks {};
    std::atomic<uint8_t> mFreshValues { 0 };
    /** Items per copy, set by Resize; the audio thread reads it instead of the vectors that Swap exchanges. */
    size_t mSlotCount = 0;
};

} // namespace Halvorn::WrapperLib
