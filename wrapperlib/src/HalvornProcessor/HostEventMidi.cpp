// MIDI into a slot's process-data record: held-back and keyboard rings, host events with the
// channel filter, and the note gate.

#include "HalvornProcessor/HostEventConversion.h"
#include "HalvornProcessor/ProcessDataManager.h"

#include "HalvornProcessor/ProcessDataManagerLog.h"

#include <algorithm>

#include <pluginterfaces/vst/ivstevents.h>

namespace Halvorn::WrapperLib
{

namespace
{
/** Gate states of a slot's note gate (owned by the mixer). */
constexpr int32_t kGateWaitForNote = 1;
constexpr int32_t kGateHolding = 2;
constexpr int32_t kGateReleasing = 4;

bool IsNoteOff(const MIDIPacket& packet)
{
    const uint8_t kind = packet.status & 0xF0;
    return kind == 0x80 || (kind == 0x90 && packet.data2 == 0);
}
} // namespace

void ProcessDataManager::SetUpMidi(Steinberg::Vst::ProcessData& hostData, ProcessData& record, uint32_t slot,
                                   PlugInHandler* handler, int32_t& gate)
{
    if (slot >= kSlots)
        return;
    if (gate != kGateHolding)
        DrainRing(mQueues->mHeldBackMidi[slot], record, slot, handler, gate);
    OnBetweenMidiRings(slot);
    if (gate != kGateHolding)
        DrainRing(mQueues->mKeyboardMidi[slot], record, slot, handler, gate);
    if (hostData.inputEvents != nullptr)
        TakeHostEvents(*hostData.inputEvents, record, slot, handler, gate);
}

void ProcessDataManager::DrainRing(SpscRing<MIDIPacket, QueueSizes::kMidi>& ring, ProcessData& record, uint32_t slot,
                                   PlugInHandler* handler, int32_t& gate)
{
    // Stops as soon as the gate starts holding: what is left waits for the next block.
    MIDIPacket packet;
    while (gate != kGateHolding && ring.Pop(packet))
        AddMidiPacket(slot, handler, record, packet, gate, true);
}

void ProcessDataManager::TakeHostEvents(Steinberg::Vst::IEventList& events, ProcessData& record, uint32_t slot,
                                        PlugInHandler* handler, int32_t& gate)
{
    Steinberg::int32 count = events.getEventCount();
    const auto room = static_cast<Steinberg::int32>(kMaxMidiEvents - std::min(record.midiIn.count, kMaxMidiEvents));
    if (count > room)
    {
        PDM_LOG_ERROR("process", "too many midi messages in input, overflow, some message are ignored");
        count = room;
    }
    int32_t selected = 0;
    if (mMidiChannelParamId.has_value())
        selected = static_cast<int32_t>(GetCachedValue(*mMidiChannelParamId) * 16.0f);
    for (Steinberg::int32 i = 0; i < count; ++i)
    {
        Steinberg::Vst::Event event {};
        if (events.getEvent(i, event) != Steinberg::kResultOk)
        {
            PDM_LOG_ERROR("process", "error when reading event");
            continue;
        }
        MIDIPacket packet;
        if (!HostEventConversion::SteinbergToHalvornMIDIPacket(event, packet))
            continue;
        const int32_t channel = packet.status & 0x0F;
        PDM_LOG_INFO("midi", "Note on channel ", channel, " - selected channel = ", selected);
        // 0 lets every channel through; 1-16 selects one.
        if (selected == 0 || selected == channel + 1)
            AddMidiPacket(slot, handler, record, packet, gate, true);
    }
}

void ProcessDataManager::UpdateHeldNotes(uint32_t slot, const MIDIPacket& packet)
{
    HeldNotes& held = mHeldNotes[slot];
    const uint8_t note = packet.data1 & 0x7F;
    std::atomic<uint64_t>& word = held.mWords[note >> 6];
    const uint64_t bit = uint64_t(1) << (note & 63);
    const uint64_t before = word.load(std::memory_order_relaxed);
    if (HostEventConversion::IsNoteOn(packet))
    {
        if ((before & bit) == 0)
        {
            word.store(before | bit, std::memory_order_relaxed);
            held.mCount.store(held.mCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
    }
    else if ((before & bit) != 0)
    {
        word.store(before & ~bit, std::memory_order_relaxed);
        held.mCount.store(held.mCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }
}

bool ProcessDataManager::AddMidiPacket(uint32_t slot, PlugInHandler* handler, ProcessData& record,
                                       const MIDIPacket& packet, int32_t& gate, bool fromInput)
{
    if (slot >= kSlots)
        return false;
    if (fromInput && gate == kGateHolding)
    {
        MIDIPacket held = packet;
        held.sampleOffset = 0;
        mQueues->mHeldBackMidi[slot].Push(held);
        return false;
    }
    const bool noteOn = HostEventConversion::IsNoteOn(packet);
    bool accepted = true;
    if (HostEventConversion::IsNoteMessage(packet.status))
        UpdateHeldNotes(slot, packet);
    else
        accepted = AcceptMidiPacket(slot, handler, record, packet);

    if (slot != 0 && mController != nullptr && mController->GetInstrumentIdOfSlot(slot) == 0 &&
        (mPlugInsManager == nullptr || mPlugInsManager->GetPresetTransitionKind() == 0))
        return false;

    const bool refused = (gate == kGateReleasing && !IsNoteOff(packet)) ||
                         ((gate == kGateWaitForNote || gate == kGateReleasing) && noteOn) || !accepted;
    if (!refused && record.midiIn.packets != nullptr && record.midiIn.count < kMaxMidiEvents)
        record.midiIn.packets[record.midiIn.count++] = packet;

    if (fromInput && noteOn && gate == kGateWaitForNote)
    {
        MIDIPacket held = packet;
        held.sampleOffset = 0;
        mQueues->mHeldBackMidi[slot].Push(held);
        gate = kGateHolding;
        return true;
    }
    return noteOn;
}

} // namespace Halvorn::WrapperLib
