// Parameter binding of the plug-ins manager: plug-in parameters to engine parameters by name, the
// value push into a freshly bound engine and its warm-up block.

#include "HalvornProcessor/PlugInsManager.h"

#include "HalvornProcessor/PrePlugInHandler.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptors.h"

#include "Log.h"

#include <algorithm>
#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kParameters = "parameters";

/** A float value on its way to the engine (already in the engine's scale). */
struct FloatPush
{
    const ParamDescriptor* mDescriptor;
    float mValue;
};

/** A data value on its way to the engine. */
struct DataPush
{
    int32_t mEngineId;
    ParamValue mValue;
};

/** Whether a descriptor's value can reach this slot's engine: bound, transmitted and of its processor. */
bool ReachesEngine(const ParamDescriptor& d, const ProcessorSlot& slot)
{
    return d.IsTransmitted() && d.mProcessorParamId >= 0 && static_cast<int32_t>(d.mProcessorId) == slot.processorId;
}
} // namespace

bool PlugInsManager::ReportMissingName(const ParamDescriptor& descriptor, uint32_t localId,
                                       ParameterDescriptors& descriptors, const std::string& engineName)
{
    CLog* log = CLog::GetInstance();
    if (descriptor.mTransmission != kTransmitToBoth ||
        (descriptor.mHasPreProcessorParamId && descriptor.mProcessorParamId != -1))
    {
        // Reserved parameters are added for every instrument; an engine need not know them all.
        if (descriptors.IsReservedParam(localId))
        {
            descriptors.SetShouldBeSentToEngine(localId, false);
            return true;
        }
        log->LogIfEnabled(kParameters, CLog::kError, "param `", descriptor.mName, "` not found in the engine `",
                          engineName, "`. Meaning VST not recognized");
        return false;
    }
    const std::string preId =
        descriptor.mHasPreProcessorParamId ? std::to_string(descriptor.mPreProcessorParamId) : std::string("nullop");
    log->LogIfEnabled(kParameters, CLog::kError, "param `", descriptor.mName,
                      "` with flag `SharedByPreAndProcessor` not found in the engine `", engineName,
                      "`. PreProcessorParamId is: `", preId, "`. ProcessorParamId is: `", descriptor.mProcessorParamId,
                      "`");
    return false;
}

bool PlugInsManager::InitBindingParamId(ProcessorSlot& slot, uint32_t paramId, uint32_t slotIndex, uint32_t localId,
                                        const ParamDescriptor& descriptor, ParameterDescriptors& descriptors,
                                        int32_t valueSource)
{
    CLog* log = CLog::GetInstance();
    if (slotIndex >= mPrimary.size())
    {
        log->LogIfEnabled(kParameters, CLog::kError, "InitBindingParamId: slot id out of range: ", slotIndex);
        return false;
    }
    if (!slot.HasInstance() || static_cast<int32_t>(descriptor.mProcessorId) != slot.processorId ||
        descriptor.mTransmission == kNotTransmitted)
        return true;
    const std::string& engineName = descriptor.mProcessorParamName;
    if (engineName.empty())
    {
        log->LogIfEnabled(kParameters, CLog::kError, "the parameter ", descriptor.mName,
                          " did not provide processor_paramname informations and can't be connected");
        return true;
    }
    if (engineName == "PresetLoading")
    {
        // Only the binding itself sets it, around the value push.
        descriptors.SetShouldBeSentToEngine(localId, false);
        return true;
    }

    PlugInHandler& handler = *slot.handler;
    const int32_t target = descriptor.mTransmission;
    uint32_t engineId = 0;
    std::optional<uint32_t> preId;
    if (target == kTransmitToPreProcessor)
    {
        if (!mPreProcessor)
        {
            log->LogIfEnabled("internal", CLog::kError, "could not set bindinginfo of the descriptor ");
            return false;
        }
        const auto found = mPreProcessor->GetNameMap().find(engineName);
        if (found == mPreProcessor->GetNameMap().end())
            return ReportMissingName(descriptor, localId, descriptors, mPreProcessor->GetName());
        engineId = found->second;
    }
    else
    {
        const auto found = handler.GetNameMap().find(engineName);
        if (found == handler.GetNameMap().end())
            return ReportMissingName(descriptor, localId, descriptors, handler.GetName());
        engineId = found->second;
        if (target == kTransmitToBoth && mPreProcessor)
        {
            const auto pre = mPreProcessor->GetNameMap().find(engineName);
            if (pre == mPreProcessor->GetNameMap().end())
                return ReportMissingName(descriptor, localId, descriptors, mPreProcessor->GetName());
            preId = pre->second;
            mPreProcessor->SetSharedParamLink(*preId, static_cast<int32_t>(engineId));
        }
    }
    if (!descriptors.SetDescriptorPlugInsBinding(localId, preId, engineId))
    {
        log->LogIfEnabled("internal", CLog::kError, "could not set bindinginfo of the descriptor ");
        return false;
    }
    const ParamDescriptor& bound = descriptors.GetDescriptor(localId);

    if (bound.mSendToPreprocessorDuringTransition)
        handler.AddSendDuringTransitionParam(bound.mHasPreProcessorParamId ? bound.mPreProcessorParamId : engineId);
    if (bound.mTriggerTransition)
    {
        handler.AddTransitionTriggerParam(engineId);
        if (bound.mHasPreProcessorParamId)
            handler.AddTransitionTriggerParam(bound.mPreProcessorParamId);
    }

    if ((bound.mFlags & ParamFlags::kIgnoreOnLoad) != 0)
        return true;
    if (bound.mDefaultValue.IsFloat())
    {
        const std::optional<float> value = mOwner != nullptr ? mOwner->GetCurrentFloatValue(paramId, valueSource)
                                                             : std::optional<float>(bound.mDefaultValue.GetFloat());
        if (!value)
            return false;
        PlugInHandler& packetMaker = target == kTransmitToPreProcessor ? *mPreProcessor : handler;
        ParameterPacket packet;
        if (!packetMaker.CreateParameterPacket(bound, &packet, *value) ||
            !handler.SetParameterValue(bound, packet.value))
        {
            log->LogIfEnabled(kParameters, CLog::kWarning, "set parameter failed for param ", bound.mName, " param id ",
                              paramId);
            return false;
        }
        return true;
    }

    const uint8_t* bytes = bound.mDefaultValue.GetData();
    uint32_t size = static_cast<uint32_t>(bound.mDefaultValue.GetSize());
    if (mOwner != nullptr)
    {
        const std::optional<IParametersModifier::DataView> data = mOwner->GetCurrentData(paramId);
        if (!data)
            return false;
        bytes = data->mData;
        size = data->mSize;
    }
    if (target == kTransmitToPreProcessor)
        return true;
    int32_t sent = static_cast<int32_t>(size);
    bool accepted = handler.SetParameterData(engineId, bytes, &sent);
    if (accepted && target == kTransmitToBoth && bound.mHasPreProcessorParamId)
    {
        sent = static_cast<int32_t>(size);
        accepted = handler.SetParameterData(bound.mPreProcessorParamId, bytes, &sent);
    }
    if (!accepted)
    {
        log->LogIfEnabled(kParameters, CLog::kWarning, "set parameter data failed for param ", bound.mName,
                          " param id ", paramId);
        return false;
    }
    return true;
}

bool PlugInsManager::BindSlotParameters(ProcessorSlot& slot, const SlotContext& context)
{
    if (!slot.needsBinding)
        return true;
    slot.needsBinding = false;
    ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(context.instrumentId);
    if (descriptors == nullptr)
    {
        CLog::GetInstance()->LogIfEnabled(kParameters, CLog::kError, "no parameter descriptors for instrument ",
                                          context.instrumentId);
        return false;
    }
    const uint32_t s = context.slotIndex;
    bool result = true;
    const std::vector<ParamDescriptor>& internals = descriptors->GetInternalParamDescriptors();
    for (uint32_t i = 0; i < internals.size(); ++i)
    {
        const uint32_t localId = ParamIds::MakeLocalId(i, true);
        const bool bound = InitBindingParamId(slot, ParamIds::MakeGlobalId(s, localId), s, localId, internals[i],
                                              *descriptors, IParametersModifier::kValueSourceCurrent);
        result = result && bound;
    }
    const std::vector<ParamDescriptor>& vsts = descriptors->GetVstParamDescriptors();
    for (uint32_t i = 0; i < vsts.size(); ++i)
    {
        const uint32_t localId = ParamIds::MakeLocalId(i, false);
        const bool bound = InitBindingParamId(slot, ParamIds::MakeGlobalId(s, localId), s, localId, vsts[i],
                                              *descriptors, IParametersModifier::kValueSourceCurrent);
        result = result && bound;
    }
    return result;
}

bool PlugInsManager::BindVst3AndEngineParameters(ProcessorSlot& slot, bool listChoice, const SlotContext& context,
                                                 const BindCallback& callback)
{
    if (!slot.HasInstance())
        return true;
    CLog* log = CLog::GetInstance();
    ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(context.instrumentId);
    if (descriptors == nullptr)
    {
        log->LogIfEnabled(kParameters, CLog::kError, "no parameter descriptors for instrument ", context.instrumentId);
        log->LogIfEnabled(kParameters, CLog::kError,
                          "[XML] Binding between vst3 and engine parameters FAILED for slot ", context.slotIndex);
        return false;
    }
    PlugInHandler& handler = *slot.handler;

    // The slot's "PresetLoading" brackets everything the engine receives while it is being bound.
    std::optional<ParamDescriptor> presetLoading;
    if (mOwner != nullptr && context.slotIndex <= IParametersModifier::kMaxReservedSlot)
    {
        const int32_t table = mOwner->GetReservedTableMode() == 1 ? 1 : 0;
        const int32_t id =
            mOwner->GetReservedParamIds(table, context.slotIndex)[IParametersModifier::kPresetLoadingEntry];
        if (id != -1)
        {
            const uint32_t globalId = static_cast<uint32_t>(id);
            const uint32_t idSlot = ParamIds::GetSlot(globalId);
            const ParamDescriptor* d = &descriptors->GetDefaultDescriptor();
            if (idSlot >= mPrimary.size())
                log->LogIfEnabled("internal", CLog::kError, "out of range param id ", id,
                                  ". Deduced slot id :", idSlot);
            else
                d = &descriptors->GetDescriptor(ParamIds::GetLocalId(globalId));
            if (!d->mProcessorParamName.empty())
            {
                const auto main = handler.GetNameMap().find(d->mProcessorParamName);
                const std::optional<uint32_t> pre = handler.FindPreProcessorParamId(d->mProcessorParamName);
                ParamDescriptor copy = *d;
                int32_t target = d->mTransmission;
                if (target == kNotTransmitted) // marked so by an earlier binding: only this bracket sends it
                    target =
                        main != handler.GetNameMap().end() || !pre ? kTransmitToProcessor : kTransmitToPreProcessor;
                copy.mTransmission = target;
                bool known = false;
                if (target == kTransmitToPreProcessor)
                {
                    if (pre)
                    {
                        copy.mProcessorParamId = static_cast<int32_t>(*pre);
                        copy.mPreProcessorParamId = *pre;
                        copy.mHasPreProcessorParamId = true;
                        known = true;
                    }
                }
                else if (main != handler.GetNameMap().end())
                {
                    copy.mProcessorParamId = static_cast<int32_t>(main->second);
                    if (target == kTransmitToBoth && pre)
                    {
                        copy.mPreProcessorParamId = *pre;
                        copy.mHasPreProcessorParamId = true;
                    }
                    known = true;
                }
                if (known)
                {
                    handler.SetParameterValue(copy, 1.0f);
                    presetLoading = std::move(copy);
                }
            }
        }
    }

    // All sounds off, as a press and release, so that nothing of the previous state keeps sounding.
    bool soundsOffResult = true;
    if (const std::optional<uint32_t> localId = descriptors->GetParamIdFromName("VST3_CtrlAllSoundsOff"))
    {
        const ParamDescriptor& d = descriptors->GetDescriptor(*localId);
        const auto found = handler.GetNameMap().find(d.mProcessorParamName);
        if (!d.mProcessorParamName.empty() && found != handler.GetNameMap().end())
        {
            if (d.mProcessorParamId < 0 || !d.mHasPreProcessorParamId)
                soundsOffResult = descriptors->SetDescriptorPlugInsBinding(*localId, std::nullopt, found->second);
            const ParamDescriptor& bound = descriptors->GetDescriptor(*localId);
            handler.SetParameterValue(bound, 1.0f);
            handler.SetParameterValue(bound, 0.0f);
        }
    }

    const bool bindResult = BindSlotParameters(slot, context);

    if (slot.processorId != mReadBack.GetBuiltProcessorId(context.slotIndex))
        RebuildReadBack(slot, context, *descriptors);

    if (callback)
        callback(false);
    PushValues(slot, listChoice, context, *descriptors);
    if (callback)
        callback(true);

    if (presetLoading)
        handler.SetParameterValue(*presetLoading, 0.0f);
    handler.ClearBuffers();

    const bool result = soundsOffResult && bindResult;
    if (result)
        log->LogIfEnabled(kParameters, CLog::kNotice, "[XML] Binding between vst3 and engine parameters OK");
    else
        log->LogIfEnabled(kParameters, CLog::kError,
                          "[XML] Binding between vst3 and engine parameters FAILED for slot ", context.slotIndex);

    if (handler.IsInitialized())
        WarmUp(handler);
    return result;
}

void PlugInsManager::RebuildReadBack(ProcessorSlot& slot, const SlotContext& context,
                                     const ParameterDescriptors& descriptors)
{
    const ReadBackItem item =
        EngineReadBack::BuildItem(descriptors, context.slotIndex, *slot.handler, mOwner, slot.processorId);
    mReadBack.Install(context.slotIndex, item);
}

void PlugInsManager::PushValues(ProcessorSlot& slot, bool listChoice, const SlotContext& context,
                                ParameterDescriptors& descriptors)
{
    PlugInHandler& handler = *slot.handler;
    const uint32_t s = context.slotIndex;
    std::vector<FloatPush> floats;
    std::vector<DataPush> datas;

    auto currentValue = [this, s](uint32_t localId, const ParamDescriptor& d)
    {
        std::optional<ParamValue> value;
        if (mOwner != nullptr)
            value = mOwner->GetCurrentValue(ParamIds::MakeGlobalId(s, localId));
        return value ? std::move(*value) : d.mDefaultValue;
    };
    auto addFloat = [&](uint32_t localId, const ParamDescriptor& d)
    {
        // GetFloat logs a data value and answers 0.
        float value = currentValue(localId, d).GetFloat();
        handler.ScaleValueToIProcessor(d, &value);
        floats.push_back({ &d, value });
    };
    auto addFloats = [&](const EngineParamLists& lists, bool internal)
    {
        for (const EngineParamRef& ref : listChoice ? lists.mPreset : lists.mState)
        {
            const ParamDescriptor& d = *ref.mDescriptor;
            if (!ReachesEngine(d, slot))
                continue;
            const uint32_t localId = ParamIds::MakeLocalId(ref.mIndex, internal);
            // Parameters flagged to load only when changed are skipped unless they changed, or
            // unless a preset transition needs the whole state in the new engine.
            const bool onlyWhenChanged = (d.mFlags & ParamFlags::kOptimizeLoad) != 0;
            if (onlyWhenChanged && mPresetTransitionKind == 0 &&
                !(mOwner != nullptr && mOwner->HasPendingChange(ParamIds::MakeGlobalId(s, localId))))
                continue;
            addFloat(localId, d);
        }
    };

    addFloats(descriptors.GetInternalFloatEngineParams(), true);
    const EngineParamLists& dataLists = descriptors.GetInternalDataEngineParams();
    for (const EngineParamRef& ref : listChoice ? dataLists.mPreset : dataLists.mState)
    {
        const ParamDescriptor& d = *ref.mDescriptor;
        if (ReachesEngine(d, slot))
            datas.push_back({ d.mProcessorParamId, currentValue(ParamIds::MakeLocalId(ref.mIndex, true), d) });
    }
    addFloats(descriptors.GetVstEngineParams(), false);
    if (mOwner != nullptr)
    {
        for (const uint32_t id : mOwner->GetParamsToPushOnBind(s))
        {
            const uint32_t localId = ParamIds::GetLocalId(id);
            const ParamDescriptor& d = descriptors.GetDescriptor(localId);
            if (!ReachesEngine(d, slot))
                continue;
            if (d.mDefaultValue.IsFloat())
                addFloat(localId, d);
            else
                datas.push_back({ d.mProcessorParamId, currentValue(localId, d) });
        }
    }

    for (DataPush& item : datas)
    {
        int32_t size = static_cast<int32_t>(item.mValue.GetSize());
        handler.SetParameterData(static_cast<uint32_t>(item.mEngineId), item.mValue.GetData(), &size);
    }
    for (const FloatPush& item : floats)
        handler.SetParameterValue(*item.mDescriptor, item.mValue);
}

void PlugInsManager::WarmUp(PlugInHandler& handler)
{
    Halvorn::Processor::IProcessor* engine = handler.GetProcessor();
    if (engine == nullptr)
        return;
    const Halvorn::Processor::Info_V6& info = handler.GetInfo();
    const size_t frames = static_cast<size_t>(std::max(info.mBlockSize, 0));
    auto size = [frames](std::vector<std::vector<float>>& buffers, std::vector<float*>& pointers, int32_t count)
    {
        buffers.assign(static_cast<size_t>(std::max(count, 0)), std::vector<float>(frames, 0.0f));
        pointers.clear();
        for (std::vector<float>& buffer : buffers)
            pointers.push_back(buffer.data());
    };
    size(mWarmUpInputs, mWarmUpInputPointers, info.mNumInputs);
    size(mWarmUpOutputs, mWarmUpOutputPointers, info.mNumOutputs);
    size(mWarmUpFeedback, mWarmUpFeedbackPointers, info.mNumFeedbackOutputs);

    Halvorn::Processor::ProcessData data;
    Halvorn::Processor::Transport transport;
    transport.offline = 1;
    transport.sampleRate = mSetup.sampleRate;
    transport.tempo = 120.0f;
    transport.playing = 0;
    data.legacyTransport = transport;
    data.transport = transport;
    data.inputs = mWarmUpInputPointers.empty() ? nullptr : mWarmUpInputPointers.data();
    data.numInputs = static_cast<int32_t>(mWarmUpInputPointers.size());
    data.outputs = mWarmUpOutputPointers.empty() ? nullptr : mWarmUpOutputPointers.data();
    data.numOutputs = static_cast<uint32_t>(mWarmUpOutputPointers.size());
    data.feedback = mWarmUpFeedbackPointers.empty() ? nullptr : mWarmUpFeedbackPointers.data();
    data.numFeedback = static_cast<uint32_t>(mWarmUpFeedbackPointers.size());
    data.numFrames = static_cast<uint32_t>(frames);
    engine->ProcessV1(&data);
}

} // namespace Halvorn::WrapperLib
