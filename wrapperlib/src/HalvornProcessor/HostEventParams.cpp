// Parameter changes into a slot's process-data record: UI data and values, values from other
// slots, and the host's parameter queues (MIDI-CC helpers, all-notes/sounds-off, macros).

#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/ProcessDataManager.h"

#include "HalvornProcessor/ProcessDataManagerLog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include <algorithm>

namespace Halvorn::WrapperLib
{

namespace
{
/** Centre of a relative controller's value range (64 / 127). */
constexpr float kRelativeCentre = 0.503937f;
/** Longest chain of mapped parameters followed; a longer one is a loop. */
constexpr int kMaxMappingHops = 64;
constexpr uint32_t kControllersPerChannel = 130;
constexpr int32_t kUnbuilt = -1;

const ParamDescriptor& NoDescriptor()
{
    static const ParamDescriptor descriptor;
    return descriptor;
}

bool IsOffline(const ProcessData& record)
{
    return record.transport.offline != 0 || record.legacyTransport.offline != 0;
}

/** Removes the change entries marked kUnbuilt from [from, count), keeping the order. */
void CompactChanges(ParameterPacketList& list, uint32_t from)
{
    uint32_t kept = from;
    for (uint32_t i = from; i < list.count; ++i)
        if (list.packets[i].id != kUnbuilt)
            list.packets[kept++] = list.packets[i];
    list.count = kept;
}
} // namespace

bool ProcessDataManager::SetUpParams(Steinberg::Vst::IParameterChanges* hostChanges, ProcessData& record, uint32_t slot,
                                     PlugInHandler* handler)
{
    if (slot >= kSlots || record.paramsIn.packets == nullptr || record.dataIn.packets == nullptr)
        return false;
    TakeUiData(record, slot);
    TakeUiValues(record, slot, handler);
    if (mQueues->mParamInputQueue[slot].IsEmpty())
        TakeCrossSlotValues(record, slot, handler);
    if (hostChanges == nullptr)
        return true;

    if (mController != nullptr)
        if (IBridgeMappingService* mapping = mController->GetMappingService(); mapping && mapping->TakeMappingChanged())
        {
            mMappingScratch.mContributionCache.clear();
            mMappingScratch.mSourceCache.clear();
        }
    bool result = true;
    const Steinberg::int32 queues = hostChanges->getParameterCount();
    for (Steinberg::int32 i = 0; i < queues; ++i)
    {
        Steinberg::Vst::IParamValueQueue* queue = hostChanges->getParameterData(i);
        if (queue == nullptr || queue->getPointCount() <= 0)
            continue;
        if (!TakeHostQueue(*queue, record, slot, handler))
            result = false;
    }
    return result;
}

void ProcessDataManager::TakeUiData(ProcessData& record, uint32_t slot)
{
    // Every data change goes back through the buffers-to-free queue after the block, so take only
    // as many as that queue can still hold: none is then lost or leaked.
    DataPacketList& list = record.dataIn;
    const size_t freeSlots = mQueues->mBuffersToFree[slot].FreeCount();
    const size_t pending = list.count;
    size_t room = std::min<size_t>(kMaxDataChanges - std::min<size_t>(pending, kMaxDataChanges),
                                   freeSlots > pending ? freeSlots - pending : 0);
    MessageEntry entry;
    while (room > 0 && mQueues->mMessageInputQueue[slot].Pop(entry))
    {
        list.packets[list.count++] = entry;
        --room;
    }
}

void ProcessDataManager::TakeUiValues(ProcessData& record, uint32_t slot, PlugInHandler* handler)
{
    if (mController == nullptr)
        return;
    ParameterPacketList& list = record.paramsIn;
    const auto instrumentId = static_cast<int32_t>(mController->GetInstrumentIdOfSlot(slot));
    ParamInputEntry entry;
    // Two free entries: room for a parameter that also goes to the pre-processor.
    while (list.count + 2 <= kMaxParameterChanges && mQueues->mParamInputQueue[slot].Pop(entry))
    {
        if (entry.mInstrumentId != instrumentId)
        {
            PDM_LOG_ERROR("message", " GUI pushed an internal parameter for the wrong instrument");
            continue;
        }
        const ParamDescriptor& descriptor = DescriptorOfOwnSlot(static_cast<uint32_t>(entry.mParamId));
        AppendEnginePacket(list, handler, descriptor, 0, entry.mValue, false);
    }
}

void ProcessDataManager::TakeCrossSlotValues(ProcessData& record, uint32_t slot, PlugInHandler* handler)
{
    ParameterPacketList& list = record.paramsIn;
    const uint32_t slotCount = mController != nullptr ? mController->GetSlotCount() : 0;
    CrossSlotEntry entry;
    while (list.count + 2 <= kMaxParameterChanges && mQueues->mCrossSlotQueue[slot].Pop(entry))
    {
        const auto id = static_cast<uint32_t>(entry.mParamId);
        const uint32_t idSlot = ParamIds::GetSlot(id);
        const ParamDescriptor* descriptor = &NoDescriptor();
        if (idSlot >= slotCount)
            PDM_LOG_ERROR("internal", "out of range param id ", id, ". Deduced slot id :", idSlot);
        else if (handler != nullptr)
            descriptor = &DescriptorInInstrument(static_cast<uint32_t>(handler->GetTag()), id);
        AppendEnginePacket(list, handler, *descriptor, entry.mSampleOffset, entry.mValue, false);
    }
}

bool ProcessDataManager::IsMidiHelperId(uint32_t paramId, uint32_t& controller, uint32_t& channel) const
{
    if (mController == nullptr)
        return false;
    const ParameterDescriptors* set =
        InstrumentParamDescArray::FindInstrumentDescriptors(mController->GetInstrumentIdOfSlot(0));
    if (set == nullptr)
        return false;
    // An instrument without helpers has the first helper unset (all ones): then no id is a helper.
    const uint32_t first = set->GetFirstMIDIHelper();
    if (first == ParamIds::kInvalidId || paramId < first || paramId - first >= kMidiHelperCount)
        return false;
    controller = (paramId - first) % kControllersPerChannel;
    channel = (paramId - first) / kControllersPerChannel;
    return true;
}

bool ProcessDataManager::TakeHostQueue(Steinberg::Vst::IParamValueQueue& queue, ProcessData& record, uint32_t slot,
                                       PlugInHandler* handler)
{
    if (mController == nullptr)
        return true;
    uint32_t id = queue.getParameterId();
    const Steinberg::int32 points = queue.getPointCount();

    // A MIDI controller sent as a parameter stands for the parameter it is assigned to.
    bool viaMidi = false;
    uint32_t controller = 0;
    uint32_t channel = 0;
    MidiAssignment assignment;
    IMidiAssignmentManager* assignments = mController->GetMidiAssignmentManager();
    if (IsSetUp() && IsMidiHelperId(id, controller, channel))
    {
        if (assignments == nullptr)
            return true;
        assignment = assignments->GetAssignment(controller, channel);
        if (assignment.mTargetId < 0 || !assignment.mEnabled || mController->IsExclusive())
            return true;
        id = static_cast<uint32_t>(assignment.mTargetId);
        viaMidi = true;
        if (IsOffline(record) && (assignment.mTakeoverMode == 1 || assignment.mTakeoverMode == 2))
            assignment.mTakeoverMode = 0;
    }

    const ParamDescriptor& descriptor = mController->GetParamDescriptor(id);
    if (descriptor.mName.empty())
    {
        PDM_LOG_ERROR("process", "error paramid unknown");
        return false;
    }
    if (!descriptor.IsTransmitted())
    {
        if (slot != 0 && descriptor.mProcessorId == ParamIds::kInvalidId)
            return true;
    }
    else
    {
        const std::optional<int32_t> processor =
            mPlugInsManager != nullptr ? mPlugInsManager->GetSlotProcessorId(slot) : std::nullopt;
        if (!processor.has_value())
        {
            PDM_LOG_ERROR("process", "invalid processor slot id");
            if (descriptor.mProcessorId != ParamIds::kInvalidId)
                return true;
        }
        else if (static_cast<int32_t>(descriptor.mProcessorId) != *processor)
            return true;
        if (descriptor.mProcessorParamId == -1)
        {
            PDM_LOG_ERROR("process", "can't forward parameter ", descriptor.mName,
                          " as it was not connected to a processor param");
            return false;
        }
    }

    const bool allOff = slot == 0 && (id == mAllNotesOffId || id == mAllSoundsOffId);
    const bool route = !(descriptor.mIsMidiControllerParam && descriptor.IsTransmitted() && slot != 0);
    const bool fanOut = (descriptor.mMappingFlags & MappingFlags::kMappable) != 0 &&
                        ((descriptor.mMappingFlags & MappingFlags::kMapAssignable) != 0 || viaMidi);
    FanOut macro;
    macro.mActive = fanOut;
    macro.mPoints = static_cast<uint32_t>(points);
    const float range = assignment.mMax - assignment.mMin;

    for (Steinberg::int32 j = 0; j < points; ++j)
    {
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue point = 0.0;
        if (queue.getPoint(j, offset, point) != Steinberg::kResultOk)
        {
            PDM_LOG_ERROR("process", "error when reading event");
            continue;
        }
        float value = static_cast<float>(point);
        if (viaMidi)
        {
            const float raw = value;
            const float current = GetCachedValue(id);
            value = value * range + assignment.mMin;
            if (assignment.mTakeoverMode == 3)
            {
                float taken = value;
                assignments->ApplyTakeover(controller, channel, 3, taken, raw, current);
                // A legacy relative control's value is its converted offset, relative assignment or not.
                value = assignment.mRelative
                            ? std::clamp((taken - kRelativeCentre) * range + current, assignment.mMin, assignment.mMax)
                            : taken;
            }
            else if (assignment.mRelative)
                value = std::clamp((value - kRelativeCentre) * range + current, assignment.mMin, assignment.mMax);
            else if (!assignments->ApplyTakeover(controller, channel, assignment.mTakeoverMode, value, raw, current))
                continue;
        }
        if (allOff)
        {
            // A host all-notes/sounds-off is a trigger: the engine sees 1 and then 0 at the same offset.
            if (route)
            {
                AddParameterPacketOnOutputQueue(record.paramsIn, id, offset, slot, handler, 1.0f);
                Propagate(id, 1.0f);
            }
            value = 0.0f;
        }
        if (route)
        {
            AddParameterPacketOnOutputQueue(record.paramsIn, id, offset, slot, handler, value);
            Propagate(id, value);
        }
        if (macro.mActive)
            FanOutPoint(macro, id, descriptor, static_cast<uint32_t>(j), offset, value, record, slot, handler);
    }
    if (macro.mReserved)
        CompactChanges(record.paramsIn, macro.mBase);
    return true;
}

void ProcessDataManager::FanOutPoint(FanOut& macro, uint32_t sourceId, const ParamDescriptor& source, uint32_t point,
                                     int32_t offset, float value, ProcessData& record, uint32_t slot,
                                     PlugInHandler* handler)
{
    IBridgeMappingService* mapping = mController->GetMappingService();
    if (mapping == nullptr)
    {
        macro.mActive = false;
        return;
    }
    mapping->ComputeDrivenValues(sourceId, value, *this, mMappingScratch);
    auto kept = [&](const MappedParamValue& driven, const ParamDescriptor*& descriptor)
    {
        const auto target = static_cast<uint32_t>(driven.mParamId);
        if (driven.mParamId < 0 || ParamIds::GetSlot(target) != slot)
            return false;
        descriptor = &mController->GetParamDescriptor(target);
        return descriptor->IsTransmitted() || descriptor->mLinkedParamId >= 0;
    };

    ParameterPacketList& list = record.paramsIn;
    if (!macro.mReserved)
    {
        // The first point decides the targets and reserves their changes, target by target.
        uint32_t targets = 0;
        for (const MappedParamValue& driven : mMappingScratch.mDriven)
        {
            const ParamDescriptor* descriptor = nullptr;
            targets += kept(driven, descriptor) ? 1 : 0;
        }
        const uint64_t needed = static_cast<uint64_t>(macro.mPoints) * targets;
        if (list.count + needed > kMaxParameterChanges)
        {
            PDM_LOG_ERROR("process", "too many param messages in input, overflow, mappable param ", source.mName,
                          " ignored");
            macro.mActive = false;
            return;
        }
        macro.mBase = list.count;
        macro.mTargets = targets;
        for (uint64_t i = 0; i < needed; ++i)
            list.packets[list.count++] = { kUnbuilt, 0, 0.0f };
        macro.mReserved = true;
    }

    uint32_t t = 0;
    for (const MappedParamValue& driven : mMappingScratch.mDriven)
    {
        const ParamDescriptor* descriptor = nullptr;
        if (!kept(driven, descriptor))
            continue;
        if (t >= macro.mTargets)
            break;
        uint32_t target = static_cast<uint32_t>(driven.mParamId);
        float targetValue = driven.mValue;
        SetCachedValue(target, targetValue);
        if (!descriptor->IsTransmitted())
        {
            target = ParamIds::MakeGlobalId(slot, static_cast<uint32_t>(descriptor->mLinkedParamId));
            targetValue = 1.0f - targetValue;
            descriptor = &mController->GetParamDescriptor(target);
            SetCachedValue(target, targetValue);
        }
        ParameterPacket packet;
        // An entry that cannot be built stays marked and is removed afterwards, so that no stale
        // change from an earlier block is sent again.
        if (handler != nullptr && handler->CreateParameterPacket(*descriptor, &packet, targetValue))
            list.packets[macro.mBase + t * macro.mPoints + point] = { packet.id, offset, packet.value };
        ++t;
    }
}

void ProcessDataManager::Propagate(uint32_t paramId, float value)
{
    if (mController == nullptr)
        return;
    IBridgeMappingService* mapping = mController->GetMappingService();
    for (int hop = 0; hop < kMaxMappingHops; ++hop)
    {
        SetCachedValue(paramId, value);
        const ParamDescriptor& descriptor = mController->GetParamDescriptor(paramId);
        if (mapping == nullptr || (descriptor.mMappingFlags & MappingFlags::kMappable) == 0)
            return;
        if (descriptor.mNbMapping == 1)
        {
            uint32_t target = 0;
            if (!mapping->FindMappedTarget(paramId, target))
                return;
            if (descriptor.mMappedSlot == -1)
            {
                paramId = target; // the same value, one parameter further
                continue;
            }
            if (ParamIds::GetSlot(target) >= kTimerSlots)
                return;
            const float sum = mapping->SumContributions(target, mController->GetParamDescriptor(target));
            SetCachedValue(target, std::clamp(sum + value, 0.0f, 1.0f));
            return;
        }
        constexpr uint32_t kMultiSlotInstrument = 60;
        if (ParamIds::GetSlot(paramId) == 0 && descriptor.mNbMapping >= 5 &&
            mController->GetInstrumentIdOfSlot(0) == kMultiSlotInstrument)
        {
            mapping->ComputeDrivenValues(paramId, value, *this, mMappingScratch);
            for (const MappedParamValue& driven : mMappingScratch.mDriven)
            {
                const auto target = static_cast<uint32_t>(driven.mParamId);
                const ParamDescriptor& drivenDescriptor = mController->GetParamDescriptor(target);
                if ((drivenDescriptor.mMappingFlags & MappingFlags::kMappable) != 0 &&
                    drivenDescriptor.mNbMapping > 1 && ParamIds::GetSlot(target) >= 1)
                    SetCachedValue(target, driven.mValue);
            }
        }
        return;
    }
}

} // namespace Halvorn::WrapperLib
