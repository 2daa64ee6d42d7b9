// The per-block set-up and tear-down of a slot's process-data record: real-time, bounded, and
// logging only on failure paths.

#include "HalvornProcessor/HostEventConversion.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "HalvornProcessor/ValueScaling.h"

#include "HalvornProcessor/ProcessDataManagerLog.h"
#include "InstrumentCatalogue.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Halvorn::WrapperLib
{

namespace
{
/** The controller number of poly pressure (VST3 kCtrlPolyPressure), looked up for any channel. */
constexpr int32_t kPolyPressureController = 131;
constexpr uint16_t kAnyChannel = 17;

void LogOutputQueueFull()
{
    ::Halvorn::LogDetail::LogAt("parameters", CLog::kError, __FILE__, __LINE__, "AddParameterPacketOnOutputQueue",
                                "No more space available in the parameter output queue");
}
} // namespace

bool ProcessDataManager::SetUpHalvornProcessData(Steinberg::Vst::ProcessData& hostData, ProcessData& record,
                                                 uint32_t slot, PlugInHandler* handler, bool takeHostParameters)
{
    if (!IsSetUp())
        PDM_LOG_ERROR("message", "you need to call setup first");
    if (slot >= kSlots)
    {
        // Every per-slot array has four entries: going on would index past them.
        PDM_LOG_ERROR("process", "This function be called from the audio thread, OR the audio thread ID is wrong which "
                                 "means another functions has been called from the wrong thread");
        return false;
    }
    ClearListCounts(record);

    SetUpAudio(hostData, record, handler);

    bool result = true;
    if (takeHostParameters)
        result = SetUpParams(hostData.inputParameterChanges, record, slot, handler);

    record.midiOut.count = 0;
    const uint32_t outputs = record.numSlotMidiOut;
    if (outputs > kMaxSlotMidiOutputs)
        PDM_LOG_ERROR("midi", "The engine requires ", outputs,
                      " slot midi outputs, but ProcessDataWithBuffers supports a maximum of ", kMaxSlotMidiOutputs);
    if (record.slotMidiOut != nullptr)
        for (uint32_t i = 0; i < std::min(outputs, kMaxSlotMidiOutputs); ++i)
            if (record.slotMidiOut[i] != nullptr)
                record.slotMidiOut[i]->count = 0;
    return result;
}

bool ProcessDataManager::TearDownHalvornProcessData(ProcessData& record, Steinberg::Vst::ProcessData& hostData,
                                                    uint32_t slot, PlugInHandler* handler, bool collectOutputs)
{
    if (slot >= kSlots)
    {
        PDM_LOG_ERROR("process", "Wrong slot id in TearDownHalvornProcessData: ", slot);
        return false;
    }
    const int32_t tag = handler != nullptr ? handler->GetTag() : -1;
    if (tag < 0 || InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<uint32_t>(tag)) == nullptr)
    {
        const bool known = tag >= 0 && static_cast<uint32_t>(tag) < InstrumentCatalogue::kRowCount;
        PDM_LOG_ERROR("process", "Wrong InstrumentId in TearDownHalvornProcessData: ",
                      known ? InstrumentCatalogue::GetName(static_cast<uint32_t>(tag), true) : std::string());
        return false;
    }
    const auto instrumentId = static_cast<uint32_t>(tag);

    if (collectOutputs)
    {
        CollectEngineMessages(record, slot, instrumentId);
        CollectEngineValues(record, slot, instrumentId, handler);
    }
    else
    {
        record.dataOut.count = 0;
        record.paramsOut.count = 0;
    }

    ReturnDataBuffers(record, slot);

    if (collectOutputs)
        WriteFeedbackStreams(record, slot);

    if (hostData.outputEvents != nullptr && mMidiOutputEnabled.load(std::memory_order_relaxed) &&
        mMidiOutputMode.load(std::memory_order_relaxed) != 0)
    {
        OnBeforeHostMidiOutput(slot);
        SendHostMidiOutput(record, hostData, slot);
    }

    if ((collectOutputs || slot == 0) && mKeyboardBaseSlot0.has_value() && mKeyboardBase[slot].has_value())
        ReflectKeyboard(record, slot, instrumentId);

    if (mOutputMidiManager != nullptr)
        mOutputMidiManager->WakeIfPending();
    return true;
}

void ProcessDataManager::CollectEngineMessages(ProcessData& record, uint32_t slot, uint32_t instrumentId)
{
    MessageOutputQueue& output = mQueues->mMessageOutputQueue[slot];
    uint32_t count = record.dataOut.packets != nullptr ? record.dataOut.count : 0;
    const size_t room = output.mRing.FreeCount();
    if (count > room)
    {
        // Only what the queue can take this block; the rest is lost, and said once.
        PDM_LOG_ERROR("process", "overflow too many output messages", LogVar("count", count), LogVar("room", room));
        count = static_cast<uint32_t>(room);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const DataPacket& message = record.dataOut.packets[i];
        uint32_t paramId = 0;
        if (!InstrumentParamDescArray::GetParamIdFromEngineParamId(instrumentId, slot,
                                                                   static_cast<uint32_t>(message.index), paramId))
        {
            PDM_LOG_ERROR("parameters",
                          "Audio Engine parameter not found on processor (ProcessorParamId =", message.index, ")");
            continue;
        }
        if (output.mRing.FreeCount() == 0)
            continue;
        // A payload is placed only once its queue entry is sure to fit, so that arena payloads are
        // always released in the order they were allocated.
        uint8_t flags = 1;
        uint8_t* payload = output.mArena.Allocate(message.size);
        if (payload == nullptr)
        {
            if (DescriptorInInstrument(instrumentId, paramId).mCanLoseMessageFromProcessor)
                continue;
            payload = static_cast<uint8_t*>(std::malloc(std::max<uint64_t>(message.size, 1)));
            if (payload == nullptr)
                continue;
            flags = 0;
            mArenaFallbacks[slot].fetch_add(1, std::memory_order_relaxed);
        }
        if (message.size > 0 && message.data != nullptr)
            std::memcpy(payload, message.data, message.size);
        MessageEntry entry;
        entry.index = static_cast<int32_t>(paramId);
        entry.flags = flags;
        entry.size = message.size;
        entry.data = payload;
        output.mRing.Push(entry);
    }
    record.dataOut.count = 0;
}

void ProcessDataManager::CollectEngineValues(ProcessData& record, uint32_t slot, uint32_t instrumentId,
                                             PlugInHandler* handler)
{
    if (mOutputOverflow[slot].load(std::memory_order_acquire) || record.paramsOut.packets == nullptr)
    {
        record.paramsOut.count = 0;
        return;
    }
    const PlugInHandler::ParamInfoMap& infos = handler->GetParamInfos();
    for (uint32_t i = 0; i < record.paramsOut.count; ++i)
    {
        const ParameterPacket& change = record.paramsOut.packets[i];
        const auto engineId = static_cast<uint32_t>(change.id);
        uint32_t paramId = 0;
        if (!InstrumentParamDescArray::GetParamIdFromEngineParamId(instrumentId, slot, engineId, paramId))
        {
            PDM_LOG_ERROR("parameters", "Audio Engine parameter not found on processor (ProcessorParamId =", change.id,
                          ")");
            continue;
        }
        const ParamDescriptor& descriptor = DescriptorInInstrument(instrumentId, paramId);
        uint32_t steps = 0;
        if (descriptor.mTransmission == kTransmitToPreProcessor)
            steps = static_cast<uint32_t>(handler->GetPreProcessorStepCount(engineId));
        else if (!handler->AreAllParamsContinuous())
        {
            const auto found = infos.find(engineId);
            steps = found != infos.end() ? static_cast<uint32_t>(found->second.stepCount) : 0;
        }
        const float value = ScaleIProcessorValueToParam(descriptor, steps, change.value);
        const ParameterPacket entry { static_cast<int32_t>(paramId), change.sampleOffset, value };
        if (!mQueues->mParamOutputQueue[slot].Push(entry))
        {
            // Nothing more is collected for this slot until the next timer tick has drained the queue.
            LogOutputQueueFull();
            mOutputOverflow[slot].store(true, std::memory_order_release);
            break;
        }
        if (descriptor.HasFlags(ParamFlags::kRealtimeMidi) && mOutputMidiManager != nullptr)
            mOutputMidiManager->PushAudioOutput(entry);
    }
    record.paramsOut.count = 0;
}

void ProcessDataManager::ReturnDataBuffers(ProcessData& record, uint32_t slot)
{
    if (slot >= kSlots)
        return;
    if (record.dataIn.packets != nullptr)
        for (uint32_t i = 0; i < record.dataIn.count; ++i)
        {
            MessageEntry entry = record.dataIn.packets[i];
            entry.flags = 0;
            if (!mQueues->mBuffersToFree[slot].Push(entry))
            {
                // Cannot happen while data is only taken as far as this queue has room; never leak.
                PDM_LOG_ERROR("process", "buffers-to-free queue full, data buffer freed on the audio thread",
                              LogVar("slot", slot));
                std::free(const_cast<void*>(entry.data));
            }
        }
    record.dataIn.count = 0;
}

void ProcessDataManager::WriteFeedbackStreams(ProcessData& record, uint32_t slot)
{
    auto& streams = mQueues->mFeedbackStreams[slot];
    if (record.numFeedback > streams.size())
    {
        PDM_LOG_ERROR("param", "Too many feedback streams in the engine");
        return;
    }
    if (record.feedback == nullptr)
        return;
    for (uint32_t i = 0; i < record.numFeedback; ++i)
        if (streams[i]->HasRing())
            streams[i]->Write(record.feedback[i], record.numFrames);
}

void ProcessDataManager::SendHostMidiOutput(ProcessData& record, Steinberg::Vst::ProcessData& hostData, uint32_t slot)
{
    const int32_t mode = mMidiOutputMode.load(std::memory_order_relaxed);
    if (mode == 0 || mode == 3)
        return;
    const int32_t global = mGlobalOutputChannel.load(std::memory_order_relaxed);
    std::optional<uint8_t> channel;
    if (global >= 0)
        channel = static_cast<uint8_t>(global);
    const MIDIPacketList* source = nullptr;
    if (mode == 1)
    {
        if (slot != 0)
            return;
        source = &record.midiIn;
    }
    else
    {
        const int32_t slotMode = mSlotOutputMode[slot].load(std::memory_order_relaxed);
        if (slotMode == 2)
            return;
        source = slotMode == 0 ? &record.midiIn : &record.midiOut;
        const int32_t slotChannel = mSlotOutputChannel[slot].load(std::memory_order_relaxed);
        if (slot >= 1 && slotChannel >= 0)
            channel = static_cast<uint8_t>(slotChannel);
    }
    if (source->packets == nullptr)
        return;
    for (uint32_t i = 0; i < source->count; ++i)
    {
        Steinberg::Vst::Event event {};
        if (HostEventConversion::HalvornToSteinbergEvent(source->packets[i], channel, event))
            hostData.outputEvents->addEvent(event);
    }
}

void ProcessDataManager::FillKeyboardTable(const MIDIPacketList& list, uint32_t keyboardBase)
{
    if (list.packets == nullptr)
        return;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        const MIDIPacket& packet = list.packets[i];
        if (!HostEventConversion::IsNoteMessage(packet.status))
            continue;
        KeyboardNote& note = mKeyboardNotes[packet.data1 & 0x7F];
        note.mParamId = static_cast<int32_t>(keyboardBase + (packet.data1 & 0x7F));
        note.mSampleOffset = 0;
        note.mValue = HostEventConversion::IsNoteOn(packet) ? static_cast<float>(packet.data2) / 127.0f : 0.0f;
        note.mChannel = static_cast<uint8_t>(packet.status & 0x0F);
    }
}

bool ProcessDataManager::PushOutputParameter(uint32_t slot, const ParameterPacket& packet)
{
    return slot < kSlots && PushParamOutput(slot, packet);
}

bool ProcessDataManager::PushParamOutput(uint32_t slot, const ParameterPacket& entry)
{
    if (mQueues->mParamOutputQueue[slot].Push(entry))
        return true;
    LogOutputQueueFull();
    return false;
}

void ProcessDataManager::ReflectKeyboard(ProcessData& record, uint32_t slot, uint32_t instrumentId)
{
    const uint32_t base = *mKeyboardBase[slot];
    const uint32_t base0 = *mKeyboardBaseSlot0;
    for (KeyboardNote& note : mKeyboardNotes)
        note.mParamId = -1;
    FillKeyboardTable(record.midiOut, base);
    FillKeyboardTable(record.midiIn, base);

    if (mOutputMidiManager != nullptr)
    {
        if (!mPolyPressureLookedUp)
        {
            mPolyPressureParamId = InstrumentParamDescArray::GetMidiChannelParamId(
                instrumentId, MidiControllerChannel { kPolyPressureController, kAnyChannel });
            mPolyPressureLookedUp = true;
        }
        const MidiReflectContext context { instrumentId, slot, base, mPolyPressureParamId };
        mOutputMidiManager->ReflectMidiNotes(context, record.midiOut);
        mOutputMidiManager->ReflectMidiNotes(context, record.midiIn);
    }

    for (uint32_t n = 0; n < mKeyboardNotes.size(); ++n)
    {
        const KeyboardNote& note = mKeyboardNotes[n];
        if (note.mParamId < 0)
            continue;
        PushParamOutput(slot, { note.mParamId, 0, note.mValue });
        // Slot 0's keyboard shows the notes of every slot.
        if (slot != 0)
            PushParamOutput(slot, { static_cast<int32_t>(base0 + n), 0, note.mValue });
    }
}

} // namespace Halvorn::WrapperLib
