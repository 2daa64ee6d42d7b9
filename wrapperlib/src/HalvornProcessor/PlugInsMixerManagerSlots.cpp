#include "HalvornProcessor/PlugInsMixerManagerSlots.h"

#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/PlugInsMixer.h"
#include "HalvornProcessor/ProcessDataManager.h"

namespace Halvorn::WrapperLib
{

PlugInsMixerManagerSlots::PlugInsMixerManagerSlots(PlugInsManager& manager) : mManager(manager) {}

uint32_t PlugInsMixerManagerSlots::GetSlotCount() const
{
    return static_cast<uint32_t>(mManager.GetSlotCount());
}

PlugInHandler* PlugInsMixerManagerSlots::GetInstance(uint32_t slot, bool transition)
{
    if (slot >= GetSlotCount())
        return nullptr;
    const ProcessorSlot& record = transition ? mManager.GetTransitionSlot(slot) : mManager.GetPrimarySlot(slot);
    return record.handler.get();
}

bool PlugInsMixerManagerSlots::TryTakeSlot(uint32_t slot, bool transition)
{
    if (slot >= PlugInsManager::kMaxSlots)
        return false;
    return (transition ? mManager.GetTransitionFlag(slot) : mManager.GetPrimaryFlag(slot)).TryTakeForAudio();
}

void PlugInsMixerManagerSlots::ReleaseSlot(uint32_t slot, bool transition)
{
    if (slot < PlugInsManager::kMaxSlots)
        (transition ? mManager.GetTransitionFlag(slot) : mManager.GetPrimaryFlag(slot)).ReleaseFromAudio();
}

void PlugInsMixerManagerSlots::SetUpProcessing(float sampleRate, const HostBufferSize& blockSize)
{
    Halvorn::Processor::ProcessSetup setup;
    setup.sampleRate = sampleRate;
    mManager.SetupProcessing(setup, blockSize);
}

bool PlugInsMixerManagerSlots::ReadBackSlotParameters(uint32_t slot)
{
    return mManager.ReadBackSlotParameters(slot);
}

bool PlugInsMixer::Init(PlugInsManager* plugInsManager, ProcessDataManager* processDataManager)
{
    if (plugInsManager == nullptr || processDataManager == nullptr)
        return Init(static_cast<IMixerPlugIns*>(nullptr), static_cast<IMixerProcessData*>(nullptr));
    // The mixer's old adapter may still be referenced by a running slot thread until Init stops it.
    auto slots = std::make_unique<PlugInsMixerManagerSlots>(*plugInsManager);
    const bool result = Init(slots.get(), static_cast<IMixerProcessData*>(processDataManager));
    mOwnedPlugIns = std::move(slots);
    return result;
}

} // namespace Halvorn::WrapperLib
