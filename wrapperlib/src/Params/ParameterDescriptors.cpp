#include "Params/ParameterDescriptors.h"

#include "CException.h"
#include "LogMacros.h"
#include "Params/ParamIds.h"

namespace Halvorn::WrapperLib
{

namespace
{
/** Reserved parameters that the loader appends after the declared ones. */
constexpr uint32_t kReservedVstCount = 94;
constexpr uint32_t kReservedInternalCount = 63;
/** Channel variants of a VST3 MIDI controller parameter: 1..16. */
constexpr int kMidiChannelCount = 16;
/** The channel value that asks for the base parameter. */
constexpr uint16_t kAnyMidiChannel = 17;
} // namespace

void ParameterDescriptors::Reserve(size_t vstCount, size_t internalCount)
{
    mVstParamDescriptors.reserve(vstCount);
    mInternalParamDescriptors.reserve(internalCount);
    mParamIdsByName.reserve(vstCount + internalCount);
}

void ParameterDescriptors::RegisterParamName(const std::string& name, uint32_t id)
{
    if (!mParamIdsByName.emplace(name, id).second)
        HALVORN_THROW(name + ": duplicate parameter name.");
}

void ParameterDescriptors::AddDescriptor(ParamDescriptor descriptor, uint32_t id)
{
    const bool internal = ParamIds::IsInternal(id);
    std::vector<ParamDescriptor>& list = internal ? mInternalParamDescriptors : mVstParamDescriptors;
    // Ids are list positions: a descriptor filed under another id would make every lookup answer
    // the wrong parameter, so the load fails instead.
    if ((id & ~ParamIds::kInternalBit) != list.size())
        HALVORN_THROW(descriptor.mName + ": parameter id " + std::to_string(id & ~ParamIds::kInternalBit) +
                      " does not follow the " + (internal ? "internal" : "vst") + " list of " +
                      std::to_string(list.size()) + " parameters.");

    RegisterParamName(descriptor.mName, id);
    const bool grows = list.size() == list.capacity();
    list.push_back(std::move(descriptor));
    if (grows && list.size() > 1)
    {
        // The reader reserves the final sizes before adding; a count that came out short would leave
        // the category lists pointing into freed storage, so they follow the move.
        HLOG_WARNING("parameters", "descriptor list grew past its reserved size", HLOG_VAR(id));
        RepointReferences();
    }
    FileDescriptor(list.back(), id);
}

void ParameterDescriptors::FileDescriptor(const ParamDescriptor& d, uint32_t id)
{
    if ((d.mMappingFlags & MappingFlags::kAnyRole) != 0)
        mMappingParams.push_back({ id, &d });
    if ((d.mFlags & ParamFlags::kSavedInPrefFile) != 0)
        mPrefFileParams.push_back({ id, &d });
    if ((d.mFlags & ParamFlags::kSavedInPreset) == 0)
    {
        if ((d.mFlags & ParamFlags::kSavedInState) != 0)
            mStateOnlyParamIds.push_back(id);
        else if ((d.mFlags & ParamFlags::kResetOnLoad) == 0)
            mUnsavedParamIds.push_back(id);
    }
    if ((d.mFlags & ParamFlags::kOptimizeLoad) != 0)
        mOptimizeLoadParamIds.push_back(id);
    if (!d.mVersionedDefinitions.empty())
        mVersionedParams.push_back({ id, &d });
    if (d.IsTransmitted())
    {
        if (d.mEngineListener)
            mEngineListenerParams.push_back({ id, &d });
        EngineParamLists& group = !ParamIds::IsInternal(id)   ? mVstEngineParams
                                  : d.mDefaultValue.IsFloat() ? mInternalFloatEngineParams
                                                              : mInternalDataEngineParams;
        const uint32_t index = id & ~ParamIds::kInternalBit;
        if ((d.mFlags & ParamFlags::kAudioSamplePath) != 0)
        {
            group.mState.push_back({ index, &d });
            group.mPreset.push_back({ index, &d });
        }
        else if ((d.mFlags & ParamFlags::kIgnoreOnLoad) == 0)
        {
            if ((d.mFlags & ParamFlags::kSavedInState) != 0)
                group.mState.push_back({ index, &d });
            if ((d.mFlags & ParamFlags::kSavedInPreset) != 0)
                group.mPreset.push_back({ index, &d });
        }
    }
    if (d.mIsStream)
        mStreamParamIds.insert(id);
}

void ParameterDescriptors::RepointReferences()
{
    auto byId = [this](uint32_t id) -> const ParamDescriptor*
    {
        const std::vector<ParamDescriptor>& list =
            ParamIds::IsInternal(id) ? mInternalParamDescriptors : mVstParamDescriptors;
        return &list[id & ~ParamIds::kInternalBit];
    };
    for (auto* refs : { &mMappingParams, &mPrefFileParams, &mVersionedParams, &mEngineListenerParams })
        for (DescriptorRef& ref : *refs)
            ref.mDescriptor = byId(ref.mId);
    auto repoint = [](EngineParamLists& group, const std::vector<ParamDescriptor>& list)
    {
        for (auto* refs : { &group.mState, &group.mPreset })
            for (EngineParamRef& ref : *refs)
                ref.mDescriptor = &list[ref.mIndex];
    };
    repoint(mVstEngineParams, mVstParamDescriptors);
    repoint(mInternalFloatEngineParams, mInternalParamDescriptors);
    repoint(mInternalDataEngineParams, mInternalParamDescriptors);
}

const ParamDescriptor& ParameterDescriptors::GetDescriptor(uint32_t inId) const
{
    if (!ParamIds::IsInternal(inId))
    {
        if (inId < mVstParamDescriptors.size())
            return mVstParamDescriptors[inId];
        HLOG_ERROR("internal", "out of range vst param id ", HLOG_VAR(inId), HLOG_VAR(mVstParamDescriptors.size()));
        return mDefaultDescriptor;
    }
    const uint32_t param_idx = inId & ~ParamIds::kInternalBit;
    if (param_idx < mInternalParamDescriptors.size())
        return mInternalParamDescriptors[param_idx];
    HLOG_ERROR("internal", "out of range internal param idx ", HLOG_VAR(param_idx),
               HLOG_VAR(mInternalParamDescriptors.size()));
    return mDefaultDescriptor;
}

const ParamDescriptor& ParameterDescriptors::GetDescriptorForHalvornMandatoryParameter(uint32_t id) const
{
    const std::vector<ParamDescriptor>& list =
        ParamIds::IsInternal(id) ? mInternalParamDescriptors : mVstParamDescriptors;
    const uint32_t index = id & ~ParamIds::kInternalBit;
    if (index >= list.size())
        throw CException("GetDescriptorForHalvornMandatoryParameter", __FILE__, __LINE__);
    return list[index];
}

ParamDescriptor* ParameterDescriptors::FindMutableDescriptor(uint32_t id)
{
    std::vector<ParamDescriptor>& list = ParamIds::IsInternal(id) ? mInternalParamDescriptors : mVstParamDescriptors;
    const uint32_t index = id & ~ParamIds::kInternalBit;
    return index < list.size() ? &list[index] : nullptr;
}

std::optional<uint32_t> ParameterDescriptors::GetParamIdFromName(const std::string& name) const
{
    const auto found = mParamIdsByName.find(name);
    if (found == mParamIdsByName.end())
        return std::nullopt;
    return found->second;
}

uint32_t ParameterDescriptors::GetFirstMIDICCHelperVstIndex() const
{
    HCHECK("internal", mFirstMIDIHelper != static_cast<uint32_t>(~0), "First midi helper index is not initialized ");
    return mFirstMIDIHelper;
}

bool ParameterDescriptors::IsReservedParam(uint32_t id) const
{
    if (ParamIds::IsInternal(id))
    {
        const size_t count = mInternalParamDescriptors.size();
        return count >= kReservedInternalCount && (id & ~ParamIds::kInternalBit) >= count - kReservedInternalCount;
    }
    const size_t base = mFirstMIDIHelper != 0xFFFFFFFFu ? mFirstMIDIHelper : mVstParamDescriptors.size();
    return base >= kReservedVstCount && id >= base - kReservedVstCount;
}

void ParameterDescriptors::MarkMidiControllerParam(uint32_t id)
{
    if (ParamIds::IsInternal(id) || id >= mVstParamDescriptors.size())
        return;
    ParamDescriptor& d = mVstParamDescriptors[id];
    d.mVstFlags = 0;
    d.mFlags &= ~ParamFlags::kMidiAssignable;
    d.mIsMidiControllerParam = true;
}

void ParameterDescriptors::RegisterMidiChannelParams(const std::string& baseName, int32_t controller)
{
    const std::optional<uint32_t> baseId = GetParamIdFromName(baseName);
    if (!baseId)
        return;
    std::vector<OptionalId>& entries = mMidiControllerChannelParams[controller];
    entries.reserve(kMidiChannelCount + 1);
    entries.emplace_back(*baseId);
    MarkMidiControllerParam(*baseId);
    for (int channel = 1; channel <= kMidiChannelCount; ++channel)
    {
        const std::string name = "Channel" + std::to_string(channel) + "_" + baseName;
        const std::optional<uint32_t> id = GetParamIdFromName(name);
        if (!id)
        {
            if (channel > 1)
                HLOG_ERROR("parameters", "A MIDI channel VST3 param is missing: " + name);
            break;
        }
        entries.emplace_back(*id);
        MarkMidiControllerParam(*id);
    }
}

void ParameterDescriptors::RegisterMidiControllerParam(const std::string& name, int32_t channel, int32_t controller)
{
    if (const std::optional<uint32_t> id = GetParamIdFromName(name))
        mMidiControllerParams[{ channel, controller }] = *id;
}

ParameterDescriptors::OptionalId ParameterDescriptors::GetMidiChannelParamId(int32_t controller, uint16_t channel) const
{
    const auto found = mMidiControllerChannelParams.find(controller);
    if (found == mMidiControllerChannelParams.end() || found->second.empty())
        return std::nullopt;
    const std::vector<OptionalId>& entries = found->second;
    if (channel == kAnyMidiChannel)
        return entries[0];
    const size_t entry = static_cast<size_t>(channel) + 1;
    return entries.size() > entry ? entries[entry] : entries[0];
}

bool ParameterDescriptors::CheckBindingId(uint32_t inParamId) const
{
    if (!ParamIds::IsInternal(inParamId))
    {
        if (inParamId < mVstParamDescriptors.size())
            return true;
        HLOG_ERROR("parameters", "out of range vst param index ", HLOG_VAR(inParamId));
        return false;
    }
    const uint32_t param_index = inParamId & ~ParamIds::kInternalBit;
    if (param_index < mInternalParamDescriptors.size())
        return true;
    HLOG_ERROR("parameters", "out of range internal param index ", HLOG_VAR(param_index));
    return false;
}

bool ParameterDescriptors::SetDescriptorPlugInsBinding(uint32_t id, std::optional<uint32_t> preProcessor,
                                                       uint32_t processor)
{
    if (!CheckBindingId(id))
        return false;
    ParamDescriptor& d = *FindMutableDescriptor(id);
    d.mProcessorParamId = static_cast<int32_t>(processor);
    mParamIdByEngineParamId[processor] = id;
    if (preProcessor)
    {
        d.mPreProcessorParamId = *preProcessor;
        d.mHasPreProcessorParamId = true;
        mParamIdByEngineParamId[*preProcessor] = id;
    }
    return true;
}

std::optional<uint32_t> ParameterDescriptors::GetParamIdFromEngineParamIndex(uint32_t engineIndex) const
{
    const auto found = mParamIdByEngineParamId.find(engineIndex);
    if (found == mParamIdByEngineParamId.end())
        return std::nullopt;
    return found->second;
}

bool ParameterDescriptors::SetShouldBeSentToEngine(uint32_t id, bool send)
{
    if (!CheckBindingId(id))
        return false;
    FindMutableDescriptor(id)->mTransmission = send ? kTransmitToProcessor : kNotTransmitted;
    return true;
}

void ParameterDescriptors::AddCustomMapping(const std::string& name,
                                            std::unique_ptr<MappingTools::IPotardMappingCustom> mapping)
{
    if (mCustomMappings.find(name) != mCustomMappings.end())
        HALVORN_THROW("Custom mapping '" + name + "' already defined");
    mCustomMappings.emplace(name, std::move(mapping));
}

const MappingTools::IPotardMappingCustom* ParameterDescriptors::FindCustomMapping(const std::string& name) const
{
    const auto found = mCustomMappings.find(name);
    return found != mCustomMappings.end() ? found->second.get() : nullptr;
}

ItemList& ParameterDescriptors::CreateItemList()
{
    mItemLists.push_back(std::make_unique<ItemList>());
    return *mItemLists.back();
}

} // namespace Halvorn::WrapperLib
