// The controller's answers to its preset manager: one-line forwards to the controller.
#include "ControllerPresetManagerLink.h"

#include "BaseController.h"
#include "BaseControllerMessageListener.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/UndoSystem.h"

namespace Halvorn::WrapperLib
{

bool ControllerPresetManagerLink::IsRestoringHostState() const
{
    return mController.mApplyingState.load();
}

bool ControllerPresetManagerLink::IsPresetLoadingFlag() const
{
    return mController.mPresetLoading.load();
}

void ControllerPresetManagerLink::SetPresetLoadingFlag(bool loading)
{
    mController.mPresetLoading.store(loading);
}

void ControllerPresetManagerLink::SetStepOneFlag(bool inStepOne)
{
    mController.mPresetStepOne.store(inStepOne);
}

bool ControllerPresetManagerLink::IsBusy()
{
    return mController.IsBusy();
}

void ControllerPresetManagerLink::MarkPresetLoaderThread(bool isLoaderThread)
{
    BaseController::SetPresetLoaderThreadFlag(isLoaderThread);
}

bool ControllerPresetManagerLink::UsesEngineSwaps() const
{
    return mController.UsesEngineSwaps();
}

int32_t ControllerPresetManagerLink::GetSlotEngineState(uint32_t slot)
{
    return mController.GetEngineSwapState(slot);
}

void ControllerPresetManagerLink::SetSlotEngineState(uint32_t slot, int32_t state)
{
    if (slot < BaseController::kSlotCount)
        mController.mSlotTransitions[slot].mSwapState.store(state, std::memory_order_release);
}

bool ControllerPresetManagerLink::HasEngineSwapRequests()
{
    for (uint32_t slot = 0; slot < BaseController::kSlotCount; ++slot)
        if (mController.GetSlotTransition(slot).mSwapOnLoad.load(std::memory_order_acquire))
            return true;
    return false;
}

void ControllerPresetManagerLink::TakeProcessorFromSlot(uint32_t slot)
{
    if (mController.mPlugInsManager != nullptr && slot < mController.mPlugInsManager->GetSlotCount())
        mController.mPlugInsManager->TakeProcessorFromSlot(slot);
}

void ControllerPresetManagerLink::StopEngineSwapTimer()
{
    if (mController.mMessageListener != nullptr)
        mController.mMessageListener->stopTimer(BaseControllerMessageListener::kEngineSwapTimer);
}

void ControllerPresetManagerLink::ReturnEnginesToCache()
{
    mController.ReturnEnginesToCache();
}

void ControllerPresetManagerLink::SwapSlotEngine(uint32_t slot, int32_t instrumentId, bool async)
{
    // An asynchronous load prepared the swap in the shadow records (part 1 of the transition fields).
    mController.RequestEngineSwap(slot, instrumentId, async ? 1 : 0);
}

void ControllerPresetManagerLink::SwapEngines(const std::array<int32_t, 3>& instrumentIds, bool async)
{
    mController.RequestEngineSwaps(instrumentIds, async ? 1 : 0);
}

void ControllerPresetManagerLink::SetSlotInstrument(uint32_t slot, int32_t instrumentId)
{
    mController.SetSlotInstrument(slot, instrumentId);
}

uint32_t ControllerPresetManagerLink::GetSlotInstrumentId(uint32_t slot, bool pending)
{
    return mController.GetSlotInstrumentId(slot, pending);
}

void ControllerPresetManagerLink::LockProcessorSlot(bool lock, uint32_t slot)
{
    mController.LockSlotProcessing(lock, slot);
}

void ControllerPresetManagerLink::SyncPendingSlot(uint32_t slot)
{
    mController.SyncPendingSlot(slot);
}

void ControllerPresetManagerLink::OnSlotPresetLoaded(uint32_t slot, bool async)
{
    mController.OnSlotPresetLoaded(slot, async);
}

bool ControllerPresetManagerLink::RunLoadTimeActions(uint32_t slot)
{
    return mController.RunLoadTimeActions(slot);
}

bool ControllerPresetManagerLink::BindSlotParameters(uint32_t slot)
{
    return mController.BindSlotParameters(slot);
}

void ControllerPresetManagerLink::CompleteSlotLoad(uint32_t slot, int32_t mode)
{
    mController.CompleteSlotLoad(slot, mode);
}

bool ControllerPresetManagerLink::RestartComponent(int32_t flags)
{
    if (mController.componentHandler == nullptr)
        return false;
    mController.RestartComponent(flags);
    return true;
}

IPerformanceManager* ControllerPresetManagerLink::GetPerformanceManager()
{
    return &mController.GetPerformanceRecorder();
}

std::optional<uint32_t> ControllerPresetManagerLink::FindInternalParamId(const std::string& roleName, int32_t part)
{
    return mController.FindInternalParamId(roleName, part);
}

std::optional<uint32_t> ControllerPresetManagerLink::FindReservedHostParamId(int32_t role, int32_t part)
{
    const int32_t id = mController.GetReservedParamId3(role, static_cast<uint32_t>(part));
    return id < 0 ? std::nullopt : std::optional<uint32_t>(static_cast<uint32_t>(id));
}

bool ControllerPresetManagerLink::SetParamFloatThreadSafe(uint32_t id, float value)
{
    return mController.SetParamValue(id, ParamValue(value), BaseController::kOriginInternal);
}

std::optional<float> ControllerPresetManagerLink::GetParamFloatValue(uint32_t id)
{
    const uint32_t slot = ParamIds::GetSlot(id);
    if (id == ParamIds::kInvalidId || slot >= BaseController::kSlotCount)
        return std::nullopt;
    return mController.GetParamFloat(id, mController.GetSlotData(slot));
}

int32_t ControllerPresetManagerLink::GetParamItemCount(uint32_t id)
{
    const BaseParameter* parameter = mController.FindParam(id);
    return parameter != nullptr ? parameter->GetNbItems() : 0;
}

const ParameterDescriptors* ControllerPresetManagerLink::GetInstrumentDescriptors(uint32_t instrumentId)
{
    return mController.GetInstrumentDescriptors(instrumentId);
}

const ParamDescriptor& ControllerPresetManagerLink::GetDefaultDescriptor()
{
    return mController.GetDefaultDescriptor();
}

bool ControllerPresetManagerLink::IsParameterFileParsed(int32_t instrumentId)
{
    return instrumentId > 0 &&
           InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<uint32_t>(instrumentId)) != nullptr;
}

JuceHalvornLib::ISysexConvertor* ControllerPresetManagerLink::GetSysexConvertor()
{
    return mController.GetSysexConvertor();
}

IUndoSystem* ControllerPresetManagerLink::GetUndoSystem()
{
    return &mController.GetUndoSystem();
}

JuceHalvornLib::IUndoSystemGetter* ControllerPresetManagerLink::GetUndoSystemGetter()
{
    return &mController;
}

void ControllerPresetManagerLink::SnapshotPartPreset(int32_t part)
{
    mController.mUndoBridge->SnapshotPartPreset(part);
}

void ControllerPresetManagerLink::RecordPresetLoadUndo()
{
    mController.mUndoBridge->RecordPresetLoadUndo();
}

} // namespace Halvorn::WrapperLib
