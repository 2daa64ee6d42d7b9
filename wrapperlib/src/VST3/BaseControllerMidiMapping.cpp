// The controller's answers to MIDI from the host: which parameter stands for a controller number,
// what a controller-number parameter's change does (RPN and NRPN, bank select, learned controllers
// with their range, relative mode and takeover), program changes, and the reset of the
// controller-number parameters learned for a parameter the host automates.
//
// Everything here touches the MIDI-learn state, the preset browser and parameter listeners, so it
// runs on the message thread; a host that calls from another thread has the work posted there.

#include "BaseController.h"

#include "Log.h"
#include "LogMacros.h"
#include "MessageThread.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamInterface.h"
#include "Params/VstParam.h"
#include "presetmanager/PresetManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace Halvorn::WrapperLib
{

using namespace Steinberg;

namespace
{
constexpr int32_t kControllersPerChannel = JuceHalvornLib::MidiAssignmentConfig::kNbControllersPerChannel;
constexpr int32_t kHelperCount = JuceHalvornLib::MidiAssignmentConfig::kNbAssignableControllers;
constexpr int32_t kMpeSlideKey = 74;
constexpr const char* kNoBrowserMessage = "The preset Browser Controller hasn't been created yet";

/** Positions of the second reserved list used here. */
constexpr uint32_t kBrowsePresetIndex = 5;
constexpr uint32_t kBrowseFilterIndex = 7;
/** Position of "MIDITakeOverMode" in the third reserved list. */
constexpr uint32_t kTakeOverModeIndex = 13;

/** The controller numbers of RPN and NRPN sequences. */
bool IsRpnController(int32_t number)
{
    return number == 6 || number == 38 || (number >= 98 && number <= 101);
}

/** A normalised value as a 7-bit index: value x 127, halves away from zero. */
int32_t ToIndex(double value)
{
    return static_cast<int32_t>(std::lround(value * 127.0));
}
} // namespace

std::optional<uint32_t> BaseController::GetFirstMidiHelperId() const
{
    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(GetInstrumentIdOfSlot(0));
    if (set == nullptr || set->GetFirstMIDIHelper() == ParamIds::kInvalidId)
        return std::nullopt;
    return set->GetFirstMIDIHelper();
}

std::optional<uint32_t> BaseController::ThirdReservedId(uint32_t index) const
{
    return mReservedIds[0].GetThird(index, 0);
}

int32_t BaseController::GetInputChannelFilter()
{
    const std::optional<uint32_t> id = ThirdReservedId(ReservedParamIdTables::kMidiChannel);
    if (!id)
        return 0;
    const BaseParameter* parameter = FindParam(*id);
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return 0;
    // "All", then the sixteen channels: the item index is the filter.
    const ItemList* items = GetParamDescriptor(*id).mItemList;
    const size_t count = items != nullptr ? items->Size() : 0;
    if (count < 2)
        return 0;
    const long item = std::lround(parameter->GetValue().GetFloat() * static_cast<float>(count - 1));
    return static_cast<int32_t>(std::clamp(item, 0L, 16L));
}

tresult PLUGIN_API BaseController::getMidiControllerAssignment(int32 busIndex, int16 channel, Vst::CtrlNumber number,
                                                               Vst::ParamID& tag)
{
    RefreshMidiAssignmentSnapshot();
    const int32_t filter = GetInputChannelFilter();
    if (channel < 0 || channel > 15)
        return kResultFalse;
    if (!mMpeSettings.mEnabled && filter != 0 && channel != filter - 1)
        return kResultFalse;

    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(GetInstrumentIdOfSlot(0));
    if (busIndex == 0 && set != nullptr)
    {
        if (mMpeSettings.mEnabled)
        {
            const int32_t members = mMpeSettings.mNoteChannelCount;
            if (mMpeSettings.mGlobalChannel == 15 && channel < 15 - members)
                return kResultFalse;
            if (mMpeSettings.mGlobalChannel == 0 && channel > members)
                return kResultFalse;
            if (number == 128 || number == 129 || number == mMpeSettings.mSlideController)
            {
                const int32_t key = channel == mMpeSettings.mGlobalChannel ? -1 : channel;
                const int32_t controller = number == mMpeSettings.mSlideController ? kMpeSlideKey : number;
                const auto& table = set->GetMidiControllerParams();
                const auto found = table.find({ key, controller });
                if (found != table.end())
                {
                    tag = found->second;
                    return kResultTrue;
                }
            }
        }
        if (const ParameterDescriptors::OptionalId controllerParam =
                set->GetMidiChannelParamId(number, static_cast<uint16_t>(channel)))
        {
            tag = *controllerParam;
            return kResultTrue;
        }
    }

    const std::optional<uint32_t> first = GetFirstMidiHelperId();
    if (number < 0 || number >= kControllersPerChannel || !first)
        return kResultFalse;
    tag = *first + static_cast<uint32_t>(channel * kControllersPerChannel + number);
    CLog::GetInstance()->LogIfEnabled("midi", CLog::kDebug, SourceFileBaseName(__FILE__), ":", __LINE__,
                                      " get midi assignment : cc ", number, ", chan ", channel, ", tag ", tag);
    return kResultTrue;
}

std::optional<tresult> BaseController::HandleMidiParamNormalized(uint32_t tag, double value)
{
    const std::optional<uint32_t> first = GetFirstMidiHelperId();
    const bool controllerNumber = first && tag >= *first && tag - *first < static_cast<uint32_t>(kHelperCount);
    const bool post = MustPostToMessageThread();
    // Off the message thread MIDI work waits in the host-change inbox, in order, and rides on its drain.
    auto queue = [this](HostAutomationInbox::Event::Kind kind, uint32_t eventTag, double eventValue)
    {
        bool scheduleDrain = false;
        const bool queued = mAutomationInbox.PushEvent({ kind, eventTag, eventValue }, scheduleDrain);
        if (scheduleDrain)
            ScheduleAutomationDrain();
        return queued ? kResultOk : kResultFalse;
    };

    if (controllerNumber)
    {
        if (!post)
            return HandleControllerNumber(tag, value);
        return queue(HostAutomationInbox::Event::Kind::kControllerNumber, tag, value);
    }

    if (!post)
    {
        if (HandleProgramChange(tag, GetInputChannelFilter(), static_cast<float>(value)))
            return kResultOk;
        ResetControllersOfTag(tag);
        return std::nullopt;
    }
    // Whether the tag is a program change that passes the filter is read here (the answer needs
    // it); the selection itself runs on the message thread. The reset of the controllers learned
    // for an automated tag runs when the drain applies its value.
    const std::optional<uint32_t> programChange0 = mReservedIds[0].GetSecond(ReservedParamIdTables::kVstProgramChange0, 0);
    const bool isProgramChange =
        programChange0 && (GetParamDescriptor(tag).mVstFlags & VstFlags::kIsProgramChange) != 0;
    if (isProgramChange)
    {
        const int32_t filter = GetInputChannelFilter();
        const int32_t channel = static_cast<int32_t>(tag) - static_cast<int32_t>(*programChange0);
        if (filter == 0 || filter == channel + 1)
            return queue(HostAutomationInbox::Event::Kind::kProgramChange, tag, value);
    }
    return std::nullopt;
}

tresult BaseController::HandleControllerNumber(uint32_t tag, double value)
{
    RefreshMidiAssignmentSnapshot();
    CLog* log = CLog::GetInstance();
    // 1. The browser shows that a controller is active.
    if (mPresetManager != nullptr)
    {
        if (!mPresetManager->HasPresetBrowserController())
            throw std::runtime_error(kNoBrowserMessage);
        mPresetManager->GetPresetBrowserController().OnControllerActivity();
    }
    // 2. The controller-number parameter keeps the value, nobody told.
    if (VstParam* helper = GetVstParamById(tag))
        helper->SetHostNormalizedValue(value);

    const uint32_t first = GetFirstMidiHelperId().value_or(tag);
    const int32_t channel = static_cast<int32_t>((tag - first) / kControllersPerChannel);
    const int32_t number = static_cast<int32_t>((tag - first) % kControllersPerChannel);

    if (IsRpnController(number))
    {
        log->LogIfEnabled("midi", CLog::kDebug, "setParamNormalized: midi cc ", number, " chan ", channel, " val ",
                          value);
        if (const std::optional<JuceHalvornLib::MidiRPNMessage> message =
                mMidiRpn.FeedControlChange(number, ToIndex(value), channel))
        {
            int32_t id = -1;
            ParamValue converted(0.0f);
            if (!HandleRpnMessage(id, converted, *message))
                return kResultFalse;
            ForceParamValue(static_cast<uint32_t>(id), converted, kOriginMidiRpn);
            return kResultOk;
        }
        // An incomplete sequence: the number acts as an ordinary (learnable) controller.
        return ApplyLearnedController(tag, number, channel, value);
    }
    log->LogIfEnabled("midi", CLog::kInfo, "setParamNormalized: midi cc ", number, " chan ", channel, " val ", value);
    if (number == 0 || number == 32)
        return HandleBankSelect(number, channel, value);
    return ApplyLearnedController(tag, number, channel, value);
}

tresult BaseController::HandleBankSelect(int32_t number, int32_t channel, double value)
{
    const bool playlist = number == 0;
    CLog::GetInstance()->LogIfEnabled(
        "midi", CLog::kNotice,
        playlist ? "Midi message catch to select a playlist " : "Midi message catch to select a song ", number,
        " chan ", channel, " val ", value);
    const int32_t filter = GetInputChannelFilter();
    if (filter != 0 && filter != channel + 1)
        return kResultOk;
    if (mPresetManager == nullptr)
        return kResultOk;
    mPresetManager->RecordUsageEvent("Preset", playlist ? "CC MSB" : "CC LSB");
    JuceHalvornLib::IPresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    if (playlist)
        browser.SelectPlaylistByIndex(ToIndex(value));
    else
        browser.SelectSongOfCurrentPlaylistByIndex(ToIndex(value));
    return kResultOk;
}

tresult BaseController::ApplyLearnedController(uint32_t tag, int32_t number, int32_t channel, double value)
{
    OnMidiCCReceived(number, channel);
    // While learning, a controller only teaches.
    if (IsMidiLearnOn())
        return kResultOk;

    const JuceHalvornLib::MidiCCAssignmentInfo assignment = ResolveCCAssignment(number, channel, true);
    if (!assignment.mFound || assignment.mParamId == -1)
    {
        if (!IsRpnController(number))
            CLog::GetInstance()->LogIfEnabled("midi", CLog::kInfo, " Param midi ", tag, " not assigned");
        return kResultOk;
    }
    const uint32_t id = static_cast<uint32_t>(assignment.mParamId);

    // The browsing encoders send movements around the centre: their parameter goes back there.
    const std::optional<uint32_t> browsePreset = mReservedIds[0].GetSecond(kBrowsePresetIndex, 0);
    const std::optional<uint32_t> browseFilter = mReservedIds[0].GetSecond(kBrowseFilterIndex, 0);
    if ((browsePreset && *browsePreset == id) || (browseFilter && *browseFilter == id))
    {
        if (VstParam* helper = GetVstParamById(tag))
            helper->SetHostNormalizedValue(0.5);
    }

    const float control = static_cast<float>(value);
    const float range = assignment.mMax - assignment.mMin;
    float target = assignment.mMin + control * range;
    if (assignment.mTakeover == JuceHalvornLib::kMidiTakeoverLegacyRelative)
    {
        float converted = target;
        ApplyTakeover(0, number, channel, assignment.mTakeover, converted, target);
        target = converted;
    }

    ParamInterface* parameter = GetParamInterface(id);
    if (!parameter->GetValue().IsFloat())
        return kResultFalse;
    const float current = parameter->GetValue().GetFloat();

    float toSet = target;
    bool applied = true;
    if (assignment.mRelative)
    {
        constexpr float kCentre = 64.0f / 127.0f;
        toSet = std::clamp(current + (control - kCentre) * range, assignment.mMin, assignment.mMax);
    }
    else if (assignment.mTakeover != JuceHalvornLib::kMidiTakeoverLegacyRelative)
    {
        toSet = current;
        applied = ApplyTakeover(0, number, channel, assignment.mTakeover, toSet, target);
        // The listeners see where the control is, even while it has not taken the parameter over.
        if (!(assignment.mTakeover == JuceHalvornLib::kMidiTakeoverNone && target == current))
            ForceParamValue(id, ParamValue(target), kOriginMidiTakeover);
    }
    if (applied && !(assignment.mOnlyIfChanged && toSet == current))
        ForceParamValue(id, ParamValue(toSet), kOriginMidiController);

    GetNeighbours().ShowMidiControlOnHardware(id, number, toSet,
                                              assignment.mTakeover == JuceHalvornLib::kMidiTakeoverKnob, applied);
    return kResultOk;
}

bool BaseController::HandleProgramChange(uint32_t id, int32_t channelFilter, float value)
{
    const std::optional<uint32_t> programChange0 = mReservedIds[0].GetSecond(ReservedParamIdTables::kVstProgramChange0, 0);
    if (!programChange0 || (GetParamDescriptor(id).mVstFlags & VstFlags::kIsProgramChange) == 0)
        return false;
    const int32_t channel = static_cast<int32_t>(id) - static_cast<int32_t>(*programChange0);
    CLog::GetInstance()->LogIfEnabled("midi", CLog::kNotice,
                                      "Program Change message catch to select a preset chan ", channel, " val ", value);
    if (channelFilter != 0 && channelFilter != channel + 1)
        return false;
    if (mPresetManager == nullptr)
        return true;
    mPresetManager->RecordUsageEvent("Preset", "CC Program Change");
    if (!mPresetManager->HasPresetBrowserController())
        throw std::runtime_error(kNoBrowserMessage);
    mPresetManager->GetPresetBrowserController().SelectProgramOfLivePlaylist(ToIndex(value));
    return true;
}

void BaseController::HandleProgramChangeValue(uint32_t id, const ParamValue& value)
{
    if (value.IsFloat())
        HandleProgramChange(id, GetInputChannelFilter(), value.GetFloat());
}

bool BaseController::HandleRpnMessage(int32_t& id, ParamValue& value, const JuceHalvornLib::MidiRPNMessage& message)
{
    const JuceHalvornLib::MidiRPNAssignment* assignment =
        FindRpnAssignment(message.mNrpn, message.mNumber, message.mChannel, false);
    if (assignment == nullptr || assignment->mParamId == -1)
        return false;
    id = assignment->mParamId;
    const float normalised = static_cast<float>(JuceHalvornLib::MidiRPN::ToNormalized(message.mValue));
    value = ParamValue(normalised);
    CLog::GetInstance()->LogIfEnabled("midi", CLog::kNotice, "midi ", message.mNrpn ? "NRPN " : "RPN ",
                                      message.mNumber, " val ", normalised);
    return true;
}

void BaseController::ResetControllersOfTag(uint32_t tag)
{
    const std::optional<uint32_t> first = GetFirstMidiHelperId();
    if (!first)
        return;
    for (const JuceHalvornLib::MidiControllerRef& control : GetControllersOfParam(false, tag))
    {
        if (control.mKind != 0 || control.mNumber < 0 || control.mNumber >= kControllersPerChannel ||
            control.mChannel < 0 || control.mChannel >= JuceHalvornLib::MidiAssignmentConfig::kNbChannels)
            continue;
        CLog::GetInstance()->LogIfEnabled("midi", CLog::kInfo, "setParamNormalized", "[", __LINE__,
                                          "] Unassigned param id ", tag, " cc ", control.mNumber, " chan ",
                                          control.mChannel);
        const uint32_t helper =
            *first + static_cast<uint32_t>(control.mChannel * kControllersPerChannel + control.mNumber);
        ForceParamValue(helper, ParamValue(-1.0f), kOriginHost);
    }
}

void BaseController::OnMidiSettingChanged(uint32_t id, const ParamValue& value)
{
    if (ThirdReservedId(kTakeOverModeIndex) != id || !value.IsFloat())
        return;
    // "None", "Hook", "Scale": the item index is the mode.
    const long mode = std::lround(value.GetFloat() * 2.0f);
    if (mode < 0 || mode > 2)
        return;
    SetGlobalTakeoverMode(static_cast<int32_t>(mode));
    // Assignments without a mode of their own resolve to the global one: the audio side's copy too.
    mMidiAssignmentSnapshot.Rebuild();
}

} // namespace Halvorn::WrapperLib
