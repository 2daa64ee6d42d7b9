// Values on their way to an engine: from the UI (message thread) and between slots (audio thread).

#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/ProcessDataManager.h"

#include "HalvornProcessor/ProcessDataManagerLog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include <cstdlib>
#include <cstring>

namespace Halvorn::WrapperLib
{

namespace
{
/** Longest chain of linked parameters followed; a longer one is a loop in the description. */
constexpr int kMaxLinkHops = 64;
constexpr uint32_t kKeyboardNotes = 128;

const ParamDescriptor& DefaultDescriptor()
{
    static const ParamDescriptor descriptor;
    return descriptor;
}
} // namespace

const ParamDescriptor& ProcessDataManager::DescriptorInInstrument(uint32_t instrumentId, uint32_t paramId) const
{
    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
    return set != nullptr ? set->GetDescriptor(ParamIds::GetLocalId(paramId)) : DefaultDescriptor();
}

const ParamDescriptor& ProcessDataManager::DescriptorOfOwnSlot(uint32_t paramId) const
{
    const uint32_t slot = ParamIds::GetSlot(paramId);
    if (mController == nullptr || slot >= mController->GetSlotCount())
    {
        PDM_LOG_ERROR("internal", "out of range param id ", paramId, ". Deduced slot id :", slot);
        return DefaultDescriptor();
    }
    return DescriptorInInstrument(mController->GetInstrumentIdOfSlot(slot), paramId);
}

bool ProcessDataManager::AppendEnginePacket(ParameterPacketList& list, PlugInHandler* handler,
                                            const ParamDescriptor& descriptor, int32_t sampleOffset, float value,
                                            bool logFailures)
{
    if (list.count >= kMaxParameterChanges)
    {
        PDM_LOG_ERROR("process", "too many param messages in input, overflow, param ", descriptor.mName, " ignored");
        return false;
    }
    ParameterPacket packet;
    if (handler == nullptr || !handler->CreateParameterPacket(descriptor, &packet, value))
    {
        if (logFailures)
            PDM_LOG_ERROR("parameters", "Failed to CreateParameterPacket for param : ", descriptor.mName);
        return false;
    }
    packet.sampleOffset = sampleOffset;
    list.packets[list.count++] = packet;
    if (descriptor.mHasPreProcessorParamId)
    {
        if (list.count >= kMaxParameterChanges)
        {
            PDM_LOG_ERROR("process", "too many param messages in input, overflow, param ", descriptor.mName,
                          " ignored");
            return true;
        }
        list.packets[list.count++] = { static_cast<int32_t>(descriptor.mPreProcessorParamId), sampleOffset,
                                       packet.value };
    }
    return true;
}

void ProcessDataManager::AddParameterPacketOnOutputQueue(ParameterPacketList& changeList, uint32_t paramId,
                                                         int32_t sampleOffset, uint32_t currentSlot,
                                                         PlugInHandler* handler, float value)
{
    if (mPlugInsManager == nullptr)
        return;
    const uint32_t targetSlot = ParamIds::GetSlot(paramId);
    auto descriptorOf = [&](uint32_t id) -> const ParamDescriptor&
    {
        if (ParamIds::GetSlot(id) == currentSlot && handler != nullptr)
            return DescriptorInInstrument(static_cast<uint32_t>(handler->GetTag()), id);
        return DescriptorOfOwnSlot(id);
    };

    uint32_t id = paramId;
    const ParamDescriptor* descriptor = &descriptorOf(id);
    for (int hops = 0; !descriptor->IsTransmitted(); ++hops)
    {
        if (descriptor->mLinkedParamId < 0)
        {
            // A program change that the engine does not take still has to reach the UI.
            if ((descriptor->mVstFlags & VstFlags::kIsProgramChange) != 0 && currentSlot < kSlots)
                PushParamOutput(currentSlot, { static_cast<int32_t>(id), 0, value });
            return;
        }
        if (hops == kMaxLinkHops)
        {
            PDM_LOG_ERROR("parameters", "linked parameters form a loop", LogVar("paramId", paramId));
            return;
        }
        value = 1.0f - value;
        id = ParamIds::MakeGlobalId(ParamIds::GetSlot(id), static_cast<uint32_t>(descriptor->mLinkedParamId));
        descriptor = &descriptorOf(id);
    }

    if (targetSlot == currentSlot)
    {
        AppendEnginePacket(changeList, handler, *descriptor, sampleOffset, value, true);
        return;
    }
    if (targetSlot < kSlots)
        mQueues->mCrossSlotQueue[targetSlot].Push({ static_cast<int32_t>(id), value, sampleOffset });
}

bool ProcessDataManager::PushParamDataToProcessorFromUIThread(uint32_t paramId, const void* data, uint64_t size)
{
    if (!IsSetUp())
        PDM_LOG_ERROR("message", "you need to call setup first to use the base processor ptr");
    if (mController == nullptr)
        return false;
    const uint32_t slot = ParamIds::GetSlot(paramId);
    const uint32_t slotCount = mController->GetSlotCount();
    if (slot >= slotCount)
    {
        PDM_LOG_ERROR("internal", "out of range slot id ", LogVar("outSlotId", slot), LogVar("mSlotNb", slotCount));
        PDM_LOG_ERROR("internal", "out of range param id ", paramId, LogVar("slot_id", slot));
        return false;
    }
    const ParamDescriptor& descriptor = mController->GetParamDescriptor(paramId);
    if (descriptor.mName.empty())
    {
        PDM_LOG_ERROR("internal", "message could not be delivered because descriptor does not exist for param ",
                      paramId);
        return false;
    }
    const bool isValue = descriptor.mDefaultValue.IsFloat() && data != nullptr && size >= sizeof(float);
    float value = 0.0f;
    if (isValue)
    {
        std::memcpy(&value, data, sizeof(float));
        // The audio thread reads some values (the MIDI channel filter) from the caches, whatever
        // path the value takes to the engine.
        SetCachedValue(paramId, value);
    }

    if (!descriptor.IsTransmitted())
    {
        const std::optional<uint32_t> base = slot < kSlots ? mKeyboardBase[slot] : std::nullopt;
        if (base.has_value() && paramId >= *base && paramId < *base + kKeyboardNotes)
            return PushKeyboardNote(slot, paramId, *base, value);
        PDM_LOG_INFO("internal", "this message is not handled yet for param ", descriptor.mName);
        return true;
    }
    if (descriptor.mDefaultValue.GetSize() < size && !descriptor.HasFlags(ParamFlags::kVariableSize))
    {
        PDM_LOG_ERROR("internal", "message and data size are not coherent for param ", descriptor.mName);
        return false;
    }
    if (slot >= kSlots)
    {
        PDM_LOG_ERROR("process", "Slot id not defined ", slot);
        return false;
    }
    if (descriptor.mDefaultValue.IsFloat())
    {
        if (!isValue)
        {
            PDM_LOG_ERROR("internal", "message and data size are not coherent for param ", descriptor.mName);
            return false;
        }
        return PushDirectOrQueued(slot, paramId, descriptor, value);
    }
    PDM_LOG_INFO("parameters", "Controller::pushToProcessQueue Data (", descriptor.mName, ")");
    return PushDataDirectOrQueued(slot, descriptor, data, size);
}

bool ProcessDataManager::PushKeyboardNote(uint32_t slot, uint32_t paramId, uint32_t base, float value)
{
    const int velocity = static_cast<int>(value * 127.0f);
    MIDIPacket packet;
    packet.status = (velocity & 0xFF) != 0 ? 0x90 : 0x80;
    packet.data1 = static_cast<uint8_t>((paramId - base) & 0x7F);
    packet.data2 = static_cast<uint8_t>(velocity & 0x7F);
    packet.sampleOffset = 0;
    packet.length = 3;
    // Slot 0's keyboard plays every slot; a full ring drops the note.
    if (slot == 0)
    {
        for (auto& ring : mQueues->mKeyboardMidi)
            ring.Push(packet);
    }
    else
        mQueues->mKeyboardMidi[slot].Push(packet);
    return true;
}

bool ProcessDataManager::PushDirectOrQueued(uint32_t slot, uint32_t paramId, const ParamDescriptor& descriptor,
                                            float value)
{
    auto& queue = mQueues->mParamInputQueue[slot];
    // While the host does not process, the engine takes the value at once - but only with the
    // slot's flag held (processing may be starting right now) and only when no earlier value of
    // the slot still waits in the queue (it would arrive later and undo this one). Otherwise the
    // value is queued like during processing.
    if (!mController->IsAudioRunning() && queue.Size() == 0 && mPlugInsManager != nullptr &&
        mPlugInsManager->TryTakeSlotForWriter(slot))
    {
        bool result = false;
        ParameterPacket packet;
        if (!mPlugInsManager->CreateParameterPacket(slot, descriptor, packet, value))
            PDM_LOG_ERROR("parameters", " CreateParamPacket failed for param ", descriptor.mName);
        else if (PlugInHandler* handler = mPlugInsManager->GetSlotHandler(slot))
            result = handler->SetParameterValue(descriptor, packet.value);
        mPlugInsManager->ReleaseSlotFromWriter(slot);
        return result;
    }
    const ParamInputEntry entry { static_cast<int32_t>(mController->GetInstrumentIdOfSlot(slot)),
                                  static_cast<int32_t>(paramId), value };
    if (!queue.Push(entry))
    {
        PDM_LOG_ERROR("message", "PushParamDataToProcessorFromUIThread", " Push failed in mParamInputQueue for param ",
                      descriptor.mName);
        return false;
    }
    return true;
}

bool ProcessDataManager::PushDataDirectOrQueued(uint32_t slot, const ParamDescriptor& descriptor, const void* data,
                                                uint64_t size)
{
    auto& queue = mQueues->mMessageInputQueue[slot];
    if (!mController->IsAudioRunning() && queue.Size() == 0 && mPlugInsManager != nullptr &&
        mPlugInsManager->TryTakeSlotForWriter(slot))
    {
        bool result = false;
        if (PlugInHandler* handler = mPlugInsManager->GetSlotHandler(slot))
        {
            auto length = static_cast<int32_t>(size);
            result = handler->SetParameterData(static_cast<uint32_t>(descriptor.mProcessorParamId),
                                               static_cast<const uint8_t*>(data), &length);
        }
        mPlugInsManager->ReleaseSlotFromWriter(slot);
        return result;
    }
    void* copy = std::malloc(size > 0 ? size : 1);
    if (copy == nullptr)
    {
        PDM_LOG_ERROR("message", " Push failed in mMessageInputQueue for param ", descriptor.mName);
        return false;
    }
    if (size > 0 && data != nullptr)
        std::memcpy(copy, data, size);
    PDM_LOG_DEBUG("parameters", " Push on message queue ", descriptor.mName, " : data ");
    MessageEntry entry;
    entry.index = descriptor.mProcessorParamId;
    entry.flags = 0;
    entry.size = size;
    entry.data = copy;
    if (!queue.Push(entry))
    {
        std::free(copy);
        PDM_LOG_ERROR("message", " Push failed in mMessageInputQueue for param ", descriptor.mName);
        return false;
    }
    return true;
}

} // namespace Halvorn::WrapperLib
