#pragma once

#include "ProcessorInterface.h"

#include <cstddef>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/** The per-engine-block record lent to the engine library; its layout is the engine's own and is pinned there. */
using ProcessData = Halvorn::Processor::ProcessData;
using MIDIPacket = Halvorn::Processor::MIDIPacket;
using ParameterPacket = Halvorn::Processor::ParameterPacket;
using DataPacket = Halvorn::Processor::DataPacket;
using MIDIPacketList = Halvorn::Processor::MIDIPacketList;

/** Capacities of the lists of a process-data record; they are the only limits the lists have. */
constexpr uint32_t kMaxMidiEvents = 1024;
constexpr uint32_t kMaxParameterChanges = 16384;
constexpr uint32_t kMaxDataChanges = 4096;
constexpr uint32_t kMaxOutputParameterChanges = 4096;
constexpr uint32_t kMaxSlotMidiOutputs = 4;

/**
 * Where each list lives inside the one storage block of a `ProcessDataWithBuffers`. The block is
 * zero-filled at creation and never reallocated, so the audio thread only ever writes into it.
 */
namespace ProcessDataStorage
{
constexpr size_t kDataChanges = 0x0;
constexpr size_t kMidiIn = 0x18000;
constexpr size_t kMidiOut = 0x1C000;
constexpr size_t kSlotMidiPackets = 0x20000; // + 0x4000 * slot
constexpr size_t kSlotMidiPacketsStride = 0x4000;
constexpr size_t kSlotMidiRecords = 0x30000; // + 16 * slot
constexpr size_t kSlotMidiPointers = 0x30040;
constexpr size_t kParamsIn = 0x30060;
constexpr size_t kParamsOut = 0x60060;
constexpr size_t kSize = 0x6C060;

static_assert(kDataChanges + kMaxDataChanges * sizeof(DataPacket) == kMidiIn);
static_assert(kMidiIn + kMaxMidiEvents * sizeof(MIDIPacket) == kMidiOut);
static_assert(kMidiOut + kMaxMidiEvents * sizeof(MIDIPacket) == kSlotMidiPackets);
static_assert(kSlotMidiPacketsStride == kMaxMidiEvents * sizeof(MIDIPacket));
static_assert(kSlotMidiPackets + kMaxSlotMidiOutputs * kSlotMidiPacketsStride == kSlotMidiRecords);
static_assert(kSlotMidiRecords + kMaxSlotMidiOutputs * sizeof(MIDIPacketList) == kSlotMidiPointers);
static_assert(kSlotMidiPointers + kMaxSlotMidiOutputs * sizeof(MIDIPacketList*) == kParamsIn);
static_assert(kParamsIn + kMaxParameterChanges * sizeof(ParameterPacket) == kParamsOut);
static_assert(kParamsOut + kMaxOutputParameterChanges * sizeof(ParameterPacket) == kSize);
} // namespace ProcessDataStorage

/** Empties every input and output list of a record (the storage stays). */
inline void ClearListCounts(ProcessData& record)
{
    record.midiIn.count = 0;
    record.paramsIn.count = 0;
    record.dataIn.count = 0;
    record.paramsOut.count = 0;
    record.dataOut.count = 0;
    record.midiOut.count = 0;
}

} // namespace Halvorn::WrapperLib
