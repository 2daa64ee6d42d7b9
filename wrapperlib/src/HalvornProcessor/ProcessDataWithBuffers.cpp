#include "HalvornProcessor/ProcessDataWithBuffers.h"

#include <new>

namespace Halvorn::WrapperLib
{

namespace
{
template <typename T>
T* At(uint8_t* storage, size_t offset)
{
    return reinterpret_cast<T*>(storage + offset);
}
} // namespace

ProcessDataWithBuffers::ProcessDataWithBuffers()
    : mStorage(new uint8_t[ProcessDataStorage::kSize]())
{
    namespace S = ProcessDataStorage;
    uint8_t* storage = mStorage.get();

    // Construct the records in place so that their lifetime starts inside the block.
    dataIn.packets = new (storage + S::kDataChanges) DataPacket[kMaxDataChanges];
    midiIn.packets = new (storage + S::kMidiIn) MIDIPacket[kMaxMidiEvents];
    midiOut.packets = new (storage + S::kMidiOut) MIDIPacket[kMaxMidiEvents];
    paramsIn.packets = new (storage + S::kParamsIn) ParameterPacket[kMaxParameterChanges];
    paramsOut.packets = new (storage + S::kParamsOut) ParameterPacket[kMaxOutputParameterChanges];
    for (uint32_t i = 0; i < kMaxParameterChanges; ++i)
        paramsIn.packets[i].id = -1;

    MIDIPacketList** pointers = At<MIDIPacketList*>(storage, S::kSlotMidiPointers);
    for (uint32_t slot = 0; slot < kMaxSlotMidiOutputs; ++slot)
    {
        MIDIPacketList* record = new (storage + S::kSlotMidiRecords + slot * sizeof(MIDIPacketList)) MIDIPacketList;
        record->packets = new (storage + S::kSlotMidiPackets + slot * S::kSlotMidiPacketsStride) MIDIPacket[kMaxMidiEvents];
        pointers[slot] = record;
    }
    slotMidiOut = pointers;
}

} // namespace Halvorn::WrapperLib
