#pragma once

#include "HalvornProcessor/ProcessData.h"

#include <memory>

namespace Halvorn::WrapperLib
{

/**
 * A `ProcessData` record that owns the storage of all its lists (input MIDI, parameter and data
 * changes, output parameter changes, the engine MIDI output and four slot MIDI outputs), so that
 * nothing is allocated while blocks are processed. Channel pointers are not owned.
 *
 * Threads: constructed and destroyed off the audio thread; filled and read by the one thread
 * that processes its slot.
 */
class ProcessDataWithBuffers : public ProcessData
{
public:
    /** Allocates and zero-fills the storage, points every list into it; rate 44100, tempo 120. Non-audio thread. */
    ProcessDataWithBuffers();
    ~ProcessDataWithBuffers() = default;

    ProcessDataWithBuffers(const ProcessDataWithBuffers&) = delete;
    ProcessDataWithBuffers& operator=(const ProcessDataWithBuffers&) = delete;

    /** The storage block (for checks of where the lists point). */
    const uint8_t* GetStorage() const { return mStorage.get(); }

    /** The slot MIDI output list `slot` (0..3). */
    MIDIPacketList& SlotMidiOut(uint32_t slot) { return *slotMidiOut[slot]; }

private:
    std::unique_ptr<uint8_t[]> mStorage;
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(sizeof(ProcessDataWithBuffers) == 224);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace Halvorn::WrapperLib
