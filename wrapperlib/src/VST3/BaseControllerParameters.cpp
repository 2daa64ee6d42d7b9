// Parameter creation, the record-set choice, the name queries, the edit operations and the small
// operations of the controller's parameter side.

#include "BaseController.h"
#include "presetmanager/PresetManager.h"

#include "Log.h"
#include "LogMacros.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Params/Utf16Text.h"
#include "Preset/NullPresetBrowserController.h"
#include "Timing.h"

#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <filesystem>

namespace Halvorn::WrapperLib
{

using namespace Steinberg;

namespace
{
/** Raised by the preset loader's thread for itself. */
thread_local bool tPresetLoaderThread = false;

/** The host name the maker's AAX wrapper reports. */
constexpr const char* kAaxWrapperHostName = "Halvorn AAX Wrapper";

/** Destroys the elements of a vector last to first, as the parameters were created first to last. */
template <typename T>
void DestroyBackwards(std::vector<T>& list)
{
    while (!list.empty())
        list.pop_back();
}
} // namespace

void BaseController::SetPresetLoaderThreadFlag(bool isLoaderThread)
{
    tPresetLoaderThread = isLoaderThread;
}

bool BaseController::IsPresetLoaderThread()
{
    return tPresetLoaderThread;
}

bool BaseController::UsesShadowRecords() const
{
    return tPresetLoaderThread && GetPresetLoaderMode() == 1;
}

ControllerSlotData BaseController::GetSlotData(uint32_t slot)
{
    return GetSlotData(slot, UsesShadowRecords());
}

ControllerSlotData BaseController::GetSlotData(uint32_t slot, bool shadow)
{
    ControllerSlotData data;
    data.mSlot = shadow ? &mShadowSlotRecords[slot] : &mSlotRecords[slot];
    data.mVstParameters = shadow ? &mShadowParameters : &parameters;
    data.mRegistry = mParamListenerTables.get();
    data.mSlotId = slot;
    data.mShadow = shadow;
    return data;
}

ControllerSlotRecord& BaseController::GetSlotRecord(uint32_t slot, bool shadow)
{
    return shadow ? mShadowSlotRecords[slot] : mSlotRecords[slot];
}

bool BaseController::CreateParameters(const ControllerSlotData& slotData, ReservedParamIdTables& ids,
                                      uint32_t instrumentId)
{
    ControllerSlotRecord& record = *slotData.mSlot;
    const uint32_t slot = slotData.mSlotId;
    if (instrumentId != 0 && instrumentId == record.mInstrumentIndex && !record.mInternalParameters.empty())
        return true;
    if (slot != 0)
        mParamListenerTables->ClearSlot(slot, slotData.mShadow ? ParamListenerRegistry::kSecondary
                                                               : ParamListenerRegistry::kPrimary);
    DestroyBackwards(record.mInternalParameters);
    // The loaded-value marks belong to the main records (the shadow ones are built on the loader's thread).
    if (!slotData.mShadow)
        std::erase_if(mLoadedValueIds, [slot](uint32_t id) { return ParamIds::GetSlot(id) == slot; });

    const ParameterDescriptors* set =
        instrumentId != 0 ? InstrumentParamDescArray::EnsureInstrument(instrumentId) : nullptr;
    if (set != nullptr)
    {
        CTiming timing("Add internal params", CLog::kNotice, true, "timing");
        const std::vector<ParamDescriptor>& descriptors = set->GetInternalParamDescriptors();
        record.mInternalParameters.reserve(descriptors.size());
        for (size_t i = 0; i < descriptors.size(); ++i)
        {
            const uint32_t id = ParamIds::MakeGlobalId(slot, ParamIds::MakeLocalId(static_cast<uint32_t>(i), true));
            record.mInternalParameters.emplace_back(id, descriptors[i], slotData.mRegistry);
        }
    }

    if (slot == 0)
        slotData.mVstParameters->removeAll();
    else
        DestroyBackwards(record.mVstParameters);
    if (set != nullptr)
    {
        CTiming timing("Add vst params", CLog::kNotice, true, "timing");
        const std::vector<ParamDescriptor>& descriptors = set->GetVstParamDescriptors();
        if (slot != 0)
            record.mVstParameters.reserve(descriptors.size());
        for (size_t i = 0; i < descriptors.size(); ++i)
        {
            const uint32_t id = ParamIds::MakeGlobalId(slot, static_cast<uint32_t>(i));
            if (slot == 0)
                slotData.mVstParameters->addParameter(new VstParam(id, descriptors[i], slotData.mRegistry));
            else
                record.mVstParameters.emplace_back(id, descriptors[i], slotData.mRegistry);
        }
    }

    // Host changes from other threads wait for the message thread in one entry per host parameter.
    if (slot == 0 && !slotData.mShadow)
        mAutomationInbox.Resize(static_cast<size_t>(std::max(slotData.mVstParameters->getParameterCount(), 0)));

    if (instrumentId != 0)
        ids.Fill(slot, instrumentId);
    else
        ids.Clear(slot);
    record.mInstrumentIndex = instrumentId;
    return true;
}

const ParamDescriptor* BaseController::FindNamedDescriptor(const std::string& name, uint32_t instrumentId)
{
    const std::optional<uint32_t> id = InstrumentParamDescArray::GetGlobalParamIdFromName(instrumentId, name);
    if (!id)
        return nullptr;
    const uint32_t slot = ParamIds::GetSlot(*id);
    if (slot >= mParamDescriptors.GetSlotCount())
    {
        HLOG_ERROR("internal", "out of range param id " + std::to_string(*id) + ". Deduced slot id :" +
                                   std::to_string(slot));
        // Instrument 0 has no descriptors: the proxy answers its default descriptor.
        return &mParamDescriptors.GetDescriptor(0, ParamIds::GetLocalId(*id));
    }
    return &mParamDescriptors.GetDescriptor(instrumentId, ParamIds::GetLocalId(*id));
}

namespace
{
bool StorageBit(const ParamDescriptor* descriptor, uint64_t bit, float& defaultValue)
{
    if (descriptor == nullptr)
        return false;
    if (descriptor->mDefaultValue.IsFloat())
        defaultValue = descriptor->mDefaultValue.GetFloat();
    return descriptor->HasFlags(bit);
}
} // namespace

bool BaseController::HasParamName(const std::string& name, uint32_t instrumentId)
{
    return InstrumentParamDescArray::GetGlobalParamIdFromName(instrumentId, name).has_value();
}

bool BaseController::IsParamOptimizeSave(const std::string& name, float& defaultValue, uint32_t instrumentId)
{
    return StorageBit(FindNamedDescriptor(name, instrumentId), ParamFlags::kOptimizeSave, defaultValue);
}

bool BaseController::IsParamSavedInState(const std::string& name, float& defaultValue, uint32_t instrumentId)
{
    return StorageBit(FindNamedDescriptor(name, instrumentId), ParamFlags::kSavedInState, defaultValue);
}

bool BaseController::IsParamSavedInPreset(const std::string& name, float& defaultValue, uint32_t instrumentId)
{
    const ParamDescriptor* descriptor = FindNamedDescriptor(name, instrumentId);
    const bool saved = StorageBit(descriptor, ParamFlags::kSavedInPreset, defaultValue);
    return saved && !descriptor->HasFlags(ParamFlags::kSavedInPresetIfUserChangeMacro);
}

bool BaseController::IsParamResetOnLoad(const std::string& name, uint32_t instrumentId)
{
    const ParamDescriptor* descriptor = FindNamedDescriptor(name, instrumentId);
    return descriptor != nullptr && descriptor->HasFlags(ParamFlags::kResetOnLoad);
}

void BaseController::SetParamDisplayName(uint32_t id, const std::string& text)
{
    if (id == ParamIds::kInvalidId)
        return;
    BaseParameter* parameter = FindParam(id);
    if (parameter == nullptr)
        return;
    const std::string name = text.empty() ? GetParamDescriptor(id).mDisplayName : text;
    if (parameter->GetName() == name)
        return;
    parameter->SetName(name);
    if (!ParamIds::IsInternal(id) && mInitialised.load() && !mPresetLoading && !mApplyingState)
        CallHost([this] {
            if (componentHandler != nullptr)
                componentHandler->restartComponent(Vst::kParamTitlesChanged);
        });
}

void BaseController::SetParamDefaultValue(uint32_t id, float value)
{
    if (id == ParamIds::kInvalidId)
        return;
    if (BaseParameter* parameter = FindParam(id))
        parameter->SetDefaultNormalizedValue(value);
    if (VstParam* parameter = GetVstParamById(id))
        parameter->getInfo().defaultNormalizedValue = value;
}

namespace
{
/** The descriptor of a global id in an instrument, for the edits that change descriptors. */
ParamDescriptor* MutableDescriptor(uint32_t instrumentId, uint32_t id)
{
    ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
    return set != nullptr ? set->FindMutableDescriptor(ParamIds::GetLocalId(id)) : nullptr;
}
} // namespace

void BaseController::SetParamItemList(uint32_t id, ItemList* items)
{
    if (id == ParamIds::kInvalidId || ParamIds::GetSlot(id) >= kSlotCount)
        return;
    // The parameter objects keep the list they were built with (they have no way to take another);
    // the descriptor, which the editor and the next rebuild read, takes the new one.
    if (ParamDescriptor* descriptor = MutableDescriptor(GetInstrumentIdOfSlot(ParamIds::GetSlot(id)), id))
        descriptor->mItemList = items;
}

void BaseController::SetParamUnit(uint32_t id, const std::string& text)
{
    if (id == ParamIds::kInvalidId || ParamIds::GetSlot(id) >= kSlotCount)
        return;
    if (VstParam* parameter = GetVstParamById(id))
        Utf16Text::CopyToBuffer(VstParam::GetHostUnits(text), parameter->getInfo().units, 127);
    if (ParamDescriptor* descriptor = MutableDescriptor(GetInstrumentIdOfSlot(ParamIds::GetSlot(id)), id))
        descriptor->mUnit = text;
}

bool BaseController::ApplyStoredParamValue(const ControllerSlotData& slotData, const ParamDescriptor& descriptor,
                                           int origin, uint32_t id, ParamValue&& value)
{
    if (value.IsFloat() != descriptor.mDefaultValue.IsFloat())
        return false;
    if (!descriptor.HasFlags(ParamFlags::kVariableSize) && descriptor.mDefaultValue.GetSize() < value.GetSize())
        return false;
    BaseParameter* parameter = GetParamById(id, slotData);
    if (parameter == nullptr)
        return false;
    // A value written into the shadow records is marked when it becomes live (SyncPendingSlot).
    if (slotData.mShadow)
        mShadowLoadedIds.push_back(id);
    else
        mLoadedValueIds.insert(id);
    ApplyParamValue(origin, id, std::move(value), parameter, slotData.mSlotId);
    return true;
}

tresult PLUGIN_API BaseController::getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 busIndex,
                                                int32 channel, Vst::UnitID& unitId)
{
    if (type == Vst::kEvent && dir == Vst::kInput && busIndex == 0 && channel >= 0 && channel <= 15)
    {
        unitId = channel + 1;
        return kResultTrue;
    }
    return kResultFalse;
}

bool BaseController::IsBusy()
{
    for (const ControllerSlotRecord& record : mSlotRecords)
        if (record.mEditorBuilding)
            return true;
    return mPresetLoading || mApplyingState;
}

void BaseController::ActivateSlot(uint32_t slot, bool loading, bool quiet)
{
    if (slot == 0)
        for (ControllerSlotRecord& record : mSlotRecords)
            record.mActive = true;
    else if (slot < kSlotCount)
        mSlotRecords[slot].mActive = true;
    SetPresetLoadingState(loading, quiet);
}

void BaseController::SetPresetLoadingState(bool loading, bool quiet)
{
    // With a preset manager the state is its own: it also brackets the load for undo and tells its
    // listeners when the load has finished. A quiet change is the manager's part-load form.
    if (mPresetManager != nullptr)
    {
        mPresetManager->SetPresetLoading(loading, quiet ? 1 : 0);
        return;
    }
    mPresetLoading = loading;
    if (quiet || mApplyingState)
        return;
    const std::optional<uint32_t> id = mReservedIds[0].GetFirst(ReservedParamIdTables::kPresetLoading, 0);
    if (!id)
        return;
    CLog::GetInstance()->LogIfEnabled("audio_engine", CLog::kNotice, "[Controller] set param PresetLoading to ",
                                      loading ? 1 : 0);
    ForceParamValue(*id, ParamValue(loading ? 1.0f : 0.0f), kOriginInternal);
}

bool BaseController::CreatePresetBrowserController(const std::string& databasePath,
                                                   const std::vector<std::string>& /*instruments*/,
                                                   bool /*soundStore*/)
{
    if (mPresetManager == nullptr)
    {
        HLOG_ERROR("init", "No preset manager: no preset browser controller created");
        return false;
    }
    // No browser in this build: an inert one, so that the host state and the preset side find a
    // browser controller. Its database file sits in the presets root, which the manager derives
    // from it, so the root stays the one the manager already uses.
    const std::string fileName =
        databasePath.empty() ? std::string("presets.db") : std::filesystem::path(databasePath).filename().string();
    mPresetManager->SetPresetBrowserController(std::make_unique<JuceHalvornLib::NullPresetBrowserController>(
        mPresetManager->GetPresetsRootFolder() + "/" + fileName));
    CLog::GetInstance()->LogIfEnabled("init", CLog::kNotice, "No preset browser in this build: an inert one is used.");
    return true;
}

void BaseController::ClearUnitsAndProgramLists()
{
    units.clear();
    // The kit made the controller a dependent of each program list. The process-wide update
    // table keys dependents by the list's address and outlives the list: left there, a later
    // object at that address would call the (possibly released) controller on its first change.
    for (const auto& programList : programLists)
        if (programList)
            programList->removeDependent(static_cast<Steinberg::Vst::EditControllerEx1*>(this));
    programLists.clear();
    programIndexMap.clear();
}

bool BaseController::IsAAXWrapperHost() const
{
    return mHostName == kAaxWrapperHostName;
}

} // namespace Halvorn::WrapperLib
