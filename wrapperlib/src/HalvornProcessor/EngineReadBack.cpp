#include "HalvornProcessor/EngineReadBack.h"

#include "HalvornProcessor/IParametersModifier.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptors.h"

#include <algorithm>
#include <thread>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr uint64_t kSavedFlags = ParamFlags::kSavedInState | ParamFlags::kSavedInPreset | ParamFlags::kSavedInPrefFile;

/** Reads one entry from the engine into the back copy. Audio thread. */
void ReadEntry(ReadBackEntry& entry, PlugInHandler& handler)
{
    const uint32_t id = static_cast<uint32_t>(entry.engineId);
    if (entry.value.IsFloat())
    {
        float value = 0.0f;
        if (handler.GetParameterValue(id, &value))
            entry.value.SetFloat(value);
        return;
    }
    if (entry.dataBuffer.empty())
        return;
    uint32_t size = entry.dataRequest;
    if (handler.GetParameterData(id, entry.dataBuffer.data(), &size))
    {
        // An engine that answers more than the buffer holds is cut to the buffer.
        entry.dataSize = std::min<uint32_t>(size, static_cast<uint32_t>(entry.dataBuffer.size()));
        entry.dataFresh = true;
    }
}

/** Gives the values of a front copy the data read into their buffers. Message thread. */
void PublishData(std::vector<ReadBackEntry>& entries)
{
    for (ReadBackEntry& entry : entries)
    {
        if (!entry.dataFresh)
            continue;
        entry.value.SetData(entry.dataBuffer.data(), entry.dataSize);
        entry.dataFresh = false;
    }
}
} // namespace

void EngineReadBack::Resize(size_t slotCount)
{
    mFront.resize(slotCount);
    mBack.resize(slotCount);
    mSlotCount = slotCount;
}

void EngineReadBack::ResetLocks()
{
    for (auto& lock : mLocks)
        lock.store(0);
    mFreshValues.store(0);
}

int32_t EngineReadBack::GetBuiltProcessorId(uint32_t slot) const
{
    return slot < mFront.size() ? mFront[slot].processorId : -1;
}

ReadBackItem EngineReadBack::BuildItem(const ParameterDescriptors& descriptors, uint32_t slot,
                                       const PlugInHandler& handler, IParametersModifier* owner, int32_t processorId)
{
    ReadBackItem item;
    item.processorId = processorId;
    for (const DescriptorRef& ref : descriptors.GetEngineListenerParams())
    {
        const ParamDescriptor& d = *ref.mDescriptor;
        // A parameter bound to engine id 0 is not read back.
        if (d.mProcessorParamName.empty() || d.mProcessorParamId <= 0)
            continue;
        ReadBackEntry entry;
        entry.paramIndex = static_cast<int32_t>(ref.mId);
        entry.engineId = d.mProcessorParamId;

        std::optional<ParamValue> current;
        if (owner != nullptr)
            current = owner->GetCurrentValue(ParamIds::MakeGlobalId(slot, ref.mId));
        entry.value = current ? std::move(*current) : d.mDefaultValue;

        const uint32_t engineId = static_cast<uint32_t>(d.mProcessorParamId);
        uint64_t declaredSize = 0;
        if (d.mTransmission == kTransmitToPreProcessor)
            entry.stepCount = handler.GetPreProcessorStepCount(engineId);
        else if (const auto info = handler.GetParamInfos().find(engineId); info != handler.GetParamInfos().end())
        {
            entry.stepCount = info->second.stepCount;
            declaredSize = info->second.dataSize;
        }

        if (entry.value.IsData())
        {
            const size_t capacity = std::max<size_t>(
                { static_cast<size_t>(declaredSize), entry.value.GetSize(), ParamValue::kInlineCapacity });
            entry.dataBuffer.assign(capacity, 0);
            entry.dataRequest =
                declaredSize > 0 ? static_cast<uint32_t>(declaredSize) : static_cast<uint32_t>(capacity);
        }

        ((d.mFlags & kSavedFlags) != 0 ? item.saved : item.other).push_back(std::move(entry));
    }
    return item;
}

void EngineReadBack::Install(uint32_t slot, const ReadBackItem& item)
{
    if (slot >= mFront.size())
        return;
    LockAll(1);
    mFront[slot] = item;
    mBack[slot] = item;
    UnlockAll();
}

bool EngineReadBack::Read(uint32_t slot, PlugInHandler& handler, bool readOther)
{
    if (slot >= mSlotCount || slot >= kMaxSlots)
        return false;
    int32_t expected = 0;
    if (!mLocks[slot].compare_exchange_strong(expected, 1))
        return false;
    ReadBackItem& item = mBack[slot];
    for (ReadBackEntry& entry : item.saved)
        ReadEntry(entry, handler);
    if (readOther)
        for (ReadBackEntry& entry : item.other)
            ReadEntry(entry, handler);
    mFreshValues.store(1);
    mLocks[slot].store(0);
    return true;
}

const std::vector<ReadBackItem>& EngineReadBack::Swap()
{
    if (mFreshValues.load() != 0)
    {
        LockAll(2);
        mFront.swap(mBack);
        mFreshValues.store(0);
        // Data reads become values in the front copy, which the audio thread no longer writes; still
        // under the locks, so that a builder on another thread does not replace the lists meanwhile.
        for (ReadBackItem& item : mFront)
        {
            PublishData(item.saved);
            PublishData(item.other);
        }
        UnlockAll();
    }
    return mFront;
}

void EngineReadBack::LockAll(int32_t value)
{
    const size_t count = std::min<size_t>(mSlotCount, kMaxSlots);
    for (size_t slot = 0; slot < count; ++slot)
    {
        int32_t expected = 0;
        while (!mLocks[slot].compare_exchange_strong(expected, value))
        {
            expected = 0;
            std::this_thread::yield();
        }
    }
}

void EngineReadBack::UnlockAll()
{
    const size_t count = std::min<size_t>(mSlotCount, kMaxSlots);
    for (size_t slot = 0; slot < count; ++slot)
        mLocks[slot].store(0);
}

} // namespace Halvorn::WrapperLib
