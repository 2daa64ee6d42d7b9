// Resolution of an incoming control against the current and fallback configurations, and the
// takeover step that keeps a parameter from jumping to a control that disagrees with it.
#include "Midi/MidiConfigManager.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::JuceHalvornLib
{

namespace
{
/** A control this close to its parameter takes it over at once. */
constexpr float kHookDistance = 1.0f / 128.0f;
/** The smallest step of scale mode while the parameter has more room than the control. */
constexpr float kMinimumScaleStep = 1.0f / 64.0f;

/** Remembers a control that did not take the parameter over; the parameter keeps its value. */
bool KeepParameter(MidiTakeoverState& state, float& paramValue, float controlValue)
{
    state.mLastParam = paramValue;
    state.mLastControl = controlValue;
    return false;
}

/** The control drives the parameter directly. */
bool FollowControl(MidiTakeoverState& state, float& paramValue, float controlValue)
{
    paramValue = controlValue;
    state.mLastParam = controlValue;
    state.mLastControl = controlValue;
    return true;
}
} // namespace

MidiCCAssignmentInfo MidiConfigManager::ResolveCCAssignment(int32_t cc, int32_t channel, bool allowFallback) const
{
    if (!MidiAssignmentConfig::IsValidControl(cc, channel))
        return {};
    const MidiAssignmentConfig& current = mCurrentMidiConfig;
    const MidiAssignmentConfig& fallback = mCurrentFallbackMidiConfig;
    const int32_t index = MidiAssignmentConfig::GetControllerIndex(cc, channel);

    const auto own = current.mCCAssignments.find(index);
    const bool currentBinds = own != current.mCCAssignments.end() && own->second.mParamId != -1;

    const bool consultFallback = allowFallback && !(mUserConfigFirst && currentBinds);
    if (consultFallback && !fallback.GetName().empty())
    {
        MidiCCAssignmentInfo info = fallback.LookupCCAssignment(cc, channel);
        bool fallbackDecides = false;
        if (!info.mFound)
        {
            // A read-only controller configuration hides the user's assignments completely.
            if (fallback.mReadOnly)
                return info;
        }
        else
        {
            const std::string& name = fallback.GetName();
            // The generic layouts give way to a named user configuration unless they are read-only.
            const bool genericLayout = name == "Generic 9 Knobs + 9 Faders" || name == "Default";
            fallbackDecides = !genericLayout || current.GetName().empty() || fallback.mReadOnly;
        }
        if (fallbackDecides)
        {
            if (info.mIgnore)
                info.mFound = false;
            return info;
        }
    }

    MidiCCAssignmentInfo info = current.LookupCCAssignment(cc, channel);
    // A user assignment left at none (what learning gives) follows the manager-wide mode.
    if (info.mTakeover == kMidiTakeoverNone)
        info.mTakeover = mGlobalTakeoverMode.load(std::memory_order_relaxed);
    return info;
}

bool MidiConfigManager::ApplyTakeover(size_t bank, int32_t cc, int32_t channel, int32_t mode, float& paramValue,
                                      float controlValue)
{
    if (bank >= kTakeoverBankCount || !MidiAssignmentConfig::IsValidControl(cc, channel))
        return false;
    if (mode == kMidiTakeoverGlobal)
        mode = mGlobalTakeoverMode.load(std::memory_order_relaxed);

    const float x = controlValue;
    if (mode == kMidiTakeoverLegacyRelative)
    {
        // Sign-and-magnitude offsets (1..63 up, 65..127 down) rewritten around the centre 64/127.
        const int32_t v = std::clamp(static_cast<int32_t>(x * 128.0f), 0, 127);
        if (v <= 63)
            paramValue = float(v + 64) / 127.0f;
        else if (v == 64)
            paramValue = 64.0f / 127.0f;
        else
            paramValue = float(128 - v) / 127.0f;
        return true;
    }

    const size_t index = size_t(MidiAssignmentConfig::GetControllerIndex(cc, channel));
    MidiTakeoverState& state = mTakeoverStates[bank][index];
    if (bank == kAudioTakeoverBank && mAudioResetPending[index].exchange(0, std::memory_order_acquire) != 0)
        state = MidiTakeoverState {};
    const float p = paramValue;
    if (state.mHooked == 1 && p != state.mLastParam)
    {
        // Something else moved the parameter: the control has to take it over again.
        state.mHooked = 0;
        state.mLastControl = -1.0f;
        state.mLastParam = -1.0f;
    }
    if (mode == kMidiTakeoverNone || mode == kMidiTakeoverKnob || state.mHooked == 1)
        return FollowControl(state, paramValue, x);
    if (std::fabs(x - p) <= kHookDistance)
    {
        state.mHooked = 1;
        return FollowControl(state, paramValue, x);
    }
    if (x == state.mLastControl)
        return KeepParameter(state, paramValue, x);

    if (mode == kMidiTakeoverHook)
    {
        const bool staysOnOneSide = (state.mLastControl - p) * (x - p) > 0.0f;
        if (state.mLastControl < 0.0f || staysOnOneSide)
            return KeepParameter(state, paramValue, x);
        state.mHooked = 1;
        return FollowControl(state, paramValue, x);
    }
    if (mode == kMidiTakeoverScale)
    {
        if (state.mLastControl < 0.0f)
            return KeepParameter(state, paramValue, x);
        const float d = x - state.mLastControl;
        const float room = d > 0.0f ? 1.0f - p : p;    // left for the parameter in the direction of motion
        const float travel = d > 0.0f ? 1.0f - x : x; // left for the control
        float step = 0.0f;
        if (travel != 0.0f)
        {
            if (room > travel)
                step = std::copysign(std::max(room * std::fabs(d) / travel, kMinimumScaleStep), d);
            else
                step = d * 0.8f * room / travel;
        }
        const float n = std::clamp(p + step, 0.0f, 1.0f);
        paramValue = n;
        if ((x - n) * (x - p) > 0.0f)
        {
            state.mLastParam = n;
            state.mLastControl = x;
            return true;
        }
        state.mHooked = 1;
        return FollowControl(state, paramValue, x);
    }
    return KeepParameter(state, paramValue, x);
}

void MidiConfigManager::ResetTakeoverState(int32_t cc, int32_t channel)
{
    if (!MidiAssignmentConfig::IsValidControl(cc, channel))
        return;
    const size_t index = size_t(MidiAssignmentConfig::GetControllerIndex(cc, channel));
    mTakeoverStates[0][index] = MidiTakeoverState {};
    mAudioResetPending[index].store(1, std::memory_order_release);
}

void MidiConfigManager::SetGlobalTakeoverMode(int32_t mode)
{
    if (mode != kMidiTakeoverNone && mode != kMidiTakeoverHook && mode != kMidiTakeoverScale)
        return;
    if (mGlobalTakeoverMode.exchange(mode) != mode)
        MarkAssignmentsChanged();
}

} // namespace Halvorn::JuceHalvornLib
