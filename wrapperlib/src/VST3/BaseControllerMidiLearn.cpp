// MIDI learn in the controller: the editor's clicks select a parameter (or remove its
// assignment), the next controller that arrives is assigned to it, and every assignment change is
// published as a MidiCCAssignment record and, when asked, to the host's MIDI mapping. Also the
// controller's overrides of the configuration manager's edits and notices. Message thread.

#include "BaseController.h"

#include "Log.h"
#include "LogMacros.h"
#include "MidiCCAssignmentRecord.h"
#include "PluginHostType.h"
#include "Params/ParamIds.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstring>
#include <vector>

namespace Halvorn::WrapperLib
{

namespace
{
/** Positions of the third reserved list used by MIDI learn. */
constexpr uint32_t kMidiAssignIndex = 2;
constexpr uint32_t kSelectedForAssignmentIndex = 3;
constexpr uint32_t kAssignmentChangedIndex = 4;

/** Our own wrappers: Ableton Live is told about mapping changes only through them. */
bool IsWrapperHostName(const std::string& name)
{
    return name == "VST2 Wrapper" || name == "VST3-AU Wrapper" || name == "Standalone Halvorn";
}
} // namespace

bool BaseController::IsMidiLearnOn()
{
    const std::optional<uint32_t> id = ThirdReservedId(kMidiAssignIndex);
    return id && GetParamValue(*id) >= 0.5f;
}

void BaseController::SetMidiLearnOn(bool on)
{
    const std::optional<uint32_t> id = ThirdReservedId(kMidiAssignIndex);
    if (id && FindParam(*id) != nullptr)
        ForceParamValue(*id, ParamValue(on ? 1.0f : 0.0f), kOriginInternal);
}

int32_t BaseController::GetMidiLearnParamId()
{
    const std::optional<uint32_t> id = ThirdReservedId(kMidiAssignIndex);
    return id ? static_cast<int32_t>(*id) : -1;
}

int32_t BaseController::GetMidiAssignmentChangedParamId()
{
    const std::optional<uint32_t> id = ThirdReservedId(kAssignmentChangedIndex);
    return id ? static_cast<int32_t>(*id) : -1;
}

std::string BaseController::GetParamName(int32_t paramId)
{
    if (paramId == -1)
        return {};
    return GetParamDescriptor(static_cast<uint32_t>(paramId)).mName;
}

void BaseController::SetLastSelectedParameterId(uint32_t id, bool remove, bool switchLearnMode)
{
    // A click on the learn switch itself while learning ends the selection.
    if (ThirdReservedId(kMidiAssignIndex) == id && IsMidiLearnOn())
    {
        ClearSelectedParameterForAssignment();
        GetNeighbours().SendCurrentMidiValues();
        return;
    }
    // Macro assignment by click ("MapAssignModeOn") belongs to the mapping manager, which this
    // controller does not have yet: its part of the click is left out.

    const ParamDescriptor& descriptor = GetParamDescriptor(id);
    if (descriptor.mName.empty())
    {
        HLOG_ERROR("midi", "SetLastSelectedParameterId: unknown parameter", HLOG_VAR(id));
        return;
    }
    if (!descriptor.HasFlags(ParamFlags::kMidiAssignable))
        return;
    if (ParamIds::IsInternal(id))
    {
        CLog::GetInstance()->LogIfEnabled(
            "midi", CLog::kError,
            "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignment on a internal parameter ",
            descriptor.mName);
        return;
    }
    if (switchLearnMode)
    {
        const bool learning = IsMidiLearnOn();
        if (!remove && !learning)
            SetMidiLearnOn(true);
        else if (remove && learning)
            SetMidiLearnOn(false);
    }
    if (!IsMidiLearnOn())
        return;
    if (remove)
        SetMIDICCAssigned(static_cast<int32_t>(id), -1, -1, false, true);
    else
        SelectParamForAssignment(static_cast<int32_t>(id), false);
}

void BaseController::ClearSelectedParameterForAssignment()
{
    SelectParamForAssignment(-1, false);
}

int32_t BaseController::MIDICCAssignmentParamChanged()
{
    const std::optional<uint32_t> id = ThirdReservedId(kSelectedForAssignmentIndex);
    const BaseParameter* parameter = id ? FindParam(*id) : nullptr;
    if (parameter == nullptr)
        return -1;
    const ParamValue& value = parameter->GetValue();
    float selected = -1.0f;
    if (value.IsFloat())
    {
        selected = value.GetFloat();
    }
    else
    {
        if (value.GetSize() != sizeof(float))
        {
            CLog::GetInstance()->LogIfEnabled(
                "midi", CLog::kDebug,
                "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
            return -1;
        }
        std::memcpy(&selected, value.GetData(), sizeof(float));
    }
    if (selected == -1.0f || !(selected >= 0.0f) || selected > 2147483520.0f)
        return -1;
    return static_cast<int32_t>(selected);
}

void BaseController::OnMidiCCReceived(int32_t number, int32_t channel)
{
    const int32_t selected = MIDICCAssignmentParamChanged();
    if (selected == -1 || !IsMidiLearnOn())
        return;
    const std::vector<JuceHalvornLib::MidiControllerRef> controls =
        GetControllersOfParam(false, static_cast<uint32_t>(selected));
    if (controls.size() == 1 && controls.front().mNumber == number && controls.front().mChannel == channel)
        return;
    const int32_t other = GetAssignedParameter(number, channel, false);
    if (other != -1 && other != selected)
        SetMIDICCAssigned(other, -1, -1, false, false);
    SetMIDICCAssigned(selected, number, channel, false, true);
}

bool BaseController::SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, bool fallback, bool notifyHost)
{
    MarkCurrentMidiConfigModified(fallback);
    const bool changed = JuceHalvornLib::MidiConfigManager::SetMIDICCAssigned(paramId, cc, channel, fallback,
                                                                             notifyHost);
    RefreshMidiAssignmentSnapshot();
    if (!changed)
        return false;

    MidiCCAssignment record;
    record.mParamId = paramId;
    record.mConfiguration = fallback ? 1 : 0;
    if (cc != -1)
    {
        record.mController = cc;
        record.mChannel = channel;
        const JuceHalvornLib::MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
        const auto found = config.mCCAssignments.find(JuceHalvornLib::MidiAssignmentConfig::GetControllerIndex(cc, channel));
        if (found != config.mCCAssignments.end())
        {
            record.mParamId = found->second.mParamId;
            record.mMin = static_cast<float>(found->second.mMin) / 127.0f;
            record.mMax = static_cast<float>(found->second.mMax) / 127.0f;
            record.mRelative = found->second.mRelative != 0 ? 1 : 0;
        }
        else
        {
            record.mParamId = -1;
        }
    }
    if (const std::optional<uint32_t> recordId = ThirdReservedId(kAssignmentChangedIndex))
    {
        const std::array<uint8_t, 24> bytes = record.ToBytes();
        ForceParamValue(*recordId, ParamValue(bytes.data(), bytes.size()), kOriginInternal);
    }

    // Ableton Live itself asks again without being told and is disturbed by the restart.
    const bool liveItself = mHostFamily == kHostFamilyAbletonLive && !IsWrapperHostName(mHostName) &&
                            !IsAAXWrapperHost();
    if (notifyHost && !liveItself)
        RestartComponent(Steinberg::Vst::kMidiCCAssignmentChanged);
    return true;
}

void BaseController::SetMidiCCRelative(bool relative, int32_t cc, int32_t channel, bool fallback)
{
    MarkCurrentMidiConfigModified(fallback);
    JuceHalvornLib::MidiConfigManager::SetMidiCCRelative(relative, cc, channel, fallback);
    RefreshMidiAssignmentSnapshot();
}

void BaseController::SetMidiCCRange(int32_t cc, int32_t channel, bool fallback, float min, float max)
{
    MarkCurrentMidiConfigModified(fallback);
    JuceHalvornLib::MidiConfigManager::SetMidiCCRange(cc, channel, fallback, min, max);
    RefreshMidiAssignmentSnapshot();
}

bool BaseController::SetMidiCCEditable(bool value, int32_t cc, int32_t channel, bool fallback)
{
    MarkCurrentMidiConfigModified(fallback);
    return JuceHalvornLib::MidiConfigManager::SetMidiCCEditable(value, cc, channel, fallback);
}

void BaseController::NotifyMidiConfigChanged()
{
    JuceHalvornLib::MidiConfigManager::NotifyMidiConfigChanged();
    GetNeighbours().RefreshMidiOutputAssignments(-1);
    RefreshMidiAssignmentSnapshot();
}

void BaseController::NotifyMidiAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, bool fallback,
                                                 float min, float max)
{
    JuceHalvornLib::MidiConfigManager::NotifyMidiAssignmentChanged(paramId, cc, channel, fallback, min, max);
    GetNeighbours().RefreshMidiOutputAssignments(cc);
    RefreshMidiAssignmentSnapshot();
}

} // namespace Halvorn::WrapperLib
