// The one path of every parameter value change: the entry operations with their hop to the message
// thread, the application with its checks, the undo record, the preset-modified mark, the listeners,
// and the delivery to the host or the processor. The origin of a change decides which of these
// reactions happen:
//
//   origin                      listeners  undo              preset modified          host/processor
//   0  host automation          yes        no                yes, also equal values   no performEdit
//   1  quiet editor code        no         no                no                       no
//   2  controller, actions      yes        no                yes                      yes
//   3  engine output            yes        unless ignored    only if descriptor says  no
//   4  preset lock              no         no                no                       no
//   5  learned MIDI controller  yes        yes               yes                      Fruity Loops only
//   6  MIDI takeover position   notified, value not stored, nothing else; answers false
//   8  preset-loading marker    yes        no                no                       no
//   9  mapping updates          yes        yes               yes                      yes
//   10 one-call edit gesture    yes        yes               yes                      begin, perform, end
//   11+, -1 editor controls     yes        unless ignored    yes                      yes
//
// Origins are compared as unsigned numbers, so -1 behaves like the editor registration numbers.

#include "BaseController.h"

#include "Log.h"
#include "LogMacros.h"
#include "MessageThread.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "ControllerPreferenceTarget.h"
#include "PreferenceParamValues.h"
#include "PluginHostType.h"
#include "Params/UndoSystem.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/ProcessDataManager.h"

#include <exception>

namespace Halvorn::WrapperLib
{

using namespace Steinberg;

namespace
{
bool IsQuietOrigin(int origin)
{
    return origin == BaseController::kOriginUiQuiet || origin == BaseController::kOriginPresetLock ||
           origin == BaseController::kOriginPresetLoad;
}

bool HasAny(const ParamDescriptor& descriptor, uint64_t bits)
{
    return (descriptor.mFlags & bits) != 0;
}
} // namespace

bool BaseController::MustPostToMessageThread() const
{
    return MessageThread::HasMessageManager() && !MessageThread::IsMessageThread();
}

void BaseController::CallHost(std::function<void()> call)
{
    MessageThread::CallHost(WhileAlive([call = std::move(call)](BaseController&) { call(); }));
}

bool BaseController::SetParamValue(uint32_t id, const ParamValue& value, int origin)
{
    if (MustPostToMessageThread())
    {
        PostParamChange(false, id, value, origin);
        return true;
    }
    return SetParamValueNow(id, value, origin, false);
}

bool BaseController::ForceParamValue(uint32_t id, const ParamValue& value, int origin)
{
    if (MustPostToMessageThread())
    {
        PostParamChange(true, id, value, origin);
        return true;
    }
    return SetParamValueNow(id, value, origin, true);
}

bool BaseController::SetParamValueNow(uint32_t id, ParamValue value, int origin, bool force)
{
    const uint32_t outSlotId = ParamIds::GetSlot(id);
    const uint32_t mSlotNb = kSlotCount;
    if (outSlotId >= mSlotNb)
    {
        HLOG_ERROR("internal", "out of range slot id ", HLOG_VAR(outSlotId), HLOG_VAR(mSlotNb));
        return false;
    }
    BaseParameter* parameter = GetParamById(id, GetSlotData(outSlotId));
    if (!force)
    {
        if (parameter == nullptr || parameter->GetValue().IsFloat() != value.IsFloat())
            return false;
        if (parameter->GetValue() == value)
            return true;
    }
    return ApplyParamValue(origin, id, std::move(value), parameter, outSlotId);
}

bool BaseController::ApplyParamValue(int origin, uint32_t id, ParamValue value, BaseParameter* parameter,
                                     uint32_t slot)
{
    if (parameter == nullptr)
        return false;
    CLog* log = CLog::GetInstance();
    const ParamDescriptor& descriptor = GetParamDescriptor(id);
    const std::string& name = parameter->GetName();
    // A stream parameter holds the address of an engine buffer that the editor reads from: only
    // the binding may write it, never a host, an editor, a preset, a state or the engine read-back.
    if (descriptor.mIsStream && mBindingStreams == 0)
    {
        HLOG_ERROR("parameters", "Value refused: a stream parameter is only set by the engine stream binding",
                   HLOG_VAR(name), HLOG_VAR(id), HLOG_VAR(origin));
        return false;
    }
    const uint32_t unsignedOrigin = static_cast<uint32_t>(origin);
    if (origin == kOriginEditGesture)
        CallHost([this, id] { beginEdit(id); });
    // Before the change: the undo record reads the old value.
    if (!IsQuietOrigin(origin))
        RecordParameterUndo(origin, id, value, false);

    const bool sameKind = descriptor.mDefaultValue.IsFloat() == value.IsFloat();
    if (!descriptor.HasFlags(ParamFlags::kVariableSize) && value.GetSize() > descriptor.mDefaultValue.GetSize())
    {
        HLOG_ERROR("parameters",
                   "parameter value size set (" + std::to_string(value.GetSize()) +
                       ") is bigger than the param data descriptor size (" +
                       std::to_string(descriptor.mDefaultValue.GetSize()) + ")",
                   HLOG_VAR(name));
        if (sameKind)
            return false;
    }
    if (!sameKind)
    {
        HLOG_ERROR("parameters", "Invalid parameter type", HLOG_VAR(name));
        return false;
    }

    if (mHostFamily == kHostFamilyProTools && origin == kOriginProcessor &&
        (descriptor.mVstFlags & VstFlags::kIsProgramChange) != 0)
    {
        HandleProgramChangeValue(id, value);
        return true;
    }

    if (origin == kOriginHost && !ParamIds::IsInternal(id) && mParamIdAutomation == -1)
    {
        log->LogIfEnabled("parameters", CLog::kInfo, "Set mParamIdAutomation to ", id);
        mParamIdAutomation = static_cast<int32_t>(id);
    }
    // The automated id is given back however the operation ends, exceptions included.
    struct AutomationReset
    {
        BaseController& mController;
        int mOrigin;
        uint32_t mId;
        ~AutomationReset()
        {
            if (mOrigin == kOriginHost && mController.mParamIdAutomation == static_cast<int32_t>(mId))
            {
                CLog::GetInstance()->LogIfEnabled("parameters", CLog::kInfo, "Reset mParamIdAutomation to -1");
                mController.mParamIdAutomation = -1;
            }
        }
    } automationReset { *this, origin, id };

    if (HasPresetManager() && !IsQuietOrigin(origin) &&
        (origin != kOriginProcessor || descriptor.mUpdatePresetChangeFromEngine) &&
        !descriptor.HasFlags(ParamFlags::kNotSetModified) &&
        HasAny(descriptor, ParamFlags::kSavedInState | ParamFlags::kSavedInPreset | ParamFlags::kSavedInPrefFile) &&
        !IsPresetLoadInProgress() && !mStartupFlag &&
        std::none_of(mSlotRecords.begin(), mSlotRecords.end(),
                     [](const ControllerSlotRecord& record) { return record.mEditorBuilding; }) &&
        (value != parameter->GetValue() || origin == kOriginHost))
        OnPresetModified(id, slot);

    if (origin == kOriginMidiTakeover)
        parameter->NotifyListeners(value, origin);
    else
        parameter->SetValue(std::move(value), origin,
                            origin == kOriginUiQuiet || origin == kOriginPresetLock ? BaseParameter::kNeverNotify
                                                                                      : BaseParameter::kAlwaysNotify);
    // Listeners may have changed it again: what follows uses what the parameter holds now.
    const ParamValue current = origin == kOriginMidiTakeover ? value : parameter->GetValue();

    // Part transfer and the mapping manager's notifications join with the mapping manager.

    if (unsignedOrigin >= static_cast<uint32_t>(kOriginMacro) &&
        mReservedIds[0].GetThird(ReservedParamIdTables::kMidiChannel, 0) == id)
        ReleaseNotesAfterMidiChannelChange();

    if (origin != kOriginMidiTakeover)
        DeliverToHostOrProcessor(origin, id, current, descriptor, slot);

    if (origin == kOriginEditGesture)
        CallHost([this, id] { endEdit(id); });
    return origin != kOriginMidiTakeover;
}

void BaseController::DeliverToHostOrProcessor(int origin, uint32_t id, const ParamValue& value,
                                              const ParamDescriptor& descriptor, uint32_t slot)
{
    CLog* log = CLog::GetInstance();
    const uint32_t unsignedOrigin = static_cast<uint32_t>(origin);
    bool counts = origin == kOriginInternal || origin == kOriginMapping || origin == kOriginEditGesture ||
                  unsignedOrigin >= static_cast<uint32_t>(kOriginMacro);
    if (mHostFamily == kHostFamilyFruityLoops)
    {
        const ReservedParamIdTables& ids = mReservedIds[0];
        counts = counts || origin == kOriginMidiController ||
                 (origin == kOriginHost && (descriptor.mVstFlags & VstFlags::kCanAutomate) == 0 &&
                  (ids.IsVst3ControllerParam(ReservedParamIdTables::kVst3PitchBend, id) ||
                   ids.IsVst3ControllerParam(ReservedParamIdTables::kVst3CtrlModWheel, id)));
    }
    counts = counts && mInitialised.load() && !mShuttingDown.load();
    if (descriptor.HasFlags(ParamFlags::kAudioSamplePath))
        counts = true;

    if ((counts || origin == kOriginProcessor) && mInitialised.load() &&
        descriptor.HasFlags(ParamFlags::kSavedInPrefFile))
        StorePreferenceValue(slot, id);
    if (!counts)
        return;

    const std::string name = descriptor.mName;
    if (slot == 0 && !ParamIds::IsInternal(id))
    {
        if (mHostFamily == kHostFamilyProTools && mParamIdAutomation != -1 &&
            mParamIdAutomation != static_cast<int32_t>(id))
        {
            log->LogIfEnabled("parameters", CLog::kInfo, "dont performEdit ", id, " (", name, ") during parameter ",
                              mParamIdAutomation, " automation. Send directly to the processor.");
            PushParamToProcessor(id, value);
            return;
        }
        if ((descriptor.mMappingFlags & MappingFlags::kIsMappingParam) != 0 && descriptor.mMappingIndex == -1 &&
            descriptor.mNbMapping == 1)
            return;
        const double normalized = value.IsFloat() ? value.GetFloat() : 0.0;
        CallHost(
            [this, id, name, normalized]
            {
                mLastAutomatedParamId = static_cast<int32_t>(id);
                CLog* hostLog = CLog::GetInstance();
                hostLog->LogIfEnabled("parameters", CLog::kInfo, "[performEdit] ", id, " ", name);
                const tresult result = performEdit(id, normalized);
                mLastAutomatedParamId = -1;
                if (result != kResultOk && !mStartupFlag)
                    hostLog->LogIfEnabled("message", CLog::kError, "could not send vst param perform edit : id ", id,
                                          " name ", name, " value ", normalized);
            });
        return;
    }
    // The mapping manager's claim on editor changes of slots 1 and 2 and the polyphony limiter's
    // value join with those parts.
    if (mPlugInsManager != nullptr &&
        !(slot < mPlugInsManager->GetSlotCount() && mPlugInsManager->GetPrimarySlot(slot).HasInstance()))
        return;
    PushParamToProcessor(id, value);
}

void BaseController::PushParamToProcessor(uint32_t id, const ParamValue& value)
{
    if (mProcessDataManager != nullptr)
        mProcessDataManager->PushParamDataToProcessorFromUIThread(id, value.GetData(), value.GetSize());
}

void BaseController::StorePreferenceValue(uint32_t slot, uint32_t id)
{
    ControllerPreferenceTarget target(*this);
    StorePreferenceParamValues(slot, id, target);
}

void BaseController::ReleaseNotesAfterMidiChannelChange()
{
    if (const auto allSoundsOff = GetParamIdFromName("VST3_CtrlAllSoundsOff"))
    {
        ForceParamValue(*allSoundsOff, ParamValue(1.0f), kOriginInternal);
        ForceParamValue(*allSoundsOff, ParamValue(0.0f), kOriginInternal);
    }
    const std::optional<uint32_t> keyboard = mReservedIds[0].GetFirst(ReservedParamIdTables::kKeyboardNote1, 0);
    if (!keyboard)
        return;
    for (uint32_t note = 0; note < 128; ++note)
    {
        const uint32_t id = *keyboard + note;
        const BaseParameter* parameter = FindParam(id);
        if (parameter != nullptr && parameter->GetValue() != 0.0f)
            ForceParamValue(id, ParamValue(0.0f), kOriginInternal);
    }
}

void BaseController::RecordParameterUndo(int origin, uint32_t id, const ParamValue& newValue, bool forced)
{
    if (mShuttingDown.load() || origin == kOriginMidiTakeover || !IsUndoActive())
        return;
    const ParamDescriptor& descriptor = GetParamDescriptor(id);
    if (descriptor.mName.empty())
        return;
    if (origin == kOriginHost && (descriptor.mMappingFlags & MappingFlags::kIsMappingParam) != 0)
    {
        if (const std::optional<uint32_t> target = FindMappingTarget(id))
            mUndoSkipOnce.insert(*target);
    }
    else if (mUndoSkipOnce.erase(id) != 0)
    {
        return;
    }
    const BaseParameter* parameter = FindParam(id);
    if (parameter == nullptr)
        return;
    const ParamValue oldValue = parameter->GetValue();

    if (descriptor.HasFlags(ParamFlags::kSavedInPreset))
    {
        if (newValue.IsFloat())
            mCurrentPresetParamValues[descriptor.mName] = newValue.GetFloat();
        else
            mCurrentPresetDataValues[descriptor.mName].assign(newValue.GetData(),
                                                              newValue.GetData() + newValue.GetSize());
    }

    if (!forced)
    {
        const uint32_t unsignedOrigin = static_cast<uint32_t>(origin);
        const bool byOrigin =
            (origin == kOriginProcessor && !descriptor.HasFlags(ParamFlags::kHistoryIgnoreFromProcessor)) ||
            origin == kOriginMidiController || origin == kOriginMapping || origin == kOriginEditGesture ||
            (unsignedOrigin >= static_cast<uint32_t>(kOriginMacro) &&
             !descriptor.HasFlags(ParamFlags::kHistoryIgnoreFromUI));
        const UndoSystem& undo = mUndoBridge->GetUndoSystem();
        const bool recordable = IsUndoActive() && !undo.IsApplying() && undo.IsEnabled() &&
                                !mApplyingState &&
                                HasAny(descriptor, ParamFlags::kSavedInPreset | ParamFlags::kAudioSamplePath);
        if (!byOrigin || !recordable)
            return;
    }
    if (oldValue == newValue)
        return;
    mUndoBridge->RecordParameterChange(*this, id, oldValue, newValue);
}

void BaseController::SetPresetLoading(uint32_t slot, int origin, const std::function<void()>& callback)
{
    if (slot >= kSlotCount)
        return;
    CLog* log = CLog::GetInstance();
    std::optional<uint32_t> marker;
    if (slot != 0 && !mApplyingState)
    {
        marker = mReservedIds[UsesShadowRecords() ? 1 : 0].GetFirst(ReservedParamIdTables::kPresetLoading, slot);
        if (marker)
        {
            log->LogIfEnabled("gui", CLog::kNotice, "[Controller] set param PresetLoading to 1");
            ForceParamValue(*marker, ParamValue(1.0f), kOriginPresetLoad);
        }
    }
    const ControllerSlotData data = GetSlotData(slot);
    ControllerSlotRecord& record = *data.mSlot;
    record.mLoadingMark = false;
    const ParameterDescriptors* set = record.mInstrumentIndex != 0
                                          ? InstrumentParamDescArray::FindInstrumentDescriptors(record.mInstrumentIndex)
                                          : nullptr;
    if (set != nullptr)
    {
        auto tell = [origin](BaseParameter* parameter) { parameter->NotifyListeners(parameter->GetValue(), origin); };
        auto changedOrNotOptimized = [](const ParamDescriptor& descriptor, const BaseParameter& parameter)
        { return !descriptor.HasFlags(ParamFlags::kOptimizeLoad) || parameter.IsNotificationPending(); };

        const auto& internals = set->GetInternalParamDescriptors();
        for (size_t i = 0; i < internals.size() && i < record.mInternalParameters.size(); ++i)
        {
            const ParamDescriptor& descriptor = internals[i];
            BaseParameter& parameter = record.mInternalParameters[i];
            if (descriptor.HasFlags(ParamFlags::kIgnoreOnLoad))
                continue;
            bool told = changedOrNotOptimized(descriptor, parameter);
            if (origin == kOriginPresetLock)
                told = told && (descriptor.HasFlags(ParamFlags::kSavedInPreset) ||
                                (mInitialised.load() && mApplyingState && descriptor.HasFlags(ParamFlags::kSavedInState)));
            if (told)
                tell(&parameter);
        }
        if (callback)
            callback();
        const auto& visibles = set->GetVstParamDescriptors();
        for (size_t i = 0; i < visibles.size(); ++i)
        {
            const ParamDescriptor& descriptor = visibles[i];
            BaseParameter* parameter = slot == 0 ? ContainerParam(data.mVstParameters, static_cast<uint32_t>(i))
                                       : i < record.mVstParameters.size() ? &record.mVstParameters[i]
                                                                          : nullptr;
            if (parameter == nullptr || descriptor.HasFlags(ParamFlags::kIgnoreOnLoad))
                continue;
            bool told = true;
            if (origin == kOriginPresetLock)
                told = descriptor.HasFlags(ParamFlags::kSavedInPreset) && changedOrNotOptimized(descriptor, *parameter);
            else if (origin == kOriginUiQuiet)
                told = changedOrNotOptimized(descriptor, *parameter);
            if (told)
                tell(parameter);
        }
    }
    if (marker && !mApplyingState)
    {
        log->LogIfEnabled("gui", CLog::kNotice, "[Controller] set param PresetLoading to 0");
        ForceParamValue(*marker, ParamValue(0.0f), kOriginPresetLoad);
    }
}

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID tag)
{
    // A value set from another thread reads back at once, before the message thread applied it.
    if (const std::optional<double> pending = mAutomationInbox.PendingValue(tag))
        return *pending;
    const VstParam* parameter = GetVstParamById(tag);
    if (parameter == nullptr)
        return 0.0;
    // Hosts read values from any thread while the message thread stores them: the shared copy.
    return parameter->GetHostValue();
}

tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID tag, Vst::ParamValue value)
{
    try
    {
        CLog* log = CLog::GetInstance();
        if (HasPresetManager() && IsPresetLoadInProgress())
        {
            log->LogIfEnabled("parameters", CLog::kInfo, "Preset is loading : do not process host event.");
            return kResultFalse;
        }
        log->LogIfEnabled("parameters", CLog::kInfo, "Controller::setParamNormalized(cc:", tag, ") ", value);
        // -1.0 marks unassigned controller-number parameters: accepted and ignored.
        if (value == -1.0)
            return kResultOk;
        if (!(value >= 0.0 && value <= 1.0))
            return kResultFalse;
        // Controller numbers, program changes and the reset of the controllers learned for the tag.
        if (const std::optional<tresult> midi = HandleMidiParamNormalized(tag, value))
            return *midi;

        const std::optional<double> pending = mAutomationInbox.PendingValue(tag);
        const VstParam* hostParameter = GetVstParamById(tag);
        // Read as getParamNormalized reads it: this may run on any of the host's threads.
        const float current = pending                    ? static_cast<float>(*pending)
                              : hostParameter != nullptr ? hostParameter->GetHostValue()
                                                         : GetParamValue(tag);
        if (current == static_cast<float>(value))
        {
            log->LogIfEnabled("parameters", CLog::kInfo, " setParamNormalized ", tag, "] IGNORED (equal value) ",
                              value);
            return kResultOk;
        }
        if (mEditedParamId == static_cast<int32_t>(tag))
        {
            log->LogIfEnabled("parameters", CLog::kInfo, " setParamNormalized ", tag,
                              "] IGNORED (param under edition) ", value);
            return kResultOk;
        }
        if (!MustPostToMessageThread())
        {
            Vst::Parameter* kitParameter = getParameterObject(tag);
            if (kitParameter == nullptr)
                return kResultFalse;
            // This change is newer than any still waiting for the drain.
            mAutomationInbox.Forget(tag);
            kitParameter->setNormalized(value);
            SetParamValueNow(tag, ParamValue(static_cast<float>(value)), kOriginHost, true);
            return kResultOk;
        }
        // Off the message thread the latest value per parameter waits for one drain per burst,
        // whatever the rate; until the drain applies it, the host reads it back from the inbox.
        if (hostParameter == nullptr)
            return kResultFalse;
        bool scheduleDrain = false;
        if (!mAutomationInbox.StoreValue(tag, value, scheduleDrain))
            return kResultFalse;
        if (scheduleDrain)
            ScheduleAutomationDrain();
        return kResultOk;
    }
    catch (const std::exception& e)
    {
        HLOG_ERROR("internal", std::string("assert fail ") + e.what());
    }
    catch (...)
    {
        HLOG_ERROR("internal", "assert fail");
    }
    return kResultFalse;
}

void BaseController::ScheduleAutomationDrain()
{
    if (!MessageThread::Post(WhileAlive([](BaseController& controller) { controller.DrainHostAutomation(); })))
        HLOG_ERROR("parameters", "Host changes could not be handed to the message thread");
}

void BaseController::DrainHostAutomation()
{
    // Each change is guarded on its own: one that fails must not hold back the others.
    const auto guarded = [](const char* what, uint32_t tag, auto&& body)
    {
        try
        {
            body();
        }
        catch (const std::exception& e)
        {
            HLOG_ERROR("parameters", std::string(what) + " failed", HLOG_VAR(tag), HLOG_VAR(e.what()));
        }
        catch (...)
        {
            HLOG_ERROR("parameters", std::string(what) + " failed", HLOG_VAR(tag));
        }
    };
    mAutomationInbox.Drain(
        [this, &guarded](uint32_t tag, double value)
        {
            if (mShuttingDown.load())
                return;
            guarded("Host change", tag,
                    [&]
                    {
                        SetParamValueNow(tag, ParamValue(static_cast<float>(value)), kOriginHost, true);
                        ResetControllersOfTag(tag);
                    });
        },
        [this, &guarded](const HostAutomationInbox::Event& event)
        {
            if (mShuttingDown.load())
                return;
            guarded("Host MIDI change", event.mTag,
                    [&]
                    {
                        if (event.mKind == HostAutomationInbox::Event::Kind::kControllerNumber)
                            HandleControllerNumber(event.mTag, event.mValue);
                        else
                            HandleProgramChange(event.mTag, 0, static_cast<float>(event.mValue));
                    });
        });
    if (const uint64_t dropped = mAutomationInbox.TakeDroppedEventCount(); dropped > 0)
        HLOG_ERROR("midi", "Host MIDI changes dropped: more arrived than the message thread could take",
                   HLOG_VAR(dropped));
}

} // namespace Halvorn::WrapperLib
